#include "Platform/RegularFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tezmo::platform
{

namespace
{
    // A read-only descriptor opened without waiting for a FIFO's writer; closed on destruction.
    struct Descriptor
    {
        explicit Descriptor (const juce::File& file)
        {
            const auto path = file.getFullPathName();
            if (path.isNotEmpty())
                fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        }

        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }

        // The size of the opened regular file, or -1 for anything else.
        juce::int64 regularFileSize() const
        {
            struct stat info {};
            if (fd < 0 || ::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
                return -1;
            return (juce::int64) info.st_size;
        }

        int fd = -1;

        JUCE_DECLARE_NON_COPYABLE (Descriptor)
    };

    // A regular file's data never blocks, but the descriptor was opened non-blocking, so a
    // transient EAGAIN is retried like an interrupted call.
    bool readExactly (int fd, char* destination, size_t numBytes)
    {
        size_t done = 0;
        while (done < numBytes)
        {
            const auto n = ::read (fd, destination + done, numBytes - done);
            if (n > 0)
                done += (size_t) n;
            else if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            else
                return false; // an error, or the file became shorter
        }

        // One more byte means the file grew while it was read: what we hold is not its content.
        char extra = 0;
        ssize_t n = 0;
        do
            n = ::read (fd, &extra, 1);
        while (n < 0 && errno == EINTR);
        return n == 0;
    }
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes,
                                                  FileReadProblem* problem)
{
    const auto fail = [problem] (FileReadProblem why) -> std::optional<juce::MemoryBlock>
    {
        if (problem != nullptr)
            *problem = why;
        return std::nullopt;
    };

    Descriptor in (file);
    if (in.fd < 0)
        return fail (errno == EISDIR ? FileReadProblem::notRegularFile : FileReadProblem::missing);

    const auto size = in.regularFileSize();
    if (size < 0)
        return fail (FileReadProblem::notRegularFile);
    if (size > maxBytes || (juce::uint64) size > (juce::uint64) std::numeric_limits<size_t>::max() / 2)
        return fail (FileReadProblem::tooLarge);

    juce::MemoryBlock data;
    if (size > 0)
    {
        try
        {
            data.setSize ((size_t) size);
        }
        catch (const std::bad_alloc&)
        {
            return fail (FileReadProblem::tooLarge);
        }
    }

    if (! readExactly (in.fd, static_cast<char*> (data.getData()), (size_t) size))
        return fail (FileReadProblem::unreadable);

    if (problem != nullptr)
        *problem = FileReadProblem::none;
    return data;
}

bool isReadableRegularFile (const juce::File& file)
{
    const Descriptor in (file);
    return in.regularFileSize() >= 0;
}

} // namespace tezmo::platform
