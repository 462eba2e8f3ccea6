#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

#include "Audio/FxRackPage.h"
#include "Mods/AudioMods.h"
#include "UI/FxSection.h"

namespace tezmo::ui
{

/** The Mods tab's "Loaded DLL Mods" list: one toggle row per loaded audio mod, naming it and
    saying whether its init succeeded, ticked while the mod is enabled. The owner places it and
    gives it getNaturalHeight(); the sections inside are stacked with 14 pixels after each. */
class LoadedDllModsList : public juce::Component
{
public:
    static constexpr int sectionGap = 14;

    LoadedDllModsList() = default;

    /** The list's sections (after a rebuild exactly one). */
    std::vector<std::unique_ptr<FxSection>> dllModSections;

    /** Rebuilds the list from the live mods. onEnabledChanged runs after a row writes a mod's
        enabled flag. The rows point at the mods: rebuild after every change of the list. */
    void rebuild (const AudioModList& mods, std::function<void()> onEnabledChanged);

    /** The row text of one mod: name by author (vversion) [OK] or [FAILED TO INIT]. */
    static juce::String rowText (const AudioMod& mod);

    int getNaturalHeight() const;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE (LoadedDllModsList)
};

/** Replaces the FX Rack's audio-mod sections: one "Mod: " + name section per mod that
    initialised and has parameters, with an "Enabled" toggle and a slider per parameter. The
    caller lays the rack out afterwards. */
void rebuildAudioModRackSections (FxRackPage& rack, const AudioModList& mods, std::function<void()> onEnabledChanged);

} // namespace tezmo::ui
