// The exit watchdog (ExitWatchdog.h): its timer, the report when it fires, and the children it
// ends. The report's pieces are in ExitWatchdogReport.h.

#include "ExitWatchdog.h"
#include "ExitWatchdogReport.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace tezmo::test::exitWatchdog
{

using namespace report;

namespace
{
    // Everything the report needs is made when the watchdog is armed (see ExitWatchdogReport.h),
    // and a thread of its own ends the process if the whole report takes too long.
    constexpr int maxThreads = 512, maxChildren = 64;
    constexpr int answerWaitMs = 1000;        // for one thread to write its stack
    constexpr int reportBudgetSeconds = 30;   // for the whole report, then the process ends anyway
    constexpr int namingBudgetMs = 15000;     // for naming the addresses, of that

    Stack stacks[maxThreads];
    int stackCount = 0;

    std::atomic<pid_t> children[maxChildren] {};
    std::atomic<bool> armed { false };
    std::atomic<pid_t> backstopThread { 0 };
    double limitSeconds = 0;
    timespec fireAt {}, endAt {};

    void endChildren (bool tell)
    {
        for (auto& child : children)
            if (const auto pid = child.load(); pid > 0)
            {
                ::kill (pid, SIGKILL);
                if (tell)
                    say ("(ended the child %d the tests left running)\n", (int) pid);
            }
    }

    [[noreturn]] void fire()
    {
        const auto self = currentTid();
        char program[32];
        readThreadName (::getpid(), program, sizeof (program));
        say ("\n*** %s (process %d) is still running %g s after its last test: each thread's stack follows, "
             "then the process ends with exit code %d (see tests/ExitWatchdog.h) ***\n",
             program, (int) ::getpid(), limitSeconds, exitCode);

        static pid_t tids[maxThreads];
        const int count = listThreads (tids, maxThreads);
        readMaps();
        for (int t = 0; t < count; ++t)
        {
            if (tids[t] == self || tids[t] == backstopThread.load() || stackCount == maxThreads)
                continue;
            auto& stack = stacks[stackCount];
            stack.tid = tids[t];
            readThreadName (stack.tid, stack.name, sizeof (stack.name));
            ++stackCount;

            say ("\nThread %d \"%s\"%s:\n", (int) stack.tid, stack.name, stack.tid == ::getpid() ? " (main)" : "");
            switch (askForStack (stack, answerWaitMs))
            {
                case Answer::gone:
                    say ("    (gone)\n");
                    break;
                case Answer::none:
                    say ("    (no answer within %d ms: it blocks the signal or is stuck in the kernel)\n", answerWaitMs);
                    break;
                case Answer::given:
                    printRawStack (stack);
                    break;
            }
        }

        say ("\nThe same stacks, named:\n");
        nameFrames (stacks, stackCount, nowMs() + namingBudgetMs);
        for (int s = 0; s < stackCount; ++s)
        {
            if (stacks[s].count == 0)
                continue;
            say ("\nThread %d \"%s\"%s:\n", (int) stacks[s].tid, stacks[s].name, stacks[s].tid == ::getpid() ? " (main)" : "");
            printNamedStack (stacks[s]);
        }

        endChildren (true);
        say ("\n*** %s (process %d) ended by the exit watchdog ***\n", program, (int) ::getpid());
        ::_exit (exitCode);
    }

    void sleepUntil (const timespec& when)
    {
        while (::clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {}
    }

    void* watch (void*)
    {
        sleepUntil (fireAt);
        fire();
    }

    // Should the report itself get stuck, the process still ends: without a word, as the
    // report may be stuck writing to an output nobody reads.
    void* backstop (void*)
    {
        backstopThread.store (currentTid());
        sleepUntil (endAt);
        endChildren (false);
        ::_exit (exitCode);
    }

    void startThread (void* (*function) (void*))
    {
        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setdetachstate (&attributes, PTHREAD_CREATE_DETACHED);
        // Neither thread takes a signal meant for the process, nor the dump signal.
        sigset_t all, previous;
        sigfillset (&all);
        pthread_sigmask (SIG_SETMASK, &all, &previous);
        pthread_t thread;
        pthread_create (&thread, &attributes, function, nullptr);
        pthread_sigmask (SIG_SETMASK, &previous, nullptr);
        pthread_attr_destroy (&attributes);
    }
}

void arm (double seconds)
{
    if (armed.exchange (true))
        return;

    if (const char* text = std::getenv ("TEZMO_EXIT_WATCHDOG_SECONDS"))
        if (const double given = std::atof (text); given > 0)
            seconds = given;
    limitSeconds = seconds;

    if (! prepareStackRequests())
        return;
    prepareNamer();

    timespec now {};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    const auto nanos = (int64_t) (seconds * 1.0e9);
    fireAt.tv_sec = now.tv_sec + (time_t) (nanos / 1000000000);
    fireAt.tv_nsec = now.tv_nsec + (long) (nanos % 1000000000);
    if (fireAt.tv_nsec >= 1000000000)
    {
        fireAt.tv_sec += 1;
        fireAt.tv_nsec -= 1000000000;
    }
    endAt = fireAt;
    endAt.tv_sec += reportBudgetSeconds;

    startThread (watch);
    startThread (backstop);
}

void childStarted (pid_t pid)
{
    for (auto& child : children)
    {
        pid_t empty = 0;
        if (child.compare_exchange_strong (empty, pid))
            return;
    }
}

void childEnded (pid_t pid)
{
    for (auto& child : children)
    {
        pid_t expected = pid;
        if (child.compare_exchange_strong (expected, 0))
            return;
    }
}

} // namespace tezmo::test::exitWatchdog
