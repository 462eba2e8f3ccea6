#pragma once

// A one-route HTTP server on 127.0.0.1 for tests: every request gets the same status, extra
// headers and body, or an answer that trickles out a few bytes at a time and never ends.

#include <JuceHeader.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tezmo::test
{

class LoopbackHttpServer
{
public:
    enum class Trickle { no, head, body };

    LoopbackHttpServer (int status, std::string body, std::string extraHeaders = {}, Trickle trickle = Trickle::no)
        : statusCode (status), content (std::move (body)), headers (std::move (extraHeaders)), pace (trickle)
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        socklen_t size = sizeof (address);
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &size);
        port = ntohs (address.sin_port);
        ::listen (listener, 8);
        worker = std::thread ([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        {
            // A client that sends no request or reads no answer would hold the thread in its
            // read or send: its connection is shut too.
            std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
            if (connection >= 0)
                ::shutdown (connection, SHUT_RDWR);
        }
        stopped.notify_all();
        ::shutdown (listener, SHUT_RDWR);
        worker.join();
        ::close (listener);
    }

    juce::URL url (const juce::String& path = "/version.json") const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (port) + path);
    }

    std::atomic<int> requests { 0 };

private:
    void serve()
    {
        for (;;)
        {
            const int c = ::accept (listener, nullptr, nullptr);
            if (c < 0)
                return;
            {
                std::lock_guard<std::mutex> lock (mutex);
                if (stopping)
                {
                    ::close (c);
                    return;
                }
                connection = c;
            }
            // Read the request head; its content does not matter.
            std::string head;
            char buffer[1024];
            while (head.find ("\r\n\r\n") == std::string::npos)
            {
                const auto got = ::recv (c, buffer, sizeof (buffer), 0);
                if (got <= 0)
                    break;
                head.append (buffer, (size_t) got);
            }
            ++requests;
            if (pace == Trickle::no)
            {
                sendAll (c, "HTTP/1.1 " + std::to_string (statusCode) + (statusCode == 200 ? " OK" : " Status")
                              + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string (content.size())
                              + "\r\n" + headers + "Connection: close\r\n\r\n" + content);
            }
            else
            {
                // Some bytes every 50 ms (a few hundred a second), for as long as the client listens.
                sendAll (c, pace == Trickle::head ? "HTTP/1.1 200 OK\r\n"
                                                  : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"release_notes\": \"");
                const std::string piece = pace == Trickle::head ? "X-Pad: abcdefgh\r\n" : "abcdefghijklmnop";
                // Sent without the lock: a client that stops reading holds the send until the
                // destructor shuts the connection, which takes the lock first.
                std::unique_lock<std::mutex> lock (mutex);
                while (! stopping)
                {
                    lock.unlock();
                    const bool sent = sendAll (c, piece);
                    lock.lock();
                    if (! sent)
                        break;
                    stopped.wait_for (lock, std::chrono::milliseconds (50), [this] { return stopping; });
                }
            }
            {
                std::lock_guard<std::mutex> lock (mutex);
                connection = -1;
            }
            ::close (c);
        }
    }

    static bool sendAll (int c, const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size())
        {
            const auto n = ::send (c, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += (size_t) n;
        }
        return true;
    }

    const int statusCode;
    const std::string content, headers;
    const Trickle pace;
    std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    int listener = -1, connection = -1;
    int port = 0;
    std::thread worker;
};

} // namespace tezmo::test
