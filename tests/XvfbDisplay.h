#pragma once

// A private X server for tests that need a display: starts its own Xvfb on a free display
// number, points DISPLAY at it while alive, and stops it when destroyed, pointing DISPLAY back
// where it was (the test process's display that nobody runs, see TestEnvironment.h). Xvfb's log
// goes to "xvfb.log" in the working directory.
//
// The server takes no lock file and listens only on its socket in the abstract namespace, which
// the X library tries first: it leaves nothing in /tmp, even when it is killed, and a display
// number in use is still refused, as that socket's name is taken.

#include <JuceHeader.h>

#include "EndChild.h"
#include "ExitWatchdog.h"
#include "TestEnvironment.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tezmo::test
{

class XvfbDisplay
{
public:
    // Blocks until the server reports that it accepts connections, or for at most timeoutMs.
    explicit XvfbDisplay (int timeoutMs = 20000)
    {
        if (const char* old = std::getenv ("DISPLAY"))
            previousDisplay = old;

        // Display numbers are picked at random from 100 up, never the lowest free one: a process
        // without DISPLAY (not a test's, whose main points it elsewhere) lets the framework
        // connect to ":0", and a test server there that goes away would take it down with it.
        juce::Random random;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        for (int attempt = 0; attempt < 20 && name.empty(); ++attempt)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                break;

            const auto number = std::to_string (100 + random.nextInt (30000));
            if (start (":" + number, (int) (deadline - now)))
                name = ":" + number;
        }

        if (! name.empty())
            ::setenv ("DISPLAY", name.c_str(), 1);
    }

    ~XvfbDisplay()
    {
        // Never left unset: the framework would then connect to ":0".
        ::setenv ("DISPLAY", previousDisplay.empty() ? displayNobodyRuns().c_str() : previousDisplay.c_str(), 1);

        stop();
    }

    bool isRunning() const          { return ! name.empty(); }
    const std::string& getName() const { return name; }   // e.g. ":5"

private:
    // Starts Xvfb on the display and waits until it is ready. False when it could not start
    // there (e.g. the display is taken); the process is then gone.
    bool start (const std::string& display, int timeoutMs)
    {
        int fds[2];
        if (::pipe2 (fds, O_CLOEXEC) != 0)
            return false;

        // Xvfb writes its display number to fd 3 once it accepts connections ("-displayfd").
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "xvfb.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);

        // Ended with the test process, also one that crashed or that ctest killed: a server left
        // running holds its display number and its memory for good.
        std::string displayArg = display;
        char* argv[] = { const_cast<char*> ("setpriv"), const_cast<char*> ("--pdeathsig"), const_cast<char*> ("KILL"),
                         const_cast<char*> ("--"), const_cast<char*> ("Xvfb"), displayArg.data(),
                         const_cast<char*> ("-displayfd"), const_cast<char*> ("3"),
                         const_cast<char*> ("-screen"), const_cast<char*> ("0"), const_cast<char*> ("1280x1024x24"),
                         const_cast<char*> ("-nolisten"), const_cast<char*> ("tcp"),
                         const_cast<char*> ("-nolisten"), const_cast<char*> ("unix"),
                         const_cast<char*> ("-nolock"), nullptr };

        const auto spawned = ::posix_spawnp (&pid, "setpriv", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        if (spawned != 0)
        {
            pid = -1;
            ::close (fds[0]);
            return false;
        }
        exitWatchdog::childStarted (pid);

        const auto ready = ! readDisplayNumber (fds[0], timeoutMs).empty();
        ::close (fds[0]);

        if (! ready)
            stop();

        return ready;
    }

    // A server that does not go on SIGTERM within a few seconds is killed; one that is not gone
    // even then is left to the system rather than waited for.
    void stop()
    {
        if (pid > 0)
            endChild (pid);
        pid = -1;
    }

    static std::string readDisplayNumber (int fd, int timeoutMs)
    {
        std::string text;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                return {};

            pollfd waitFor { fd, POLLIN, 0 };
            const auto ready = ::poll (&waitFor, 1, (int) (deadline - now));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return {};

            char c = 0;
            const auto got = ::read (fd, &c, 1);
            if (got <= 0)
                return {};   // the server ended before it was ready

            if (c == '\n')
                return text;

            text += c;
        }
    }

    pid_t pid = -1;
    std::string name, previousDisplay;

    JUCE_DECLARE_NON_COPYABLE (XvfbDisplay)
};

} // namespace tezmo::test
