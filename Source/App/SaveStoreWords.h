#pragma once

// What the save store tells the user, in the user's words: what a key keeps ("soundboards",
// "theme choice", never the key itself), why a save file could not be read, and what a refused or
// failed save leaves. SaveStoreWords.cpp holds these and SaveStore's messages (its static
// ...Message members and keysTakingTheRoom, see SaveStore.h).

#include <JuceHeader.h>

#include "Platform/RegularFiles.h"

namespace tezmo::savestore
{

// Why a save file that is there could not be read at all, as the end of a sentence naming the
// file; empty when it is missing.
juce::String whyFileIsUnreadable (const juce::File& file, platform::FileReadProblem problem);

// What the key keeps, without an article: "colour-cycling settings". A key outside the table
// (none of the program's own) can only be named as it is: "\"key\" settings".
juce::String nameOfKey (const juce::String& key);

} // namespace tezmo::savestore
