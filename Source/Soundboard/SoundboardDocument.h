#pragma once

#include <JuceHeader.h>

#include "App/SaveStore.h"
#include "Soundboard/SoundboardEngine.h"

namespace tezmo
{

/** The settings keys of the soundboard's two documents. */
inline constexpr const char* soundboardConfigKey = "soundboardConfig";
inline constexpr const char* deletedRecordingsKey = "deletedRecordings";

/** The recordings file types that are picked up from the recordings folder at start-up. */
inline constexpr const char* recordingFilePatterns = "*.wav;*.mp3";

/** Start-up: reads the soundboard document and the deleted-recordings list from the store. The
    sounds are decoded later, once the window is started (SlotLoader). Saves nothing; the
    caller sets the engine's onChanged to save. A document of more boards than there can be
    brings its first ones, and the user is told that its save file is kept aside, all of it,
    before the boards are next saved. */
void readSoundboardDocuments (SoundboardEngine& engine, SaveStore& store);

/** Writes the whole soundboard document and commits it. A failed write keeps the last good
    document; false then. */
bool saveSoundboardConfig (SoundboardEngine& engine, SaveStore& store);

/** After the user cleared a slot that held clearedPath: when that was a recording of the folder,
    it joins the deleted-recordings list (so start-up does not bring it back) and the list is
    saved. False when nothing needed saving or the write failed. */
bool saveDeletedRecordings (SoundboardEngine& engine, SaveStore& store, const juce::File& recordingsFolder,
                            const juce::String& clearedPath);

} // namespace tezmo
