#include "Platform/SystemOpener.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tezmo::platform
{

namespace
{
    // Launchers still running. A finished child is reaped when the list is next looked at, so
    // none is left as a zombie for long and none is waited for on the message thread.
    std::mutex launchersLock;
    std::vector<std::unique_ptr<juce::ChildProcess>> launchers;

    bool launch (const juce::String& argument)
    {
        auto child = std::make_unique<juce::ChildProcess>();
        if (! child->start (juce::StringArray { "xdg-open", argument }, 0))
            return false;

        const std::lock_guard<std::mutex> lock (launchersLock);
        launchers.erase (std::remove_if (launchers.begin(), launchers.end(),
                                         [] (const auto& c) { return ! c->isRunning(); }),
                         launchers.end());
        launchers.push_back (std::move (child));
        return true;
    }
}

bool openInSystem (const juce::File& fileOrFolder)
{
    if (! fileOrFolder.exists())
        return false;
    return launch (fileOrFolder.getFullPathName());
}

bool openUrl (const juce::String& url)
{
    const auto trimmed = url.trim();
    if (! (trimmed.startsWithIgnoreCase ("https://") || trimmed.startsWithIgnoreCase ("http://")))
        return false;
    return launch (trimmed);
}

} // namespace tezmo::platform
