#pragma once

// The save store's folders: the staging folder each store makes for its staged files, and what
// earlier saves left beside the save files (temporary files of saves that ended part-way, copies
// of save files kept aside). The store (SaveStore.cpp) routes, exports, commits and rewrites.

#include <JuceHeader.h>

namespace tezmo::savestore
{

// This store's own staging folder, new and empty, inside the shared staging folder
// (SaveStore::stagingFolderName) of the user's private temporary folder. Folders of instances
// that ended without removing theirs are removed on the way. An empty File when none could be
// made.
juce::File makeStagingFolder();

// Removes a store's staging folder, and the shared one once no other store stages in it.
void removeStagingFolder (const juce::File& stagingFolder);

// Temporary files beside the save files that were left by a process that ended mid-save:
// those named after their process, and those of the older naming without an owner
// (".tezmo_ui_prefs_temp123.json"), which no save keeps for an hour.
void removeLeftoverTempFiles (const juce::File& folder);

// The newest copy of a save file kept aside whole beside it (name + keptSuffix, then "2",
// "3", ...); an empty File when there is none.
juce::File newestKeptAside (const juce::File& saveFile);

} // namespace tezmo::savestore
