/*
 * Lists a folder with POSIX opendir and readdir, then stats each joined path so that a link counts
 * as what it points to and only regular files and folders are kept. Every name is checked to be
 * well-formed UTF-8 before any path is built from it.
 */
#include "Platform/FolderListing.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace tezmo::platform
{

bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (bytes);
    size_t i = 0;

    while (i < numBytes)
    {
        const unsigned c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        // The lead byte sets three things: the sequence length, the smallest value that length may
        // encode, and the payload bits it carries. A stray continuation byte (10xxxxxx) or a lead
        // above 0xF7 fails here.
        int length = 0;
        unsigned lowest = 0, value = 0;
        if ((c & 0xe0) == 0xc0)      { length = 2; lowest = 0x80;    value = c & 0x1f; }
        else if ((c & 0xf0) == 0xe0) { length = 3; lowest = 0x800;   value = c & 0x0f; }
        else if ((c & 0xf8) == 0xf0) { length = 4; lowest = 0x10000; value = c & 0x07; }
        else return false;

        // A sequence cut off by the end of the buffer is invalid, and this check also keeps the
        // loop below inside the buffer.
        if (numBytes - i < (size_t) length)
            return false;

        for (int k = 1; k < length; ++k)
        {
            const unsigned next = s[i + (size_t) k];
            if ((next & 0xc0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3f);
        }

        // The minimum catches overlong forms: C0 80 builds value 0, which is below 0x80, so it
        // fails. ED A0 80 builds 0xD800, which is a surrogate and fails too.
        if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;

        i += (size_t) length;
    }

    return true;
}

juce::Array<juce::File> listFolder (const juce::File& folder, FolderEntries what)
{
    juce::Array<juce::File> result;

    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return result;

    // A folder that is missing or cannot be read yields the empty array.
    DIR* dir = ::opendir (path.toRawUTF8());
    if (dir == nullptr)
        return result;

    while (const auto* entry = ::readdir (dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        if (! isValidUtf8 (name, std::strlen (name)))
            continue;

        // Joined by hand: getChildFile would read a name starting with '~' as a home folder.
        const juce::File child (juce::File::addTrailingSeparator (path) + juce::String::fromUTF8 (name));

        // stat, not lstat, is used so links are followed; a dangling link fails here and is
        // dropped.
        struct stat info {};
        if (::stat (child.getFullPathName().toRawUTF8(), &info) != 0)
            continue;

        // FIFOs, sockets and devices are never content: opening one by name blocks or streams
        // without end.
        const bool isFolder = S_ISDIR (info.st_mode);
        if (! isFolder && ! S_ISREG (info.st_mode))
            continue;
        // The kind filter runs only after non-regular entries are gone, so filesAndFolders still
        // never returns a device or a pipe.
        if ((what == FolderEntries::files && isFolder) || (what == FolderEntries::folders && ! isFolder))
            continue;

        result.add (child);
    }

    ::closedir (dir);
    return result;
}

} // namespace tezmo::platform
