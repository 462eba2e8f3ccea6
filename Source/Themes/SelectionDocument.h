#pragma once

#include <JuceHeader.h>

namespace tezmo
{

class SaveStore;

// A selection document ("theme", "uiPreset", "language"): a JSON object with one property, named
// like its settings key, whose value is the selected name. It lives in the key's staged file.
namespace selection
{
    // The selected name; empty when the file is missing, unreadable, not a JSON object, lacks the
    // key, or the value is an object or an array. Other values are taken as text.
    juce::String read (const juce::File& file, const juce::String& key);

    // Writes {key: name} to the file as multi-line JSON with CR LF line ends.
    bool write (const juce::File& file, const juce::String& key, const juce::String& name);

    // Start-up: exports the key and reads its document.
    juce::String restore (SaveStore& store, const juce::String& key);

    // After a choice: stages {key: name} and commits the key (SaveStore::storeKey). A failed
    // staged write is not committed, and the user is told.
    bool save (SaveStore& store, const juce::String& key, const juce::String& name);
}

} // namespace tezmo
