#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

/** Where the chat client's local sockets live: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp. */
juce::File chatClientSocketFolder();

/** A connection to a local stream socket (the chat client's "discord-ipc-N"). Every read has a
    deadline and writes never raise SIGPIPE. */
class IpcSocket
{
public:
    IpcSocket() = default;
    ~IpcSocket();
    IpcSocket (const IpcSocket&) = delete;
    IpcSocket& operator= (const IpcSocket&) = delete;

    /** Connects to the socket at `path`. In a folder other users can write to, a socket planted by
        someone else could listen in: only a socket owned by this user is used. */
    bool open (const juce::File& path);
    bool isOpen() const noexcept { return fd >= 0; }
    void close();

    /** Writes everything or returns false. */
    bool writeAll (const void* data, size_t size);

    /** Bytes waiting to be read, without blocking; -1 when the connection is broken. */
    int bytesAvailable();

    /** Reads exactly `size` bytes, waiting at most `timeoutMs` in all; false on a time-out or error. */
    bool readExactly (void* data, size_t size, int timeoutMs);

    /** False once the peer has gone. */
    bool isAlive();

private:
    int fd = -1;
};

} // namespace tezmo::platform
