#include "UI/DesktopOpener.h"

#include "Platform/SystemOpener.h"
#include "UI/ToastHost.h"

namespace tezmo::ui
{

juce::String openFailedText (const juce::String& target)
{
    if (! platform::isOpenerInstalled())
        return "Could not open " + target + ": no desktop opener (xdg-open, package xdg-utils) is installed.";
    return "Could not open " + target + ".";
}

namespace
{
    template <typename Open>
    void openOrTell (const juce::String& target, Open&& open)
    {
        auto tell = [target] { showFailureToast (openFailedText (target)); };
        if (! open (tell))
            tell();
    }
}

void openFolder (const juce::File& folder)
{
    openOrTell (folder.getFullPathName(), [&] (auto tell) { return platform::openInSystem (folder, tell); });
}

void openWebPage (const juce::String& url)
{
    openOrTell (url, [&] (auto tell) { return platform::openUrl (url, tell); });
}

} // namespace tezmo::ui
