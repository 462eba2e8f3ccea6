#pragma once

#include <JuceHeader.h>
#include <functional>
#include <vector>

#include "UI/DotVu.h"
#include "UI/RepeatChoiceComboBox.h"
#include "UI/StatusLines.h"

namespace tezmo::ui
{

/** The left column of the main window, from the title down to the support button. Its controls
    are children of the window itself, so that they draw straight over its backdrop. */
class Sidebar
{
public:
    static constexpr int width = 300;   // the column, at x 0
    static constexpr int margin = 20;   // around its controls

    /** What the controls do when the user works them. */
    struct Actions
    {
        std::function<void()> refreshDevices, toggleEngine, quickPresetChosen, songChosen, stopSong, support;
        std::function<void (bool)> micMonitorChanged;
        std::function<void (float)> monitorVolumeChanged;
    };

    /** Styles the controls, makes them children of `window` and hooks them to `actions`; the quick
        song list starts with `songNames`. */
    void build (juce::Component& window, Actions actions, const juce::StringArray& songNames);
    /** Places the controls down `column` (the sidebar's full height, at most its width). */
    void layout (juce::Rectangle<int> column);
    /** The height at which every control is whole. */
    int getMinimumHeight();

    /** The engine button says what a click would do: "Stop Engine" while it runs, `startText` when stopped. */
    void showEngineState (bool running, const juce::String& startText);
    /** The level meter and the CPU figure, truncated toward zero (99.9 shows as 99). */
    void showMeters (float left, float right, float cpuPercent);

    juce::Label microphoneLabel { {}, "Microphone" }, outputLabel { {}, "Output (Cable)" }, monitorLabel { {}, "Monitor" };
    // A pick of the entry a list shows in place of a missing device is the user's choice too.
    RepeatChoiceComboBox microphoneCombo, outputCombo, monitorCombo;
    // What the devices do, a line each, the names shortened where a line would not fit.
    StatusLines deviceStatusLabel;
    juce::TextButton refreshDevicesButton { "Refresh Devices" }, engineButton { "Stop Engine" };
    juce::Label titleLabel { {}, "TEZMO" }, taglineLabel { {}, "Modulate everything." },
                editionLabel { {}, juce::String (juce::CharPointer_UTF8 ("Lite \xe2\x80\x94 Yarix Rebuild")) };
    juce::Slider monitorVolumeSlider;
    juce::Label cpuLabel { {}, "CPU 0%" };
    juce::ToggleButton micMonitorToggle { "Mic Monitor" };
    juce::Label vuLabel { {}, "VU" };
    DotVu dotVu;
    juce::Label quickPresetLabel { {}, "Quick Preset" }, quickSongLabel { {}, "Quick Song" };
    juce::ComboBox quickPresetCombo, quickSongCombo;
    juce::TextButton stopSongButton { "Stop Song" }, supportButton { "Support / Discord" };

private:
    // The controls from the top, each with the height it takes; a null component is a gap.
    struct Row { juce::Component* component; int height; };
    std::vector<Row> getRows();
};

} // namespace tezmo::ui
