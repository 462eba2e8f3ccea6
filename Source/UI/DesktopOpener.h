#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo::ui
{

/** Called on the message thread with what to tell the user when a target could not be opened. */
using OpenFailed = std::function<void (const juce::String& message)>;

/** Opens a folder with the desktop's file manager. When it can't be opened (it is not there, no
    opener is installed, the opener could not start or it ended with an error) onFailed gets a
    message naming the folder: at once, or once the opener has ended. The message thread never
    waits for the opener; onFailed should check that whatever it reports to is still there. */
void openFolder (const juce::File& folder, OpenFailed onFailed);

/** Opens an http or https address in the browser; a failure is told in a toast naming it. */
void openWebPage (const juce::String& url);

/** Why a target was not opened. */
enum class OpenFailure { notThere, noOpener, openerFailed };

/** The message for a target that could not be opened. */
juce::String openFailedText (const juce::String& target, OpenFailure why);

} // namespace tezmo::ui
