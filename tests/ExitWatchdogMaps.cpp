// The files the exit watchdog's frames are in, from the process's mappings (see
// ExitWatchdogReport.h).

#include "ExitWatchdogReport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tezmo::test::exitWatchdog::report
{

namespace
{
    // Read once when the stacks are in.
    char maps[1 << 23];
    // Bytes of /proc/self/maps held in maps; readMaps writes a 0 after them, which is where
    // readMapLine stops.
    size_t mapsSize = 0;

    // One line of the mappings: the range [start, end), the offset in the file that start maps,
    // and the path as a pointer into maps with its length; a mapping with no path has pathLength
    // 0.
    struct MapLine
    {
        uintptr_t start = 0, end = 0, offset = 0;
        const char* path = nullptr;
        size_t pathLength = 0;
    };

    /** Reads the line at `at` and moves `at` past it; false at the end. */
    bool readMapLine (const char*& at, MapLine& line)
    {
        // The 0 readMaps writes after the text: no line left.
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
        // The file offset that line.start maps; findModule looks for 0 here to find where the
        // file's start lies.
        line.offset = readHex (p);
        skipField();   // device
        skipField();   // inode
        while (*p == ' ')
            ++p;
        line.path = p;
        while (*p != 0 && *p != '\n')
            ++p;
        line.pathLength = (size_t) (p - line.path);
        // Past the newline, so that the next call starts on the next line; a last line without one
        // leaves `at` on the 0, and the next call returns false.
        at = *p == '\n' ? p + 1 : p;
        return true;
    }
}

void readMaps()
{
    mapsSize = 0;
    const int fd = ::open ("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // One byte stays free for the terminating 0; mappings longer than the buffer are cut there.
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

// Reads hex digits of either case and leaves `text` on the first other character: "7f3a-7f40"
// gives 0x7f3a with `text` on the '-'.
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

// Two passes: the mapping that holds the address and has a path, then that file's mapping at
// offset 0, whose start is base. For an address 0x5000 in /lib/x.so mapped at offset 0 from
// 0x3000, base is 0x3000 and the offset into the file is 0x2000.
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
    // A path but no mapping of its start: no base, so the address counts as not found and
    // module.path is null again.
    module = {};
    return false;
}

// The part after the last '/': "/usr/lib/libc.so.6" gives "libc.so.6", length 9.
const char* baseName (const Module& module, size_t& length)
{
    const char* name = module.path;
    for (size_t i = 0; i < module.pathLength; ++i)
        if (module.path[i] == '/')
            name = module.path + i + 1;
    length = module.pathLength - (size_t) (name - module.path);
    return name;
}

// The interrupted frame's address is where the thread stood; the others are return addresses, so 1
// less lands inside the call. A return address 0x1005 is looked up as 0x1004.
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
            // The offset printed is that of the lookup address, the same one nameFrames gives the
            // symboliser, so it can be one less than the address minus base.
            say ("    #%-2d 0x%012lx %.*s+0x%lx\n", i - stack.first, (unsigned long) address, (int) length, name,
                 (unsigned long) (lookupAddress (stack, i) - module.base));
        }
        else
        {
            say ("    #%-2d 0x%012lx\n", i - stack.first, (unsigned long) address);
        }
    }
}

} // namespace tezmo::test::exitWatchdog::report
