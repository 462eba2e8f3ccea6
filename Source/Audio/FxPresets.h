#pragma once

#include <JuceHeader.h>

#include "App/SaveStore.h"
#include "Audio/FxParams.h"

namespace tezmo
{

/** The named FX presets: one JSON object under the settings key "fxPresets" mapping each name
    to a full FxParams object. Nothing is kept in memory between operations: each one reads the
    key's staged file, changes it and stores it back through the save store.

    A staged file that has gone (a temp-folder cleaner) is exported again from the save file
    before it is read, so a change never starts from an empty document by accident. A staged
    file that exists but holds no object reads as empty and the next change replaces it. */
class FxPresetStore
{
public:
    static constexpr const char* key = "fxPresets";

    FxPresetStore (SaveStore& store, juce::File stagedFile);

    /** The staged file every operation reads and writes. */
    const juce::File& getFile() const noexcept { return file; }

    /** The preset names, sorted ignoring case (names differing only in case: either order). */
    juce::StringArray getNames();

    /** Stores the live parameters under the trimmed name, replacing a preset of exactly that
        name in place. Returns the name stored, or empty (nothing stored) for a blank name. A save
        the store refuses (too many presets for tezmo to read back) leaves the document as it was
        and tells the user; getNames() does not list the name then. */
    juce::String save (const juce::String& name, const FxParams& params);

    /** Removes the preset of exactly that name; absent names change nothing. */
    void remove (const juce::String& name);

    /** Applies the preset's keys to the parameters. False (nothing changed) when there is no
        such preset or its entry is not an object. */
    bool load (const juce::String& name, FxParams& params);

    /** The whole document (an empty object when there is none or it is not an object). */
    juce::var readDocument();

private:
    void store (const juce::var& document);

    SaveStore& saveStore;
    juce::File file;
};

} // namespace tezmo
