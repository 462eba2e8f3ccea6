#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

/** Creates a new, empty file inside the user's private temporary folder, named prefix + random
    characters + suffix. It is created exclusively (never an existing file or link) and readable by
    this user only. Returns an empty File when no such file can be made. */
juce::File createPrivateTempFile (const juce::String& prefix, const juce::String& suffix);

} // namespace tezmo::platform
