#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo
{

class FxPresetStore;
struct FxParams;
namespace ui
{
    class DialogHost;
    class FxRackPage;
}

/** The FX Rack page's preset bar: the preset list, its save and delete dialogs, loading a preset
    and "Reset All FX". The document operations themselves are the store's. */
class FxPresetBar
{
public:
    FxPresetBar (FxPresetStore& presets, FxParams& params, ui::FxRackPage& page, ui::DialogHost& dialogs,
                 std::function<void()> paramsChanged);

    /** Hooks the page's preset controls to this and fills the list. */
    void build();

    void refreshFxPresetCombo();
    void promptSaveFxPreset();
    void promptFxPresetName (const juce::String& initialName);
    void finishSaveFxPreset (int result, const juce::String& name);
    void storeFxPreset (const juce::String& name);
    void confirmDeleteFxPreset();
    void finishDeleteFxPreset (int result, const juce::String& name);
    void loadSelectedFxPreset();
    void resetAllFx();

    /** The preset names in the order of the preset combo; item id = index + 1. */
    juce::StringArray names;

private:
    FxPresetStore& presets;
    FxParams& params;
    ui::FxRackPage& page;
    ui::DialogHost& dialogs;
    std::function<void()> paramsChanged;
};

} // namespace tezmo
