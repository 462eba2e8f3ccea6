#pragma once

// A stand-in for the chat service's desktop client: a Unix socket that answers the handshake
// (at once, late, or with a bogus length), or stalls in one of the ways a hung client does, and
// records every frame it receives.

#include <JuceHeader.h>

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tezmo::test
{

class ChatClientPeer
{
public:
    struct Frame { int opcode; juce::String json; };

    /** How the peer misbehaves. */
    enum class Stall
    {
        none,
        neverAnswers,            // reads frames, never replies to the handshake
        halfHeader,              // replies with 4 of the 8 header bytes, then nothing
        claimsHugeFrame,         // a header claiming 2^31 - 1 bytes of payload
        partialPayload,          // a header claiming 1000 bytes, 2 of them, then nothing
        stopsReadingAfterReply,  // answers the handshake, then never reads again
        neverAccepts             // listens with its queue of waiting connections full
    };

    ChatClientPeer (const juce::File& path, Stall how) : ChatClientPeer (path, 0, 2, how) {}

    /** replyDelayMs: how long the handshake answer waits; announcedLength: the payload length the
        answer claims (the real payload is "{}"). */
    ChatClientPeer (const juce::File& path, int replyDelayMs = 0, juce::int64 announcedLength = 2, Stall how = Stall::none)
        : delayMs (replyDelayMs), announced (how == Stall::partialPayload ? 1000 : how == Stall::claimsHugeFrame ? 0x7fffffff : announcedLength), stall (how)
    {
        path.deleteFile();
        listener = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto p = path.getFullPathName().toStdString();
        std::snprintf (address.sun_path, sizeof (address.sun_path), "%s", p.c_str());
        ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        if (stall == Stall::neverAccepts)
        {
            // Nobody accepts, so connections pile up until the queue is full.
            ::listen (listener, 0);
            for (int i = 0; i < 64; ++i)
            {
                const int s = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (::connect (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
                {
                    ::close (s);
                    break;
                }
                queued.push_back (s);
            }
            return;
        }
        ::listen (listener, 4);
        worker = std::thread ([this] { serve(); });
    }

    ~ChatClientPeer()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
            if (connection >= 0)
                ::shutdown (connection, SHUT_RDWR);
        }
        changed.notify_all();
        ::shutdown (listener, SHUT_RDWR);
        if (worker.joinable())
            worker.join();
        for (int s : queued)
            ::close (s);
        ::close (listener);
    }

    /** A queue of connections that really is full: one more non-blocking connect is refused. */
    bool isQueueFull() const { return ! queued.empty(); }

    /** Waits (up to 10 s) until the client's bytes pile up unread in the peer's connection, after
        a handshake reply; for Stall::stopsReadingAfterReply. */
    bool waitForUnreadBytes()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (10), [this] { return unreadBytesArrived; });
    }

    /** Waits (up to 10 s) until a received frame satisfies the condition; true when one did. */
    template <typename Condition>
    bool waitFor (Condition&& condition)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (10), [&] {
            for (const auto& f : frames)
                if (condition (f))
                    return true;
            return false;
        });
    }

    bool waitForClose()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (10), [this] { return closedByClient; });
    }

    std::vector<Frame> received()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return frames;
    }

private:
    void serve()
    {
        while (! stopping)
        {
            const int c = ::accept (listener, nullptr, nullptr);
            if (c < 0)
                return;
            {
                // Accepted just as the peer goes: the destructor found no connection to shut,
                // and a client that sends nothing would leave this thread waiting in a read.
                std::lock_guard<std::mutex> lock (mutex);
                if (stopping)
                {
                    ::close (c);
                    return;
                }
                connection = c;
                closedByClient = false;
            }
            bool answered = false;
            for (;;)
            {
                unsigned char header[8];
                if (! readAll (c, header, 8))
                    break;
                const int opcode = (int) juce::ByteOrder::littleEndianInt (header);
                const int length = (int) juce::ByteOrder::littleEndianInt (header + 4);
                std::string payload ((size_t) juce::jmax (0, length), '\0');
                if (length > 0 && ! readAll (c, payload.data(), (size_t) length))
                    break;
                {
                    std::lock_guard<std::mutex> lock (mutex);
                    frames.push_back ({ opcode, juce::String::fromUTF8 (payload.data(), (int) payload.size()) });
                }
                changed.notify_all();
                if (opcode == 0 && ! answered && stall != Stall::neverAnswers)
                {
                    answered = true;
                    if (delayMs > 0)
                        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));   // the peer's own slowness
                    unsigned char reply[10];
                    const juce::uint32 fields[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 1),
                                                     juce::ByteOrder::swapIfBigEndian ((juce::uint32) announced) };
                    std::memcpy (reply, fields, 8);
                    reply[8] = '{';
                    reply[9] = '}';
                    ::send (c, reply, stall == Stall::halfHeader ? 4 : sizeof (reply), MSG_NOSIGNAL);
                    if (stall == Stall::stopsReadingAfterReply)
                    {
                        // Never reads again: waits only to see the client's next bytes arrive, and
                        // they pile up until the peer goes.
                        pollfd p { c, POLLIN, 0 };
                        while (::poll (&p, 1, -1) < 0 && errno == EINTR) {}
                        std::unique_lock<std::mutex> lock (mutex);
                        unreadBytesArrived = true;
                        changed.notify_all();
                        changed.wait (lock, [this] { return stopping.load(); });
                        break;
                    }
                }
            }
            {
                std::lock_guard<std::mutex> lock (mutex);
                connection = -1;
                closedByClient = true;
            }
            ::close (c);
            changed.notify_all();
        }
    }

    static bool readAll (int fd, void* data, size_t size)
    {
        auto* bytes = static_cast<char*> (data);
        while (size > 0)
        {
            const auto got = ::recv (fd, bytes, size, 0);
            if (got <= 0)
                return false;
            bytes += got;
            size -= (size_t) got;
        }
        return true;
    }

    const int delayMs;
    const juce::int64 announced;
    const Stall stall;
    std::vector<int> queued;
    bool unreadBytesArrived = false;
    int listener = -1, connection = -1;
    std::atomic<bool> stopping { false };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Frame> frames;
    bool closedByClient = false;
    std::thread worker;
};

} // namespace tezmo::test
