#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

// The files directly inside the folder whose names match the wildcard pattern (such as
// "*.lang.json"), ignoring case as Windows users expect ("X.LANG.JSON" matches too), in the
// order the file system lists them. A pattern may list several wildcards separated by ';'
// ("*.wav;*.mp3"). Folders are left out; a missing folder gives nothing.
juce::Array<juce::File> findFilesMatching (const juce::File& folder, const juce::String& pattern);

// The same match over the folder and all its subfolders, for content that came from outside
// (an unpacked archive): symbolic links are neither followed nor listed, and only regular files
// are returned, so a planted link can neither point the caller at a device, a pipe or a private
// file nor send the search round in circles.
juce::Array<juce::File> findFilesMatchingRecursively (const juce::File& folder, const juce::String& pattern);

// A chooser's ';' list of wildcards with an upper-case form added to each ("*.wav" also gives
// "*.WAV"): the framework's choosers match case-sensitively here, and a file copied from a
// Windows machine is often named in capitals.
juce::String chooserPatternsIgnoringCase (const juce::String& pattern);

// True when the file name matches one of the ';'-separated wildcards, ignoring case.
bool fileNameMatches (const juce::String& fileName, const juce::String& pattern);

} // namespace tezmo::platform
