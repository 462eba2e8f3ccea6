#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

/** Where the chat client's local sockets live: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp. It reads
    the environment, so call it where nothing may be changing that (not on a worker thread). */
juce::File chatClientSocketFolder();

/** A connection to a local stream socket (the chat client's "discord-ipc-N"). Nothing on it
    blocks without a bound: connecting gives up at once on a peer that does not accept, every read
    and write has a deadline, writes never raise SIGPIPE, and interrupt() ends any wait at once. */
class IpcSocket
{
public:
    IpcSocket();
    ~IpcSocket();
    IpcSocket (const IpcSocket&) = delete;
    IpcSocket& operator= (const IpcSocket&) = delete;

    /** Connects to the socket at `path`. In a folder other users can write to, a socket planted by
        someone else could listen in: only a socket owned by this user is used. A peer whose queue
        of waiting connections is full counts as not there. */
    bool open (const juce::File& path);
    bool isOpen() const noexcept { return fd >= 0; }
    void close();

    /** Writes everything within `timeoutMs`, or returns false. */
    bool writeAll (const void* data, size_t size, int timeoutMs);

    /** Bytes waiting to be read, without blocking; -1 when the connection is broken. */
    int bytesAvailable();

    /** Reads exactly `size` bytes, waiting at most `timeoutMs` in all; false on a time-out or error. */
    bool readExactly (void* data, size_t size, int timeoutMs);

    /** False once the peer has gone. */
    bool isAlive();

    /** Safe from any thread: ends every wait of this socket at once, and makes every later one
        fail, so the owner's thread can stop even while a peer stalls. Lasts until clearInterrupt(). */
    void interrupt();

    /** Lets waits work again after an interrupt, for an owner that starts its thread anew. */
    void clearInterrupt();

private:
    /** Waits until the socket is ready for `events` or the deadline (a millisecond counter value)
        passes; false on a time-out, an error or an interrupt. */
    bool waitUntilReady (short events, juce::uint32 deadline);

    int fd = -1;
    int wakeFd = -1;
};

} // namespace tezmo::platform
