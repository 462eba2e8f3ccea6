#pragma once

#include <JuceHeader.h>

#include "Platform/FilePatterns.h"

namespace tezmo::platform
{

// Mods are native shared libraries: the one pattern every mod folder is scanned with.
inline constexpr const char* modLibraryPattern = "*.so";

// The mod libraries directly inside the folder, matched in any case, hidden files included,
// in the order the file system lists them (that order is the load order).
inline juce::Array<juce::File> findModLibraries (const juce::File& folder)
{
    return findFilesMatching (folder, modLibraryPattern);
}

} // namespace tezmo::platform
