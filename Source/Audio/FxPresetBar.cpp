/*
 * Connects the rack page's preset combo and buttons to the preset store and the live parameters.
 * build wires the callbacks and fills the combo; item ids are the index into the cached names list
 * plus one, so that list is re-read whenever the store changes, and id 0 means nothing is
 * selected. Saving and deleting pass through asynchronous dialogs whose callbacks finish the
 * action, while loading and resetting change the live values and then call paramsChanged.
 */
#include "Audio/FxPresetBar.h"

#include "Audio/FxParams.h"
#include "Audio/FxPresets.h"
#include "Audio/FxRackPage.h"
#include "UI/DialogHost.h"

namespace tezmo
{

FxPresetBar::FxPresetBar (FxPresetStore& presetStore, FxParams& liveParams, ui::FxRackPage& rackPage,
                          ui::DialogHost& dialogHost, std::function<void()> onParamsChanged)
    : presets (presetStore), params (liveParams), page (rackPage), dialogs (dialogHost),
      paramsChanged (std::move (onParamsChanged))
{
}

void FxPresetBar::build()
{
    page.fxPresetCombo.setTextWhenNothingSelected ("Load FX Preset...");
    page.fxPresetCombo.onChange = [this] { loadSelectedFxPreset(); };
    page.saveFxPresetButton.onClick = [this] { promptSaveFxPreset(); };
    page.deleteFxPresetButton.onClick = [this] { confirmDeleteFxPreset(); };
    page.resetFxButton.onClick = [this] { resetAllFx(); };
    refreshFxPresetCombo();
}

void FxPresetBar::refreshFxPresetCombo()
{
    names = presets.getNames();

    auto& combo = page.fxPresetCombo;
    combo.clear (juce::dontSendNotification);
    // Empty names are skipped but keep their index, so id i + 1 still maps back to names[i].
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            combo.addItem (names[i], i + 1);

    // Clearing with no notification keeps onChange from firing a load.
    combo.setSelectedId (0, juce::dontSendNotification);
}

void FxPresetBar::promptSaveFxPreset()
{
    // The combo's text is the selected preset's name, or empty when none is selected.
    const auto& combo = page.fxPresetCombo;
    promptFxPresetName (combo.getSelectedId() != 0 ? combo.getText() : juce::String());
}

void FxPresetBar::promptFxPresetName (const juce::String& initialName)
{
    dialogs.promptText ("Save FX Preset", "Name this preset:", initialName, "Save", "Cancel",
                        [this] (int result, const juce::String& name) { finishSaveFxPreset (result, name); });
}

void FxPresetBar::finishSaveFxPreset (int result, const juce::String& typedName)
{
    const auto name = typedName.trim();
    // Only a result of 1 proceeds; any other result or an all-blank name saves nothing.
    if (result != 1 || name.isEmpty())
        return;

    // A preset of that name is replaced only when the user says so; No goes back to the name.
    if (presets.getNames().contains (name))
    {
        dialogs.askOkCancel (juce::MessageBoxIconType::WarningIcon, "Replace Preset",
                             "An FX preset named \"" + name + "\" already exists. Replace it?", "Yes", "No",
                             [this, name] (int answer)
                             {
                                 if (answer == 1)
                                     storeFxPreset (name);
                                 else
                                     promptFxPresetName (name);
                             });
        return;
    }

    storeFxPreset (name);
}

void FxPresetBar::storeFxPreset (const juce::String& name)
{
    const auto saved = presets.save (name, params);
    // An empty return from save leaves the combo untouched; otherwise selection uses the name save
    // returned, not the typed one.
    if (saved.isEmpty())
        return;

    refreshFxPresetCombo();
    // Shown as selected without loading it again.
    const int index = names.indexOf (saved);
    if (index >= 0)
        page.fxPresetCombo.setSelectedId (index + 1, juce::dontSendNotification);
}

void FxPresetBar::confirmDeleteFxPreset()
{
    // Ids start at 1, so nothing selected gives -1; the upper check keeps a stale id from indexing
    // past the cached names.
    const int index = page.fxPresetCombo.getSelectedId() - 1;
    if (index < 0 || index >= names.size())
        return;

    const auto name = names[index];
    dialogs.askOkCancel (juce::MessageBoxIconType::WarningIcon, "Delete Preset",
                         "Delete the FX preset \"" + name + "\"? This can't be undone.", "Delete", "Cancel",
                         [this, name] (int result) { finishDeleteFxPreset (result, name); });
}

void FxPresetBar::finishDeleteFxPreset (int result, const juce::String& name)
{
    if (result != 1)
        return;

    // The combo is rebuilt afterwards, which also clears its selection.
    presets.remove (name);
    refreshFxPresetCombo();
}

void FxPresetBar::loadSelectedFxPreset()
{
    const int index = page.fxPresetCombo.getSelectedId() - 1;
    if (index < 0 || index >= names.size())
        return;

    // paramsChanged runs only when load reports success.
    if (presets.load (names[index], params))
        paramsChanged();
}

void FxPresetBar::resetAllFx()
{
    params.resetToDefaults();
    paramsChanged();
    // The shown preset no longer describes the live values; with nothing shown, choosing that
    // preset again is a change like any other.
    page.fxPresetCombo.setSelectedId (0, juce::dontSendNotification);
}

} // namespace tezmo
