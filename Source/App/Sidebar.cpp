/*
 * Builds, places and updates the sidebar's controls, which are all children of the window passed
 * to build. build styles them, adds them to the window and connects them to the Actions callbacks.
 * getRows lists them from top to bottom with heights and gap rows, and layout and getMinimumHeight
 * both walk that same list, so the minimum height always matches the space layout uses.
 * showEngineState and showMeters change the engine button and meters while the window runs.
 */
#include "App/Sidebar.h"

#include "App/QuickPresets.h"
#include "UI/LookAndFeel.h"

namespace tezmo::ui
{

void Sidebar::build (juce::Component& window, Actions actions, const juce::StringArray& songNames)
{
    styleLabel (titleLabel, 30.0f, true, TextRole::accent);
    styleLabel (taglineLabel, 13.0f, false, TextRole::textDim);
    styleLabel (editionLabel, 12.0f, true, TextRole::accent);
    for (auto* label : { &microphoneLabel, &outputLabel, &monitorLabel, &quickPresetLabel, &quickSongLabel,
                         &vuLabel, &cpuLabel })
        styleLabel (*label, 11.0f, false, TextRole::textDim);

    // The monitor volume slider, device status lines and support button are added further down,
    // each just before it is set up.
    for (auto* c : std::initializer_list<juce::Component*> {
             &microphoneCombo, &outputCombo, &monitorCombo, &quickPresetCombo, &quickSongCombo,
             &titleLabel, &taglineLabel, &editionLabel, &microphoneLabel, &outputLabel, &monitorLabel,
             &cpuLabel, &vuLabel, &quickPresetLabel, &quickSongLabel,
             &refreshDevicesButton, &engineButton, &micMonitorToggle, &dotVu, &stopSongButton })
        window.addAndMakeVisible (c);

    // A flag in the button's properties; showEngineState swaps it for "danger" while the engine
    // runs.
    engineButton.getProperties().set ("primary", true);
    // Set without notification, so micMonitorChanged is not called while building.
    micMonitorToggle.setToggleState (true, juce::dontSendNotification);

    // The lambda keeps its own copy of the callback and passes it the toggle's new state on each
    // click.
    micMonitorToggle.onClick = [this, changed = actions.micMonitorChanged] { changed (micMonitorToggle.getToggleState()); };
    refreshDevicesButton.onClick = actions.refreshDevices;
    engineButton.onClick = actions.toggleEngine;

    window.addAndMakeVisible (monitorVolumeSlider);
    monitorVolumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    monitorVolumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 20);
    monitorVolumeSlider.setRange (0.0, 1.5, 0.01);
    // The initial 1.0 sends no notification, so monitorVolumeChanged only fires on user changes.
    monitorVolumeSlider.setValue (1.0, juce::dontSendNotification);
    monitorVolumeSlider.setTextValueSuffix ("x");
    monitorVolumeSlider.setTooltip ("How loud the Monitor device plays back, independent of the main output");
    monitorVolumeSlider.onValueChange = [this, changed = actions.monitorVolumeChanged]
    {
        // Clamped again after the float conversion, so the callback only ever gets a value between
        // 0 and 1.5.
        changed (juce::jlimit (0.0f, 1.5f, (float) monitorVolumeSlider.getValue()));
    };

    window.addAndMakeVisible (deviceStatusLabel);
    deviceStatusLabel.setFontHeight (10.5f);

    const auto& presetNames = getQuickPresetNames();
    // IDs start at 1 because ComboBox uses 0 for no selection; the third preset gets ID 3.
    for (int i = 0; i < presetNames.size(); ++i)
        quickPresetCombo.addItem (presetNames[i], i + 1);
    quickPresetCombo.setSelectedId (1, juce::dontSendNotification);
    // The callback is connected after the initial selection, so choosing preset 1 at build does
    // not trigger it.
    quickPresetCombo.onChange = actions.quickPresetChosen;

    // Empty names are skipped and IDs come from the item count, so they stay consecutive: "A", "",
    // "B" get IDs 1 and 2.
    for (const auto& name : songNames)
        if (name.isNotEmpty())
            quickSongCombo.addItem (name, quickSongCombo.getNumItems() + 1);
    quickSongCombo.onChange = actions.songChosen;

    stopSongButton.getProperties().set ("danger", true);
    stopSongButton.onClick = actions.stopSong;

    window.addAndMakeVisible (supportButton);
    supportButton.onClick = actions.support;
}

std::vector<Sidebar::Row> Sidebar::getRows()
{
    // Each control with its height and the gap below it; a labelled row is its label 16 high
    // over its control 34 high, then a gap of 12.
    struct Take { juce::Component* component; int height, gapBelow; };
    const std::initializer_list<Take> takes {
        { &titleLabel, 40, 0 }, { &taglineLabel, 18, 0 }, { &editionLabel, 18, 20 },
        { &microphoneLabel, 16, 0 }, { &microphoneCombo, 34, 12 }, { &outputLabel, 16, 0 }, { &outputCombo, 34, 12 },
        { &monitorLabel, 16, 0 }, { &monitorCombo, 34, 12 }, { &monitorVolumeSlider, 24, 12 },
        { &deviceStatusLabel, 44, 4 }, { &refreshDevicesButton, 32, 14 }, { &engineButton, 40, 8 },
        { &cpuLabel, 16, 8 }, { &micMonitorToggle, 26, 12 }, { &vuLabel, 14, 0 }, { &dotVu, 18, 18 },
        { &quickPresetLabel, 16, 0 }, { &quickPresetCombo, 34, 12 + 4 },
        { &quickSongLabel, 16, 0 }, { &quickSongCombo, 34, 12 }, { &stopSongButton, 30, 14 }, { &supportButton, 34, 0 },
    };

    std::vector<Row> rows;
    for (const auto& take : takes)
    {
        // A gap of 0 adds no row, so controls with no gap below them follow directly.
        rows.push_back ({ take.component, take.height });
        if (take.gapBelow > 0)
            rows.push_back ({ nullptr, take.gapBelow });
    }
    return rows;
}

void Sidebar::layout (juce::Rectangle<int> column)
{
    // The margin is removed on all four sides before any row is placed.
    auto area = column.reduced (margin);
    for (const auto& row : getRows())
    {
        // removeFromTop takes no more than is left, so in a column that is too short the lower
        // controls get zero-height bounds.
        const auto taken = area.removeFromTop (row.height);
        if (row.component != nullptr)
            row.component->setBounds (taken);
    }
}

int Sidebar::getMinimumHeight()
{
    // Both margins plus every row: 778 for the rows plus 40 gives 818.
    int height = 2 * margin;
    for (const auto& row : getRows())
        height += row.height;
    return height;
}

void Sidebar::showEngineState (bool running, const juce::String& startText)
{
    const auto text = running ? juce::String ("Stop Engine") : startText;
    // The text is only set when it changes.
    if (engineButton.getButtonText() != text)
        engineButton.setButtonText (text);
    engineButton.getProperties().set ("primary", ! running);
    engineButton.getProperties().set ("danger", running);
    // Changing the properties alone does not redraw the button, so it is repainted here.
    engineButton.repaint();
}

void Sidebar::showMeters (float left, float right, float cpuPercent)
{
    // The levels are written straight into the meter, and repaint makes it draw them.
    dotVu.levelLeft = left;
    dotVu.levelRight = right;
    dotVu.repaint();
    cpuLabel.setText ("CPU " + juce::String ((int) cpuPercent) + "%", juce::dontSendNotification);
}

} // namespace tezmo::ui
