#include "ExitWatchdog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace tezmo::test::exitWatchdog
{

namespace
{
    // Once the watchdog fires, the other threads stand wherever they hung, maybe inside malloc
    // or holding the dynamic loader's lock: from then on nothing here allocates, takes a lock of
    // the C library's or asks the loader. Everything it needs is made when it is armed, and what
    // it fills is static. Each wait has an end, and a thread of its own ends the process if the
    // whole report takes too long.
    constexpr int maxThreads = 512, maxFrames = 64, maxChildren = 64;
    constexpr int answerWaitMs = 1000;        // for one thread to write its stack
    constexpr int reportBudgetSeconds = 30;   // for the whole report, then the process ends anyway
    constexpr int namingBudgetMs = 15000;     // for naming the addresses, of that

    struct Stack
    {
        pid_t tid = 0;
        int count = 0;   // frames; 0 when the thread did not answer
        int first = 0;   // the interrupted frame: those before it are the signal handler's
        void* frames[maxFrames] {};
        char name[32] {};
    };

    Stack stacks[maxThreads];
    int stackCount = 0;

    std::atomic<pid_t> askedThread { 0 };
    std::atomic<int> askedSlot { -1 };
    int answerPipe[2] = { -1, -1 };
    int spareFd = -1;   // a descriptor number kept for the namer's output pipe
    int dumpSignal = 0;
    std::atomic<pid_t> children[maxChildren] {};
    std::atomic<bool> armed { false };
    std::atomic<pid_t> backstopThread { 0 };
    double limitSeconds = 0;
    timespec fireAt {}, endAt {};
    posix_spawn_file_actions_t namerActions;
    posix_spawnattr_t namerAttributes;
    char namerPath[256] {};
    bool namerIsLlvm = false;

    pid_t currentTid() { return (pid_t) ::syscall (SYS_gettid); }

    //==============================================================================
    // Writing without the C library's buffers.
    void writeAll (const char* text, size_t size)
    {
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

    void say (const char* format, ...) __attribute__ ((format (printf, 1, 2)));
    void say (const char* format, ...)
    {
        char line[1024];
        va_list args;
        va_start (args, format);
        const int n = std::vsnprintf (line, sizeof (line), format, args);
        va_end (args);
        if (n > 0)
            writeAll (line, std::min ((size_t) n, sizeof (line) - 1));
    }

    //==============================================================================
    // Each thread writes down its own stack when asked, then stays in the handler: let go, a
    // thread hung in the exit could finish it and end the process with its own exit code.
    void onDumpSignal (int, siginfo_t*, void* context)
    {
        const int savedErrno = errno;
        const auto tid = currentTid();
        const int slot = askedSlot.load();
        if (askedThread.load() == tid && slot >= 0 && slot < maxThreads)
        {
            auto& stack = stacks[slot];
            stack.count = ::backtrace (stack.frames, maxFrames);
            // The frames before the interrupted one are this handler's own (and any interceptor's).
            const auto pc = (void*) static_cast<ucontext_t*> (context)->uc_mcontext.gregs[REG_RIP];
            stack.first = 0;
            for (int i = 0; i < stack.count; ++i)
                if (stack.frames[i] == pc)
                {
                    stack.first = i;
                    break;
                }
            ::write (answerPipe[1], &tid, sizeof (tid));

            sigset_t all;
            sigfillset (&all);
            for (;;)
                ::sigsuspend (&all);
        }
        errno = savedErrno;
    }

    //==============================================================================
    // Small readers of /proc that use no memory but their own.
    bool readNumber (const char* text, long& value)
    {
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

    void readThreadName (pid_t tid, char* name, size_t size)
    {
        char path[64];
        std::snprintf (path, sizeof (path), "/proc/self/task/%d/comm", (int) tid);
        name[0] = 0;
        const int fd = ::open (path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        const auto n = ::read (fd, name, size - 1);
        ::close (fd);
        name[n > 0 ? n : 0] = 0;
        if (auto* end = std::strchr (name, '\n'))
            *end = 0;
    }

    struct linux_dirent64
    {
        uint64_t d_ino;
        int64_t d_off;
        unsigned short d_reclen;
        unsigned char d_type;
        char d_name[1];
    };

    /** The process's threads, the main thread first. */
    int listThreads (pid_t* tids, int capacity)
    {
        int count = 0;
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

    // The process's mappings, read once when the stacks are in, to tell each frame's file.
    char maps[1 << 23];
    size_t mapsSize = 0;

    void readMaps()
    {
        mapsSize = 0;
        const int fd = ::open ("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        while (mapsSize < sizeof (maps) - 1)
        {
            const auto n = ::read (fd, maps + mapsSize, sizeof (maps) - 1 - mapsSize);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            mapsSize += (size_t) n;
        }
        ::close (fd);
        maps[mapsSize] = 0;
    }

    uintptr_t readHex (const char*& text)
    {
        uintptr_t value = 0;
        for (;; ++text)
        {
            const char c = *text;
            if (c >= '0' && c <= '9')
                value = value * 16 + (uintptr_t) (c - '0');
            else if (c >= 'a' && c <= 'f')
                value = value * 16 + (uintptr_t) (c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value = value * 16 + (uintptr_t) (c - 'A' + 10);
            else
                return value;
        }
    }

    struct Module
    {
        const char* path = nullptr;   // inside maps, not terminated: pathLength bytes
        size_t pathLength = 0;
        uintptr_t base = 0;           // where its file's start is mapped
    };

    struct MapLine
    {
        uintptr_t start = 0, end = 0, offset = 0;
        const char* path = nullptr;
        size_t pathLength = 0;
    };

    /** Reads the line at `at` and moves `at` past it; false at the end. */
    bool readMapLine (const char*& at, MapLine& line)
    {
        if (*at == 0)
            return false;
        const char* p = at;
        line.start = readHex (p);
        ++p;   // '-'
        line.end = readHex (p);
        const auto skipField = [&p]
        {
            while (*p == ' ')
                ++p;
            while (*p != ' ' && *p != 0 && *p != '\n')
                ++p;
        };
        skipField();   // permissions
        while (*p == ' ')
            ++p;
        line.offset = readHex (p);
        skipField();   // device
        skipField();   // inode
        while (*p == ' ')
            ++p;
        line.path = p;
        while (*p != 0 && *p != '\n')
            ++p;
        line.pathLength = (size_t) (p - line.path);
        at = *p == '\n' ? p + 1 : p;
        return true;
    }

    bool findModule (uintptr_t address, Module& module)
    {
        MapLine line;
        const char* at = maps;
        module = {};
        while (readMapLine (at, line))
            if (address >= line.start && address < line.end && line.pathLength > 0)
            {
                module.path = line.path;
                module.pathLength = line.pathLength;
                break;
            }
        if (module.path == nullptr)
            return false;
        at = maps;
        while (readMapLine (at, line))
            if (line.offset == 0 && line.pathLength == module.pathLength
                && std::memcmp (line.path, module.path, module.pathLength) == 0)
            {
                module.base = line.start;
                return true;
            }
        module = {};
        return false;
    }

    const char* baseName (const Module& module, size_t& length)
    {
        const char* name = module.path;
        for (size_t i = 0; i < module.pathLength; ++i)
            if (module.path[i] == '/')
                name = module.path + i + 1;
        length = module.pathLength - (size_t) (name - module.path);
        return name;
    }

    /** The address to name for a frame: a return address points past its call. */
    uintptr_t lookupAddress (const Stack& stack, int index)
    {
        const auto address = (uintptr_t) stack.frames[index];
        return index == stack.first ? address : address - 1;
    }

    void printRawStack (const Stack& stack)
    {
        for (int i = stack.first; i < stack.count; ++i)
        {
            const auto address = (uintptr_t) stack.frames[i];
            Module module;
            if (findModule (address, module))
            {
                size_t length = 0;
                const char* name = baseName (module, length);
                say ("    #%-2d 0x%012lx %.*s+0x%lx\n", i - stack.first, (unsigned long) address, (int) length, name,
                     (unsigned long) (lookupAddress (stack, i) - module.base));
            }
            else
            {
                say ("    #%-2d 0x%012lx\n", i - stack.first, (unsigned long) address);
            }
        }
    }

    //==============================================================================
    // Naming the frames: a symboliser run on each file the frames are in, given their offsets.
    char namesText[1 << 21];
    size_t namesSize = 0;

    struct Named
    {
        const char* path = nullptr;
        size_t pathLength = 0;
        uintptr_t offset = 0;
        const char* text = nullptr;   // inside namesText: the symboliser's lines for it
        size_t textLength = 0;
    };

    Named named[4096];
    int namedCount = 0;

    int64_t nowMs()
    {
        timespec t {};
        ::clock_gettime (CLOCK_MONOTONIC, &t);
        return (int64_t) t.tv_sec * 1000 + t.tv_nsec / 1000000;
    }

    /** Runs the symboliser on one file's offsets, appending its output to namesText; false when
        it could not run or did not end in time (it is then killed). */
    bool runNamer (const char* path, const uintptr_t* offsets, int count, int64_t deadlineMs, size_t& outStart,
                   size_t& outLength)
    {
        static char pathArg[4096 + 16];
        static char addressText[512][24];
        static char* argv[512 + 16];
        int argc = 0;
        argv[argc++] = namerPath;
        if (namerIsLlvm)
        {
            std::snprintf (pathArg, sizeof (pathArg), "--obj=%s", path);
            argv[argc++] = pathArg;
        }
        else
        {
            static char e[] = "-e";
            std::snprintf (pathArg, sizeof (pathArg), "%s", path);
            argv[argc++] = e;
            argv[argc++] = pathArg;
        }
        static char a[] = "-a", f[] = "-f", c[] = "-C", i[] = "-i", p[] = "-p";
        for (char* option : { a, f, c, i, p })
            argv[argc++] = option;
        for (int k = 0; k < count && k < 512; ++k)
        {
            std::snprintf (addressText[k], sizeof (addressText[k]), "0x%lx", (unsigned long) offsets[k]);
            argv[argc++] = addressText[k];
        }
        argv[argc] = nullptr;

        int output[2];
        if (::pipe2 (output, O_CLOEXEC) != 0)
            return false;
        // The prepared actions take the child's output from the kept descriptor number.
        if (::dup3 (output[1], spareFd, O_CLOEXEC) < 0)
        {
            ::close (output[0]);
            ::close (output[1]);
            return false;
        }
        ::close (output[1]);

        pid_t child = -1;
        const bool started = ::posix_spawn (&child, namerPath, &namerActions, &namerAttributes, argv, environ) == 0;
        // The parent's end closed so that the reader sees the end of the output.
        const int devNull = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull >= 0)
        {
            ::dup3 (devNull, spareFd, O_CLOEXEC);
            ::close (devNull);
        }
        if (! started)
        {
            ::close (output[0]);
            return false;
        }

        outStart = namesSize;
        bool ended = false;
        for (;;)
        {
            const auto left = deadlineMs - nowMs();
            if (left <= 0)
                break;
            pollfd wait { output[0], POLLIN, 0 };
            const int ready = ::poll (&wait, 1, (int) left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            const auto room = sizeof (namesText) - 1 - namesSize;
            char discard[4096];
            const auto n = room > 0 ? ::read (output[0], namesText + namesSize, room) : ::read (output[0], discard, sizeof (discard));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                ended = true;
                break;
            }
            if (room > 0)
                namesSize += (size_t) n;
        }
        ::close (output[0]);
        outLength = namesSize - outStart;

        // It has closed its output and is ending, or it is killed now; either way it is reaped
        // within a second or left behind.
        if (! ended)
            ::kill (child, SIGKILL);
        for (int waited = 0; waited < 1000 && ::waitpid (child, nullptr, WNOHANG) == 0; waited += 5)
        {
            if (waited == 500)
                ::kill (child, SIGKILL);
            ::usleep (5000);
        }
        return ended;
    }

    /** The symboliser's lines for one address: from the line that starts with it to the next
        line that starts with an address. */
    void attachNames (const char* path, size_t pathLength, size_t start, size_t length)
    {
        const char* at = namesText + start;
        const char* end = at + length;
        Named* current = nullptr;
        while (at < end)
        {
            const char* lineEnd = at;
            while (lineEnd < end && *lineEnd != '\n')
                ++lineEnd;
            if (lineEnd - at > 2 && at[0] == '0' && at[1] == 'x')
            {
                const char* p = at + 2;
                const auto offset = readHex (p);
                current = nullptr;
                if (*p == ':' && namedCount < (int) (sizeof (named) / sizeof (named[0])))
                {
                    current = &named[namedCount++];
                    current->path = path;
                    current->pathLength = pathLength;
                    current->offset = offset;
                    ++p;
                    while (*p == ' ') ++p;
                    current->text = p;
                    current->textLength = (size_t) (lineEnd - p);
                }
            }
            else if (current != nullptr && lineEnd > at)
            {
                current->textLength = (size_t) (lineEnd - current->text);
            }
            at = lineEnd + 1;
        }
    }

    const Named* findName (const Module& module, uintptr_t offset)
    {
        for (int i = 0; i < namedCount; ++i)
            if (named[i].offset == offset && named[i].pathLength == module.pathLength
                && std::memcmp (named[i].path, module.path, module.pathLength) == 0)
                return &named[i];
        return nullptr;
    }

    void nameFrames (int64_t deadlineMs)
    {
        if (namerPath[0] == 0)
            return;
        // Each file once, with all of its frames' offsets.
        static Module done[64];
        int doneCount = 0;
        for (int s = 0; s < stackCount; ++s)
            for (int i = stacks[s].first; i < stacks[s].count; ++i)
            {
                Module module;
                if (! findModule ((uintptr_t) stacks[s].frames[i], module) || module.path[0] != '/')
                    continue;
                bool seen = false;
                for (int d = 0; d < doneCount && ! seen; ++d)
                    seen = done[d].pathLength == module.pathLength && std::memcmp (done[d].path, module.path, module.pathLength) == 0;
                if (seen || doneCount == 64)
                    continue;
                done[doneCount++] = module;

                static uintptr_t offsets[512];
                int count = 0;
                for (int t = 0; t < stackCount; ++t)
                    for (int j = stacks[t].first; j < stacks[t].count && count < 512; ++j)
                    {
                        Module other;
                        if (findModule ((uintptr_t) stacks[t].frames[j], other) && other.base == module.base)
                            offsets[count++] = lookupAddress (stacks[t], j) - module.base;
                    }

                static char path[4096];
                const auto length = std::min (module.pathLength, sizeof (path) - 1);
                std::memcpy (path, module.path, length);
                path[length] = 0;
                size_t start = 0, outLength = 0;
                const bool ended = runNamer (path, offsets, count, deadlineMs, start, outLength);
                attachNames (module.path, module.pathLength, start, outLength);
                if (! ended)
                    return;   // out of time: the rest stay as offsets
            }
    }

    void printNamedStack (const Stack& stack)
    {
        for (int i = stack.first; i < stack.count; ++i)
        {
            Module module;
            const Named* name = nullptr;
            if (findModule ((uintptr_t) stack.frames[i], module))
                name = findName (module, lookupAddress (stack, i) - module.base);
            if (name != nullptr && ! (name->textLength >= 2 && name->text[0] == '?' && name->text[1] == '?'))
            {
                // Functions inlined into it follow on lines of their own.
                say ("    #%-2d ", i - stack.first);
                for (size_t from = 0; from < name->textLength;)
                {
                    size_t to = from;
                    while (to < name->textLength && name->text[to] != '\n')
                        ++to;
                    writeAll (name->text + from, to - from);
                    writeAll ("\n", 1);
                    from = to + 1;
                    while (from < name->textLength && name->text[from] == ' ')
                        ++from;
                    if (from < name->textLength)
                        writeAll ("        ", 8);
                }
            }
            else if (module.path != nullptr)
            {
                size_t length = 0;
                const char* file = baseName (module, length);
                say ("    #%-2d %.*s+0x%lx\n", i - stack.first, (int) length, file,
                     (unsigned long) (lookupAddress (stack, i) - module.base));
            }
            else
            {
                say ("    #%-2d 0x%012lx\n", i - stack.first, (unsigned long) stack.frames[i]);
            }
        }
    }

    //==============================================================================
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
            askedSlot.store (stackCount);
            askedThread.store (stack.tid);
            ++stackCount;

            say ("\nThread %d \"%s\"%s:\n", (int) stack.tid, stack.name, stack.tid == ::getpid() ? " (main)" : "");
            if (::syscall (SYS_tgkill, ::getpid(), stack.tid, dumpSignal) != 0)
            {
                say ("    (gone)\n");
                continue;
            }
            bool answered = false;
            for (const auto until = nowMs() + answerWaitMs; ! answered;)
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
                if (::read (answerPipe[0], &who, sizeof (who)) == (ssize_t) sizeof (who) && who == stack.tid)
                    answered = true;
            }
            askedThread.store (0);
            if (! answered)
            {
                stack.count = 0;
                say ("    (no answer within %d ms: it blocks the signal or is stuck in the kernel)\n", answerWaitMs);
                continue;
            }
            printRawStack (stack);
        }

        say ("\nThe same stacks, named:\n");
        nameFrames (nowMs() + namingBudgetMs);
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

    void findNamer()
    {
        const char* path = std::getenv ("PATH");
        for (const char* program : { "llvm-symbolizer", "addr2line" })
        {
            for (const char* at = path != nullptr ? path : "/usr/bin"; *at != 0;)
            {
                const char* end = std::strchr (at, ':');
                const size_t length = end != nullptr ? (size_t) (end - at) : std::strlen (at);
                if (length > 0)
                {
                    std::snprintf (namerPath, sizeof (namerPath), "%.*s/%s", (int) length, at, program);
                    if (::access (namerPath, X_OK) == 0)
                    {
                        namerIsLlvm = std::strcmp (program, "llvm-symbolizer") == 0;
                        return;
                    }
                }
                at += length + (end != nullptr ? 1 : 0);
            }
        }
        namerPath[0] = 0;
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

    if (::pipe2 (answerPipe, O_CLOEXEC) != 0)
        return;
    ::fcntl (answerPipe[1], F_SETFL, O_NONBLOCK);
    spareFd = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

    // Loaded now: the first backtrace() loads the unwinder, which allocates.
    void* warmUp[4];
    ::backtrace (warmUp, 4);

    findNamer();
    posix_spawn_file_actions_init (&namerActions);
    posix_spawn_file_actions_addopen (&namerActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&namerActions, spareFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&namerActions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The watchdog's thread blocks every signal; the symboliser starts with none blocked.
    posix_spawnattr_init (&namerAttributes);
    sigset_t none;
    sigemptyset (&none);
    posix_spawnattr_setsigmask (&namerAttributes, &none);
    posix_spawnattr_setflags (&namerAttributes, POSIX_SPAWN_SETSIGMASK);

    dumpSignal = SIGRTMAX - 3;
    struct sigaction action {};
    action.sa_sigaction = onDumpSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset (&action.sa_mask);
    ::sigaction (dumpSignal, &action, nullptr);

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
