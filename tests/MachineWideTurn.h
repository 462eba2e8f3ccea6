#pragma once

// The machine-wide turn that runs of the real program take. Kept apart from the end-to-end
// helpers so that tests of the main component need no X11 headers (whose macros, such as
// KeyPress, clash with the framework's names).

#include <JuceHeader.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace tezmo::test::e2e
{

/** Runs of the program take turns across the whole machine. A JACK client's notification socket
    is named after the client and the user only, not the server, and the program always opens
    clients of the same names, even while it looks for a server that is not there: two runs at
    once, each with its own server, break each other's connection. The lock is the kernel's, so
    a crashed test releases it. The suites that take it are named in tests/CMakeLists.txt, so that
    ctest does not run two of them side by side. */
class MachineWideTurn
{
public:
    MachineWideTurn()
    {
        const auto path = "/tmp/tezmo-e2e-" + std::to_string (::getuid()) + ".lock";
        fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            while (::flock (fd, LOCK_EX) != 0 && errno == EINTR) {}
    }

    ~MachineWideTurn()
    {
        if (fd >= 0)
            ::close (fd);
    }

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (MachineWideTurn)
};

} // namespace tezmo::test::e2e
