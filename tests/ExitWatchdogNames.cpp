// Naming the exit watchdog's frames: a symboliser (llvm-symbolizer, else addr2line) run on each
// file the frames are in, given their offsets (see ExitWatchdogReport.h).

#include "ExitWatchdogReport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so that the symboliser runs with this process's environment.
extern char** environ;

namespace tezmo::test::exitWatchdog::report
{

namespace
{
    // Opened in prepareNamer so that the number is taken early. The spawn file actions name this
    // number, and runNamer puts the pipe's write end on it for each run.
    int spareFd = -1;   // a descriptor number kept for the namer's output pipe
    posix_spawn_file_actions_t namerActions;
    posix_spawnattr_t namerAttributes;
    char namerPath[256] {};
    // Chooses how the file is given: "--obj=path" for llvm-symbolizer, "-e path" for addr2line.
    bool namerIsLlvm = false;

    // Every run's output is appended here; each Named's text points into it and stays valid until
    // the process ends.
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

    // Once all 4096 are used, attachNames adds no more, and the later addresses print as file and
    // offset.
    Named named[4096];
    int namedCount = 0;

    // Looks in each PATH directory for llvm-symbolizer, and only if none has it, for addr2line;
    // the first executable found is kept. Without PATH only /usr/bin is searched, and empty
    // entries are skipped. If neither is found namerPath is left empty, and nameFrames then names
    // nothing.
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
                // Past the ':'; on the last entry `end` is null, so `at` lands on the terminator
                // and the loop ends.
                at += length + (end != nullptr ? 1 : 0);
            }
        }
        namerPath[0] = 0;
    }

    /** Runs the symboliser on one file's offsets, appending its output to namesText; false when
        it could not run or did not end in time (it is then killed). */
    bool runNamer (const char* path, const uintptr_t* offsets, int count, int64_t deadlineMs, size_t& outStart,
                   size_t& outLength)
    {
        // Static, so that nothing is allocated after the watchdog fires.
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
        // attachNames relies on these giving each address a line that starts "0x<offset>:"
        // followed by the function's name, with any functions inlined there on their own lines.
        static char a[] = "-a", f[] = "-f", c[] = "-C", i[] = "-i", p[] = "-p";
        for (char* option : { a, f, c, i, p })
            argv[argc++] = option;
        // At most 512 addresses per run, the same limit nameFrames applies when it collects them.
        for (int k = 0; k < count && k < 512; ++k)
        {
            std::snprintf (addressText[k], sizeof (addressText[k]), "0x%lx", (unsigned long) offsets[k]);
            argv[argc++] = addressText[k];
        }
        argv[argc] = nullptr;

        int output[2];
        // O_CLOEXEC on both ends: the child gets the write end only as its output, through the
        // dup2 in the prepared actions.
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
        // /dev/null goes back on spareFd, which keeps the number taken for the next run.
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

        // Where this run's output begins in namesText.
        outStart = namesSize;
        bool ended = false;
        for (;;)
        {
            // Every wait is bounded by the deadline shared by all runs, not by a limit for each
            // run.
            const auto left = deadlineMs - nowMs();
            if (left <= 0)
                break;
            pollfd wait { output[0], POLLIN, 0 };
            const int ready = ::poll (&wait, 1, (int) left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            // With namesText full the rest is read and thrown away, so the child can still write
            // and end instead of blocking on a full pipe.
            const auto room = sizeof (namesText) - 1 - namesSize;
            char discard[4096];
            const auto n = room > 0 ? ::read (output[0], namesText + namesSize, room) : ::read (output[0], discard, sizeof (discard));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                // End of output: the child closed its end, which counts as ending in time.
                ended = true;
                break;
            }
            if (room > 0)
                namesSize += (size_t) n;
        }
        ::close (output[0]);
        // Whatever arrived counts, even from a run that was cut short; nameFrames attaches it all
        // the same.
        outLength = namesSize - outStart;

        // It has closed its output and is ending, or it is killed now; either way it is reaped
        // within a second or left behind.
        if (! ended)
            ::kill (child, SIGKILL);
        // waitpid is polled every 5 ms for about a second; a child still there after 500 ms is
        // killed even if it had ended its output.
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
            // A line "0x<hex>:" starts a new address; any other line belongs to the address before
            // it.
            if (lineEnd - at > 2 && at[0] == '0' && at[1] == 'x')
            {
                const char* p = at + 2;
                const auto offset = readHex (p);
                current = nullptr;
                // A line that does not go on with ':', or a full `named`, leaves current null, so
                // the lines after it are dropped until the next address.
                if (*p == ':' && namedCount < (int) (sizeof (named) / sizeof (named[0])))
                {
                    current = &named[namedCount++];
                    current->path = path;
                    current->pathLength = pathLength;
                    current->offset = offset;
                    ++p;
                    while (*p == ' ') ++p;
                    // The text starts after the ':' and its spaces, at the function's name.
                    current->text = p;
                    current->textLength = (size_t) (lineEnd - p);
                }
            }
            else if (current != nullptr && lineEnd > at)
            {
                // A line for an inlined function stretches the address's text to the end of this
                // line, so the text spans several lines, newlines included.
                current->textLength = (size_t) (lineEnd - current->text);
            }
            // On the last line this can step one past `end`, which still ends the loop.
            at = lineEnd + 1;
        }
    }

    // Linear search on file and offset; the first match wins when a file was named twice.
    const Named* findName (const Module& module, uintptr_t offset)
    {
        for (int i = 0; i < namedCount; ++i)
            if (named[i].offset == offset && named[i].pathLength == module.pathLength
                && std::memcmp (named[i].path, module.path, module.pathLength) == 0)
                return &named[i];
        return nullptr;
    }
}

//==============================================================================
void prepareNamer()
{
    spareFd = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
    findNamer();
    posix_spawn_file_actions_init (&namerActions);
    // The child reads from /dev/null, writes its output to the descriptor found at spareFd when it
    // starts, and its errors are discarded.
    posix_spawn_file_actions_addopen (&namerActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&namerActions, spareFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&namerActions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The watchdog's thread blocks every signal; the symboliser starts with none blocked.
    posix_spawnattr_init (&namerAttributes);
    sigset_t none;
    sigemptyset (&none);
    posix_spawnattr_setsigmask (&namerAttributes, &none);
    posix_spawnattr_setflags (&namerAttributes, POSIX_SPAWN_SETSIGMASK);
}

void nameFrames (const Stack* stacks, int stackCount, int64_t deadlineMs)
{
    // No symboliser was found: nothing gets a name, and printNamedStack prints each frame as file
    // and offset.
    if (namerPath[0] == 0)
        return;
    // Each file once, with all of its frames' offsets.
    static Module done[64];
    int doneCount = 0;
    for (int s = 0; s < stackCount; ++s)
        for (int i = stacks[s].first; i < stacks[s].count; ++i)
        {
            Module module;
            // Only mappings of a file, whose path starts with '/', are named; bracketed ones such
            // as [stack] are skipped.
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
                    // Mappings with the same base belong to the same file; the offsets come from
                    // all the stacks, so one run covers the file, repeats included.
                    if (findModule ((uintptr_t) stacks[t].frames[j], other) && other.base == module.base)
                        offsets[count++] = lookupAddress (stacks[t], j) - module.base;
                }

            // module.path is not terminated, so it is copied into a terminated buffer, cut at 4095
            // bytes.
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
            // The first line follows the "#n" and each later one starts 8 spaces in, with its own
            // leading spaces removed.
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

} // namespace tezmo::test::exitWatchdog::report
