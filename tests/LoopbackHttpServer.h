#pragma once

// A one-route HTTP server on 127.0.0.1 for tests: every request gets the same status and body.

#include <JuceHeader.h>

#include <arpa/inet.h>
#include <atomic>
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
    LoopbackHttpServer (int status, std::string body) : statusCode (status), content (std::move (body))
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
            const std::string response = "HTTP/1.1 " + std::to_string (statusCode) + (statusCode == 200 ? " OK" : " Not Found")
                                       + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string (content.size())
                                       + "\r\nConnection: close\r\n\r\n" + content;
            size_t sent = 0;
            while (sent < response.size())
            {
                const auto n = ::send (c, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += (size_t) n;
            }
            ::close (c);
        }
    }

    const int statusCode;
    const std::string content;
    int listener = -1;
    int port = 0;
    std::thread worker;
};

} // namespace tezmo::test
