#pragma once

// A test process still running some seconds after its last test writes every thread's stack to
// the standard error and ends with a failure. A wait without an end at exit (a child that does
// not go, a thread never joined, a destructor waiting on a server) then shows where it is,
// instead of running silently into ctest's time limit.

#include <sys/types.h>

namespace tezmo::test::exitWatchdog
{

/** The exit code of a process the watchdog ended. */
constexpr int exitCode = 86;

/** Starts the watch (once; later calls do nothing): a process still running `seconds` from now
    writes each thread's stack, ends the children the tests left running and ends itself with
    exitCode. TEZMO_EXIT_WATCHDOG_SECONDS, when set to a positive number, replaces `seconds`.
    Nothing runs before then, and a process that ends in time never hears of it. */
void arm (double seconds);

/** A child process the tests started and the watchdog ends (SIGKILL) before it ends the process,
    so that none is left running after it. childEnded once it has been reaped. */
void childStarted (pid_t pid);
void childEnded (pid_t pid);

} // namespace tezmo::test::exitWatchdog
