#include "TempFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tezmo::platform
{

bool isPrivateFolder (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return false;

    struct stat info {};
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

namespace
{
    // Creates (or reuses) the user's fixed-name folder under the system temp folder. Another user
    // may have created that name first, or put a link there; then it is not used.
    juce::File fixedNameFolder (const juce::File& base)
    {
        const auto folder = base.getChildFile ("tezmo-" + juce::String ((int) ::geteuid()));
        const auto path = folder.getFullPathName();

        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return {};

        struct stat info {};
        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
            return {};

        // Ours but opened up by someone (e.g. a chmod by hand): close it again.
        if ((info.st_mode & 077) != 0 && ::chmod (path.toRawUTF8(), 0700) != 0)
            return {};

        return isPrivateFolder (folder) ? folder : juce::File();
    }

    // Last resort when the fixed name is taken: a fresh folder with a random name, created
    // exclusively and mode 0700 by mkdtemp. Kept for the rest of the process so every caller
    // agrees on it; made anew only if it has gone.
    juce::File randomNameFolder (const juce::File& base)
    {
        static std::mutex lock;
        static juce::File folder;

        const std::lock_guard<std::mutex> guard (lock);
        if (isPrivateFolder (folder))
            return folder;

        auto pattern = base.getChildFile ("tezmo-" + juce::String ((int) ::geteuid()) + "-XXXXXX")
                           .getFullPathName().toStdString();
        folder = ::mkdtemp (pattern.data()) != nullptr ? juce::File (juce::String (pattern)) : juce::File();
        return isPrivateFolder (folder) ? folder : juce::File();
    }
}

juce::File getPrivateTempFolder()
{
    if (const char* runtimeDir = std::getenv ("XDG_RUNTIME_DIR"))
    {
        const auto path = juce::String::fromUTF8 (runtimeDir);
        if (juce::File::isAbsolutePath (path) && isPrivateFolder (juce::File (path)))
            return juce::File (path);
    }

    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (! juce::File::isAbsolutePath (base.getFullPathName()))
        return {};

    if (auto folder = fixedNameFolder (base); folder != juce::File())
        return folder;

    return randomNameFolder (base);
}

int getCurrentProcessId()
{
    return (int) ::getpid();
}

bool isProcessRunning (int processId)
{
    if (processId <= 0)
        return false;

    return ::kill ((pid_t) processId, 0) == 0 || errno == EPERM;
}

} // namespace tezmo::platform
