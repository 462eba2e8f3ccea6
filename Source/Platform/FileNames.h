#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

// The text after the last path separator of either kind: stored paths may have been written on
// Windows ("C:\sounds\a.wav") or here ("/home/u/a.wav").
juce::String fileNameOf (const juce::String& path);

// fileNameOf without its last extension: "mods\themes\Neon.theme.json" gives "Neon.theme".
juce::String fileNameWithoutLastExtension (const juce::String& path);

// True when both name one existing file system object (same device and inode), however the
// paths are spelled: links, "..", or case on a case-insensitive mount. False when either is
// missing.
bool isSameFile (const juce::File& a, const juce::File& b);

} // namespace tezmo::platform
