#pragma once

// Waiting for and ending a child process a test started (a display, a window manager, a
// server), with an end to every wait: a child that ignores SIGTERM or hangs in its own shutdown
// is killed, and one that does not go even then (stuck in the kernel) is left rather than waited
// for. The exit watchdog (ExitWatchdog.h) hears of each child reaped here.

#include "ExitWatchdog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tezmo::test
{

/** Waits up to timeoutMs for the child to end and reaps it. Its exit code (128 + the signal for
    a child ended by one; -1 when it was reaped elsewhere), or nothing while it still runs. */
inline std::optional<int> waitForChild (pid_t pid, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    const int pidFd = (int) ::syscall (SYS_pidfd_open, pid, 0);
    std::optional<int> code;
    for (;;)
    {
        int status = 0;
        const auto reaped = ::waitpid (pid, &status, WNOHANG);
        if (reaped == pid)
        {
            code = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            exitWatchdog::childEnded (pid);
            break;
        }
        if (reaped < 0 && errno != EINTR)
        {
            code = -1;
            exitWatchdog::childEnded (pid);
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        if (left <= 0)
            break;
        if (pidFd >= 0)
        {
            pollfd ended { pidFd, POLLIN, 0 };
            ::poll (&ended, 1, (int) left);
        }
        else
        {
            ::usleep ((useconds_t) std::min<long long> (left, 10) * 1000);
        }
    }
    if (pidFd >= 0)
        ::close (pidFd);
    return code;
}

/** Stops the child and reaps it: SIGTERM, up to graceMs for it to go, then SIGKILL and up to
    killWaitMs more. Its exit code as waitForChild gives it, or nothing when it is still there
    after that (stuck in the kernel: left, not waited for). */
inline std::optional<int> stopChild (pid_t pid, int graceMs, int killWaitMs)
{
    // A child a test stopped (SIGSTOP) hears SIGTERM only once it runs again: a JACK server
    // killed instead would leave its entry in the machine's server registry for good.
    ::kill (pid, SIGTERM);
    ::kill (pid, SIGCONT);
    if (const auto code = waitForChild (pid, graceMs))
        return code;
    ::kill (pid, SIGKILL);
    return waitForChild (pid, killWaitMs);
}

/** Ends the child as stopChild does. False when it is still there after that. */
inline bool endChild (pid_t pid, int graceMs = 5000, int killWaitMs = 5000)
{
    return pid <= 0 || stopChild (pid, graceMs, killWaitMs).has_value();
}

} // namespace tezmo::test
