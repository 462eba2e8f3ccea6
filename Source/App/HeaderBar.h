#pragma once

#include <JuceHeader.h>
#include <array>
#include <functional>
#include <vector>

namespace tezmo::ui
{

/** The row over the pages: the search box, "Import", "Stop All Sounds" and the tab buttons. Its
    controls are children of the window itself, as the App Mods' takeover buttons that share the
    row are. */
class HeaderBar
{
public:
    static constexpr int height = 44;

    /** Makes the controls children of `window`; a tab button's click selects its tab. */
    void build (juce::Component& window, std::function<void (int)> selectTab);
    /** Tab buttons by tab index (0 Board, 1 FX Rack, 2 Settings, 3 Visualizer, 4 Mods, 5 Synth,
        6 Themes, 7 TTS). */
    std::array<juce::TextButton*, 8> getTabButtons();
    /** Ticks the button of tab `index` alone (none for any other index). */
    void showSelectedTab (int index);
    /** The Visualizer and Themes tabs are shown only in Advanced Mode. */
    void setAdvancedMode (bool on);
    /** The width at which every control (with Advanced Mode's tabs while it is on) is whole beside
        a search box that shows its whole hint. */
    int getMinimumWidth();
    /** The search box's width that holds its whole hint. */
    int getMinimumSearchWidth() const;
    /** Places the controls right to left along `row` (a hidden one takes no room), then
        `extraButtons` within what is left, and the search box in the rest. */
    void layout (juce::Rectangle<int> row, const std::vector<juce::Button*>& extraButtons);

    juce::TextEditor searchBox;
    juce::TextButton stopAllSoundsButton { "Stop All Sounds" }, importButton { "Import" };
    juce::TextButton fxRackTabButton { "FX Rack" }, boardTabButton { "Board" }, settingsTabButton { "Settings" },
                     visualizerTabButton { "Visualizer" }, modsTabButton { "Mods" }, synthTabButton { "Synth" },
                     themesTabButton { "Themes" }, ttsTabButton { "TTS" };

private:
    // The controls from the right, each with its width and the gap left of it.
    struct Slot { juce::Component* component; int width, gap; };
    std::vector<Slot> getSlots();

    bool advancedMode = false;
};

} // namespace tezmo::ui
