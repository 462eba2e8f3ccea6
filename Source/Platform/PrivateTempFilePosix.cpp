/*
 * Makes a new empty file in the private temporary folder by trying up to 16 random names, each
 * opened with O_CREAT | O_EXCL, so an existing name fails instead of being reused.
 */
#include "Platform/PrivateTempFile.h"
#include "Platform/TempFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace tezmo::platform
{

juce::File createPrivateTempFile (const juce::String& prefix, const juce::String& suffix)
{
    const auto folder = getPrivateTempFolder();
    if (folder == juce::File())
        return {};

    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // Two 32-bit draws joined give a 64-bit value written as up to 16 hex digits.
        const auto name = prefix + juce::String::toHexString ((juce::int64) (((juce::uint64) entropy() << 32) | entropy())) + suffix;
        const auto file = folder.getChildFile (name);
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close (fd);
            return file;
        }
        // Only a name clash is retried; any other error ends the attempts.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace tezmo::platform
