#pragma once

// The machine-wide turn that runs of the real program take. Kept apart from the end-to-end
// helpers so that tests of the main component need no X11 headers (whose macros, such as
// KeyPress, clash with the framework's names).

#include <JuceHeader.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tezmo::test::e2e
{

/** Runs of the program take turns across the whole machine. A JACK client's notification socket
    is named after the client and the user only, not the server, and the program always opens
    clients of the same names, even while it looks for a server that is not there: two runs at
    once, each with its own server, break each other's connection. The suites that take the turn
    are named in tests/CMakeLists.txt, so that ctest does not run two of them side by side.

    The turn is a listening socket in the abstract namespace: only one process can hold the name,
    no file is left anywhere, and the kernel frees it when the holder ends, crashed or not. A
    process that finds the name taken queues a connection there, which is never accepted, and
    sleeps until the holder's socket goes and hangs up on it. */
class MachineWideTurn
{
public:
    /** Blocks until the turn is this process's. A process that holds it already (one test's
        suite keeps it while another test of the same run takes it again) only counts one more
        holder: waiting for itself, it would wait forever. */
    MachineWideTurn()
    {
        auto& held = processHold();
        const std::lock_guard<std::mutex> lock (held.mutex);
        if (held.holders++ == 0)
            held.fd = take();
    }

    ~MachineWideTurn()
    {
        auto& held = processHold();
        const std::lock_guard<std::mutex> lock (held.mutex);
        if (--held.holders == 0 && held.fd >= 0)
        {
            ::close (held.fd);
            held.fd = -1;
        }
    }

private:
    struct Hold
    {
        std::mutex mutex;
        int holders = 0;
        int fd = -1;
    };

    static Hold& processHold()
    {
        static Hold hold;
        return hold;
    }

    static int take()
    {
        const auto name = "tezmo-e2e-turn-" + std::to_string (::getuid());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy (address.sun_path + 1, name.data(), name.size()); // a leading NUL: abstract
        const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + name.size());
        const auto* at = reinterpret_cast<const sockaddr*> (&address);

        for (;;)
        {
            const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return -1;
            if (::bind (fd, at, length) == 0)
            {
                ::listen (fd, 64);
                return fd;
            }
            const int error = errno;
            ::close (fd);
            if (error != EADDRINUSE)
                return -1;

            // Refused while the holder is between its bind and its listen, or after it let go:
            // then the next bind tells.
            const int waiter = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (waiter < 0)
                return -1;
            if (::connect (waiter, at, length) == 0)
            {
                pollfd hangUp { waiter, POLLIN, 0 };
                while (::poll (&hangUp, 1, -1) < 0 && errno == EINTR) {}
            }
            ::close (waiter);
        }
    }

    JUCE_DECLARE_NON_COPYABLE (MachineWideTurn)
};

} // namespace tezmo::test::e2e
