#pragma once

#include <JuceHeader.h>
#include <map>
#include <string>

#include "UI/UiStyle.h"

namespace tezmo
{

class SaveStore;

// The seven built-in UI style presets and the "uiPreset" selection.
class UiPresetManager
{
public:
    static constexpr const char* selectionKey = "uiPreset";

    // Registers the presets; the current name is "Default". Leaves UiStyle::current alone.
    UiPresetManager();

    // Preset names in byte order.
    juce::StringArray getPresetNames() const;

    // Copies the named preset (exact, case-sensitive name) into UiStyle::current and makes it
    // the current name. False, with nothing changed, for an unknown name.
    bool applyPreset (const juce::String& name);

    const UiStyle* findPreset (const juce::String& name) const;
    const juce::String& getCurrentName() const noexcept { return currentName; }

    // The "uiPreset" value of a selection document; empty when there is none.
    static juce::String readSelection (const juce::File& file);

    // Start-up: applies the saved selection, or "Default" when none (or an unknown one) is saved.
    void restoreSelection (SaveStore& store);

    // After a choice: stages and commits the current name.
    bool saveSelection (SaveStore& store) const;

private:
    std::map<std::string, UiStyle> presets;
    juce::String currentName { "Default" };
};

} // namespace tezmo
