/*
 * Opens folders and web pages through the platform's opener and turns each way that fails into a
 * message for the caller's callback: a missing target, no opener installed or a failed start are
 * told at once, and an opener that ends with an error is told later.
 */
#include "UI/DesktopOpener.h"

#include "Platform/SystemOpener.h"
#include "UI/ToastHost.h"

namespace tezmo::ui
{

juce::String openFailedText (const juce::String& target, OpenFailure why)
{
    switch (why)
    {
        case OpenFailure::notThere:
            return "Could not open " + target + ": it is not there.";
        case OpenFailure::noOpener:
            return "Could not open " + target + ": no desktop opener (xdg-open, package xdg-utils) is installed.";
        case OpenFailure::openerFailed:
            // openerFailed leaves the switch for the shared last return.
            break;
    }
    return "Could not open " + target + ": the desktop has no program to open it.";
}

namespace
{
    template <typename Open>
    void openOrTell (const juce::String& target, bool isThere, Open&& open, OpenFailed tell)
    {
        // An empty tell makes every failure silent.
        const auto failed = [&] (OpenFailure why)
        {
            if (tell)
                tell (openFailedText (target, why));
        };

        if (! isThere)
            return failed (OpenFailure::notThere);
        if (! platform::isOpenerInstalled())
            return failed (OpenFailure::noOpener);

        // An opener that ends with an error (xdg-open finding no program for the target) is heard
        // of later, on the message thread.
        const bool started = open ([target, tell]
        {
            if (tell)
                tell (openFailedText (target, OpenFailure::openerFailed));
        });
        // A failed start is told here; the callback above is only for an opener that started and
        // then ended with an error.
        if (! started)
            failed (OpenFailure::openerFailed);
    }
}

void openFolder (const juce::File& folder, OpenFailed onFailed)
{
    openOrTell (folder.getFullPathName(), folder.isDirectory(),
                [&] (platform::OpenFailed later) { return platform::openInSystem (folder, std::move (later)); },
                std::move (onFailed));
}

void openWebPage (const juce::String& url)
{
    // An address is not checked for being there, so only the opener checks apply.
    openOrTell (url, true,
                [&] (platform::OpenFailed later) { return platform::openUrl (url, std::move (later)); },
                [] (const juce::String& message) { showFailureToast (message); });
}

} // namespace tezmo::ui
