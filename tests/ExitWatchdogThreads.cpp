// The exit watchdog's output and the process's threads: each thread writes down its own stack
// when a signal asks it to (see ExitWatchdogReport.h).

#include "ExitWatchdogReport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace tezmo::test::exitWatchdog::report
{

namespace
{
    // askedThread and askedStack name the single thread whose stack is wanted and where its frames
    // go. A handler running on any other thread sees a different tid and returns without touching
    // them.
    std::atomic<pid_t> askedThread { 0 };
    std::atomic<Stack*> askedStack { nullptr };
    // The asked thread writes its tid into the write end from inside the handler, and askForStack
    // polls the read end. prepareStackRequests makes the write end non-blocking, so the handler
    // cannot block on a full pipe.
    int answerPipe[2] = { -1, -1 };
    int dumpSignal = 0;

    // Each thread writes down its own stack when asked, then stays in the handler: let go, a
    // thread hung in the exit could finish it and end the process with its own exit code.
    void onDumpSignal (int, siginfo_t*, void* context)
    {
        // errno is saved and restored because the handler interrupts arbitrary code. Only a thread
        // that was not asked ever gets back to the restore.
        const int savedErrno = errno;
        const auto tid = currentTid();
        auto* stack = askedStack.load();
        if (askedThread.load() == tid && stack != nullptr)
        {
            // The frames come from backtrace(), and then the interrupted pc (REG_RIP of the x86-64
            // context) is searched for among them. If that pc is never found, first stays 0 and
            // the whole trace is kept.
            stack->count = ::backtrace (stack->frames, maxFrames);
            // The frames before the interrupted one are this handler's own (and any interceptor's).
            const auto pc = (void*) static_cast<ucontext_t*> (context)->uc_mcontext.gregs[REG_RIP];
            stack->first = 0;
            for (int i = 0; i < stack->count; ++i)
                if (stack->frames[i] == pc)
                {
                    stack->first = i;
                    break;
                }
            ::write (answerPipe[1], &tid, sizeof (tid));

            // With every signal masked, sigsuspend waits indefinitely; the loop re-enters it
            // should it ever return.
            sigset_t all;
            sigfillset (&all);
            for (;;)
                ::sigsuspend (&all);
        }
        errno = savedErrno;
    }

    // Small readers of /proc that use no memory but their own.
    bool readNumber (const char* text, long& value)
    {
        // Rejects an empty name and any non-digit, so entries such as "." and ".." are skipped;
        // "1234" gives 1234.
        value = 0;
        if (*text < '0' || *text > '9')
            return false;
        for (; *text != 0; ++text)
        {
            if (*text < '0' || *text > '9')
                return false;
            value = value * 10 + (*text - '0');
        }
        return true;
    }

    // The layout of a kernel getdents64 record. d_name runs past its declared size up to d_reclen,
    // which is why entries are walked by d_reclen and not by sizeof.
    struct linux_dirent64
    {
        uint64_t d_ino;
        int64_t d_off;
        unsigned short d_reclen;
        unsigned char d_type;
        char d_name[1];
    };
}

//==============================================================================
void writeAll (const char* text, size_t size)
{
    // Loops over partial writes, retries on EINTR, and stops silently on any other error or on a
    // zero-byte write.
    while (size > 0)
    {
        const auto n = ::write (STDERR_FILENO, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        size -= (size_t) n;
    }
}

void say (const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start (args, format);
    // vsnprintf returns the length it wanted, not what fit. A 1500-character message therefore
    // writes only the 1023 bytes held in the buffer, without the terminator.
    const int n = std::vsnprintf (line, sizeof (line), format, args);
    va_end (args);
    if (n > 0)
        writeAll (line, std::min ((size_t) n, sizeof (line) - 1));
}

int64_t nowMs()
{
    timespec t {};
    ::clock_gettime (CLOCK_MONOTONIC, &t);
    // For example, 2 s and 500000000 ns give 2500 ms.
    return (int64_t) t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

//==============================================================================
pid_t currentTid() { return (pid_t) ::syscall (SYS_gettid); }

void readThreadName (pid_t tid, char* name, size_t size)
{
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/self/task/%d/comm", (int) tid);
    name[0] = 0;
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Reads at most size - 1 bytes so a terminator always fits. A failed read gives an empty name,
    // and comm's trailing newline is cut off.
    const auto n = ::read (fd, name, size - 1);
    ::close (fd);
    name[n > 0 ? n : 0] = 0;
    if (auto* end = std::strchr (name, '\n'))
        *end = 0;
}

int listThreads (pid_t* tids, int capacity)
{
    int count = 0;
    // The main thread (tid equal to the pid) always comes first. Its own directory entry is
    // skipped below so it is not listed twice, and entries beyond capacity are dropped.
    tids[count++] = ::getpid();
    const int fd = ::open ("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return count;
    alignas (8) static char buffer[16384];
    for (;;)
    {
        const auto n = ::syscall (SYS_getdents64, fd, buffer, sizeof (buffer));
        if (n <= 0)
            break;
        for (long at = 0; at < n;)
        {
            const auto* entry = reinterpret_cast<const linux_dirent64*> (buffer + at);
            long tid = 0;
            if (readNumber (entry->d_name, tid) && tid != ::getpid() && count < capacity)
                tids[count++] = (pid_t) tid;
            at += entry->d_reclen;
        }
    }
    ::close (fd);
    return count;
}

//==============================================================================
bool prepareStackRequests()
{
    if (::pipe2 (answerPipe, O_CLOEXEC) != 0)
        return false;
    ::fcntl (answerPipe[1], F_SETFL, O_NONBLOCK);

    // Loaded now: the first backtrace() loads the unwinder, which allocates.
    void* warmUp[4];
    ::backtrace (warmUp, 4);

    // SA_RESTART lets calls interrupted in other threads resume. The full sa_mask keeps any other
    // signal from running inside the handler.
    dumpSignal = SIGRTMAX - 3;
    struct sigaction action {};
    action.sa_sigaction = onDumpSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset (&action.sa_mask);
    ::sigaction (dumpSignal, &action, nullptr);
    return true;
}

Answer askForStack (Stack& stack, int waitMs)
{
    // The target is published before the signal is sent so the handler can recognise itself. A
    // failing tgkill means the thread no longer exists.
    askedStack.store (&stack);
    askedThread.store (stack.tid);
    if (::syscall (SYS_tgkill, ::getpid(), stack.tid, dumpSignal) != 0)
        return Answer::gone;

    bool answered = false;
    for (const auto until = nowMs() + waitMs; ! answered;)
    {
        const auto left = until - nowMs();
        if (left <= 0)
            break;
        pollfd wait { answerPipe[0], POLLIN, 0 };
        const int ready = ::poll (&wait, 1, (int) left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        pid_t who = 0;
        // An answer carrying another tid is read and discarded, and waiting goes on until the same
        // deadline.
        if (::read (answerPipe[0], &who, sizeof (who)) == (ssize_t) sizeof (who) && who == stack.tid)
            answered = true;
    }
    // Clearing the target means a signal delivered after the timeout finds no match and the thread
    // returns to its work.
    askedThread.store (0);
    if (! answered)
    {
        stack.count = 0;
        return Answer::none;
    }
    return Answer::given;
}

} // namespace tezmo::test::exitWatchdog::report
