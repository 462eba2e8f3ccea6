#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

// The files directly inside the folder whose names match the wildcard pattern (such as
// "*.lang.json"), ignoring case as Windows users expect ("X.LANG.JSON" matches too), in the
// order the file system lists them. Folders are left out; a missing folder gives nothing.
juce::Array<juce::File> findFilesMatching (const juce::File& folder, const juce::String& pattern);

} // namespace tezmo::platform
