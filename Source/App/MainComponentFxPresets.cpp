// The FX Rack page's preset bar: the preset list, its save and delete dialogs, loading and reset.

#include "App/MainComponent.h"

void MainComponent::buildFxPresetBar()
{
    fxRackContent.fxPresetCombo.setTextWhenNothingSelected ("Load FX Preset...");
    fxRackContent.fxPresetCombo.onChange = [this] { loadSelectedFxPreset(); };
    fxRackContent.saveFxPresetButton.onClick = [this] { promptSaveFxPreset(); };
    fxRackContent.deleteFxPresetButton.onClick = [this] { confirmDeleteFxPreset(); };
    fxRackContent.resetFxButton.onClick = [this] { resetAllFx(); };
    refreshFxPresetCombo();
}

void MainComponent::refreshFxPresetCombo()
{
    fxPresetNames = fxPresets.getNames();

    auto& combo = fxRackContent.fxPresetCombo;
    combo.clear (juce::dontSendNotification);
    for (int i = 0; i < fxPresetNames.size(); ++i)
        if (fxPresetNames[i].isNotEmpty())
            combo.addItem (fxPresetNames[i], i + 1);

    combo.setSelectedId (0, juce::dontSendNotification);
}

void MainComponent::promptSaveFxPreset()
{
    // The combo's text is the selected preset's name, or empty when none is selected.
    const auto& combo = fxRackContent.fxPresetCombo;
    promptFxPresetName (combo.getSelectedId() != 0 ? combo.getText() : juce::String());
}

void MainComponent::promptFxPresetName (const juce::String& initialName)
{
    dialogs.promptText ("Save FX Preset", "Name this preset:", initialName, "Save", "Cancel",
                        [this] (int result, const juce::String& name) { finishSaveFxPreset (result, name); });
}

void MainComponent::finishSaveFxPreset (int result, const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (result != 1 || name.isEmpty())
        return;

    // A preset of that name is replaced only when the user says so; No goes back to the name.
    if (fxPresets.getNames().contains (name))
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

void MainComponent::storeFxPreset (const juce::String& name)
{
    const auto saved = fxPresets.save (name, engine.params);
    if (saved.isEmpty())
        return;

    refreshFxPresetCombo();
    // Shown as selected without loading it again.
    const int index = fxPresetNames.indexOf (saved);
    if (index >= 0)
        fxRackContent.fxPresetCombo.setSelectedId (index + 1, juce::dontSendNotification);
}

void MainComponent::confirmDeleteFxPreset()
{
    const int index = fxRackContent.fxPresetCombo.getSelectedId() - 1;
    if (index < 0 || index >= fxPresetNames.size())
        return;

    const auto name = fxPresetNames[index];
    dialogs.askOkCancel (juce::MessageBoxIconType::WarningIcon, "Delete Preset",
                         "Delete the FX preset \"" + name + "\"? This can't be undone.", "Delete", "Cancel",
                         [this, name] (int result) { finishDeleteFxPreset (result, name); });
}

void MainComponent::finishDeleteFxPreset (int result, const juce::String& name)
{
    if (result != 1)
        return;

    fxPresets.remove (name);
    refreshFxPresetCombo();
}

void MainComponent::loadSelectedFxPreset()
{
    const int index = fxRackContent.fxPresetCombo.getSelectedId() - 1;
    if (index < 0 || index >= fxPresetNames.size())
        return;

    if (fxPresets.load (fxPresetNames[index], engine.params) && onFxParamsChanged)
        onFxParamsChanged();
}

void MainComponent::resetAllFx()
{
    engine.params.resetToDefaults();
    if (onFxParamsChanged)
        onFxParamsChanged();
    // The shown preset no longer describes the live values; with nothing shown, choosing that
    // preset again is a change like any other.
    fxRackContent.fxPresetCombo.setSelectedId (0, juce::dontSendNotification);
}
