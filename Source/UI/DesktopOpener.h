#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

/** Opens a folder with the desktop's file manager. When it can't be opened (no opener installed,
    or the opener fails) the user is told in a toast naming the folder. */
void openFolder (const juce::File& folder);

/** Opens an http or https address in the browser; a failure is told the same way. */
void openWebPage (const juce::String& url);

/** The toast text for a target that could not be opened. */
juce::String openFailedText (const juce::String& target);

} // namespace tezmo::ui
