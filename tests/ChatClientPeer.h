#pragma once

// A stand-in for the chat service's desktop client: a Unix socket that answers the handshake
// (at once, late, or with a bogus length) and records every frame it receives.

#include <JuceHeader.h>

#include <condition_variable>
#include <mutex>
#include <string>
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

    /** replyDelayMs: how long the handshake answer waits; announcedLength: the payload length the
        answer claims (the real payload is "{}"). */
    ChatClientPeer (const juce::File& path, int replyDelayMs = 0, juce::int64 announcedLength = 2)
        : delayMs (replyDelayMs), announced (announcedLength)
    {
        path.deleteFile();
        listener = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto p = path.getFullPathName().toStdString();
        std::snprintf (address.sun_path, sizeof (address.sun_path), "%s", p.c_str());
        ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        ::listen (listener, 4);
        worker = std::thread ([this] { serve(); });
    }

    ~ChatClientPeer()
    {
        stopping = true;
        ::shutdown (listener, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock (mutex);
            if (connection >= 0)
                ::shutdown (connection, SHUT_RDWR);
        }
        worker.join();
        ::close (listener);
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
                std::lock_guard<std::mutex> lock (mutex);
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
                if (opcode == 0 && ! answered)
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
                    ::send (c, reply, sizeof (reply), MSG_NOSIGNAL);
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
    int listener = -1, connection = -1;
    std::atomic<bool> stopping { false };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Frame> frames;
    bool closedByClient = false;
    std::thread worker;
};

} // namespace tezmo::test
