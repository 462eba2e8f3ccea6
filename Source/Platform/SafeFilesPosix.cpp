/*
 * Writes files in one step on POSIX systems. A hidden sibling temp file is created exclusively,
 * and its name records the owning process id. replaceTarget renames it over the target, or the
 * destructor unlinks it. The same file also provides: fsync of files and folders, renaming a file
 * aside without overwriting anything, removal of temp files left by processes that have ended, and
 * an flock-based lock shared between processes. ownerOfTempFileName parses exactly the name format
 * the OwnedTempFile constructor builds, so the two must change together.
 */
#include "Platform/SafeFiles.h"

#include "Platform/FolderListing.h"
#include "Platform/TempFolder.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tezmo::platform
{

namespace
{
    // The name format is "." + target name + this marker + pid + "-" + lowercase hex of 64 random
    // bits. The OwnedTempFile constructor builds it and ownerOfTempFileName parses it back.
    const char* const tempMarker = ".tezmo-temp-";
}

OwnedTempFile::OwnedTempFile (const juce::File& targetFile)
    : target (targetFile)
{
    // With an empty target, file stays empty: replaceTarget then returns false and the destructor
    // unlinks nothing.
    if (target.getFullPathName().isEmpty())
        return;

    std::random_device entropy;
    // Only EEXIST, a name collision, leads to another random name, for up to 16 tries. Any other
    // error, such as an unwritable folder, gives up at once and leaves file empty.
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // Example: for "song.tez" in process 4321 the name starts ".song.tez.tezmo-temp-4321-",
        // followed by the hex digits.
        const auto name = "." + target.getFileName() + tempMarker + juce::String (getCurrentProcessId()) + "-"
                          + juce::String::toHexString ((juce::int64) (((juce::uint64) entropy() << 32) | entropy()));
        const auto candidate = target.getSiblingFile (name);
        // O_CREAT with O_EXCL fails if anything, including a symbolic link, already has the name.
        // The file is therefore new and made by this call.
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::close (fd);
            file = candidate;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

OwnedTempFile::~OwnedTempFile()
{
    if (file != juce::File())
        ::unlink (file.getFullPathName().toRawUTF8());
}

bool OwnedTempFile::replaceTarget()
{
    if (file == juce::File() || ! replaceFileInOneStep (file, target))
        return false;

    // After a successful rename the name belongs to the target, so clearing file keeps the
    // destructor from unlinking it.
    file = juce::File();
    return true;
}

bool replaceFileInOneStep (const juce::File& source, const juce::File& target)
{
    // rename replaces the target in one step only within one file system, which is why the temp
    // file is made as the target's sibling.
    return ::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

namespace
{
    bool flushToDisk (const juce::File& file, int openFlags)
    {
        // Non-blocking: opening a FIFO that took the name must not wait for a writer.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | openFlags);
        if (fd < 0)
            return false;

        struct stat info {};
        bool ok = ::fstat (fd, &info) == 0;
        // Only regular files and folders are flushed; a FIFO or device found under the name counts
        // as success without a flush.
        if (ok && (S_ISREG (info.st_mode) || S_ISDIR (info.st_mode)) && ::fsync (fd) != 0)
            ok = errno == EINVAL || errno == EROFS; // a file system with nothing it could flush

        ::close (fd);
        return ok;
    }
}

bool flushFileToDisk (const juce::File& file)
{
    return flushToDisk (file, 0);
}

bool flushFolderToDisk (const juce::File& folder)
{
    return flushToDisk (folder, O_DIRECTORY);
}

namespace
{
    // rename without replacing: EEXIST when the target exists.
    bool renameWithoutReplacing (const char* source, const char* target)
    {
       #ifdef RENAME_NOREPLACE
        if (::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
            return true;
        // These three errors mean the flag is not supported, so the next method is tried. Any
        // other error, including EEXIST, is returned as it is.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
       #endif
        // A file system without the flag: a hard link is never made over an existing name.
        if (::link (source, target) == 0)
        {
            ::unlink (source);
            return true;
        }
        if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
            return false;

        // Nor hard links (FAT and exFAT, some network mounts): the name is taken first, by creating
        // it exclusively, then the file is renamed over that empty file of our own.
        const int placeholder = ::open (target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (placeholder < 0)
            return false;
        ::close (placeholder);

        if (::rename (source, target) == 0)
            return true;

        // errno is saved because unlink may overwrite it, and moveAsideWithoutReplacing reads it
        // to decide whether to try the next name.
        const int error = errno;
        ::unlink (target);
        errno = error;
        return false;
    }
}

juce::File moveAsideWithoutReplacing (const juce::File& file, const juce::String& suffix)
{
    if (file.getFullPathName().isEmpty())
        return {};

    const auto source = file.getFullPathName();
    // Example: suffix ".bak" on "a.txt" tries "a.txt.bak", then "a.txt.bak2", "a.txt.bak3" and so
    // on, up to "a.txt.bak9999".
    for (int n = 1; n < 10000; ++n)
    {
        const auto target = file.getSiblingFile (file.getFileName() + suffix + (n > 1 ? juce::String (n) : juce::String()));
        if (renameWithoutReplacing (source.toRawUTF8(), target.getFullPathName().toRawUTF8()))
            return target;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

int ownerOfTempFileName (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.'))
        return 0;

    const int marker = fileName.lastIndexOf (tempMarker);
    if (marker <= 0)
        return 0;

    const auto rest = fileName.substring (marker + (int) std::strlen (tempMarker));
    const auto pid = rest.upToFirstOccurrenceOf ("-", false, false);
    const auto random = rest.fromFirstOccurrenceOf ("-", false, false);
    // The pid is limited to nine digits so getIntValue cannot overflow an int. Any name this check
    // rejects yields 0, meaning not a temp file.
    if (pid.isEmpty() || pid.length() > 9 || ! pid.containsOnly ("0123456789")
        || random.isEmpty() || ! random.containsOnly ("0123456789abcdef"))
        return 0;

    return pid.getIntValue();
}

void removeStaleTempFiles (const juce::File& folder)
{
    for (const auto& child : listFolder (folder, FolderEntries::files))
    {
        const auto pid = ownerOfTempFileName (child.getFileName());
        // A temp file whose pid now belongs to another running process is kept until that process
        // has gone.
        if (pid > 0 && pid != getCurrentProcessId() && ! isProcessRunning (pid))
            ::unlink (child.getFullPathName().toRawUTF8());
    }
}

InterProcessLock::InterProcessLock (const juce::File& lockFile, int timeoutMs)
{
    // The lock file is created when missing and is never removed.
    const int handle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (handle < 0)
        return;

    // No timed flock exists: poll, so that a holder that hangs cannot freeze the caller for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        if (::flock (handle, LOCK_EX | LOCK_NB) == 0)
        {
            // Only on success is the descriptor kept in fd; every other path closes it.
            fd = handle;
            return;
        }

        // EINTR is retried like contention; any other error ends the wait. With timeoutMs 0 there
        // is exactly one try.
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ::close (handle);
}

InterProcessLock::~InterProcessLock()
{
    if (fd >= 0)
        ::close (fd); // closing the only descriptor releases the lock
}

} // namespace tezmo::platform
