#pragma once

// A save file's text: the header line, then the root object as JSON. SaveStoreText.cpp holds
// this and SaveStore's parse and build of the text (parseSaveText, buildSaveText,
// buildSaveTextWithin), the read of a save file at start (SaveFile::load) and the size and hash
// that tell whether the file still holds what the store last read or wrote (see SaveStore.h).

#include <JuceHeader.h>

namespace tezmo::savestore
{

// Why a save file's text reads as no object, as the end of a sentence naming the file; empty
// when it holds nothing (no bytes, or only the header).
juce::String whySaveTextIsUnreadable (const juce::String& text);

} // namespace tezmo::savestore
