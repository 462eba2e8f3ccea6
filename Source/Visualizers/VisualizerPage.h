#pragma once

#include <JuceHeader.h>

#include "UI/AccentRepaint.h"
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "Audio/FxEngine.h"
#include "Visualizers/SignalDisplays.h"
#include "Visualizers/VirtualHeadWidget.h"

namespace tezmo::ui
{

/** The "ENGINE STATS" box: the engine's CPU load, the sample rate, the device's block size and
    the latency of one block. It reads its figures when it paints. */
class StatsPanel : public juce::Component
{
public:
    AccentMark accentMark { *this };   // drawn in the accent colours

    /** Not owned; null shows a load of 0%. */
    const FxEngine* source = nullptr;

    /** Samples per device block; set when the audio device is prepared (0 before). */
    std::atomic<int> bufferSize { 0 };

    static constexpr int numRows = 4;
    static const char* getRowLabel (int row);
    /** The value text of row 0 (CPU Load), 1 (Sample Rate), 2 (Buffer Size) or 3 (Block Latency). */
    juce::String getRowValue (int row) const;

    void paint (juce::Graphics&) override;
};

/** The picture of the visualizer mod shown in mode 6, or a placeholder text without one. */
class ModVizDisplay : public juce::Component
{
public:
    AccentMark accentMark { *this };   // drawn in the accent colours

    juce::Image image;
    juce::String placeholder { "No visualizer mods loaded" };

    void paint (juce::Graphics&) override;
};

/** The Visualizer tab's content: the "Live Signal" title, the mode list, one display at a time
    (six built-in displays and the visualizer-mod picture) and the engine statistics. The UI tick
    feeds the shown display through updateFromEngine while the tab is shown. The page's head
    steers the RezaVedur placement. Message thread. */
class VisualizerPage : public juce::Component
{
public:
    /** Display modes, the values of visualizerMode. */
    enum Mode { waveformMode = 0, spectrumMode, goniometerMode, vuMetersMode, radialMode, headMode, modMode, numModes };

    /** One fixed item of the mode list. The list order is not the mode order. */
    struct ModeItem
    {
        const char* text;
        int itemId;
        int mode;
    };
    static const std::array<ModeItem, 6>& modeItems();

    /** Visualizer mod items have ids from this one on: the id minus this is the mod's position in
        the visualizer mod list. */
    static constexpr int firstModItemId = 100;

    /** A visualizer mod that can be shown: its name and its position in the mod list. */
    struct ModItem
    {
        juce::String name;
        int position;
    };

    explicit VisualizerPage (FxEngine& engine);
    ~VisualizerPage() override;

    /** The mode an item id selects, with the mod position for a mod item (-1 otherwise); none for
        ids that select nothing (0, 7 to 99). */
    struct Choice
    {
        int mode;
        int modIndex;
    };
    static std::optional<Choice> choiceForItemId (int itemId);

    /** Empties the mode list (a selection it had is reported, asynchronously, as a change), adds
        the six fixed items and one "Mod: " item per given mod, and selects "Waveform" quietly. */
    void refreshVisualizerModes (const std::vector<ModItem>& mods = {});

    /** Shows only the display of visualizerMode and lays the page out. */
    void showVisualizerMode();

    /** The mode list's change: applies the chosen id (see choiceForItemId), shows the display and
        calls onModeChanged, whatever the id. */
    void handleModeChoice (int itemId);

    /** Places everything for a page of w by h; the page itself becomes w by at least 464. */
    void layoutVisualizerPage (int width, int height);

    /** One UI tick on the Visualizer tab: repaints the statistics and feeds the shown display one
        snapshot of the engine's output. */
    void updateFromEngine();

    /** The component that shows a mode (modMode shows the mod picture). */
    juce::Component& displayForMode (int mode);

    int visualizerMode = waveformMode;
    int selectedVisualizerMod = -1;

    /** After every mode choice (the presence text names the shown item). */
    std::function<void()> onModeChanged;

    /** Mode 6: renders the mod at this position into a picture of the display's size from the
        newest block; an invalid picture when it cannot. Without it the placeholder shows. */
    std::function<juce::Image (int modIndex, int width, int height, const std::vector<float>& left,
                               const std::vector<float>& right)> renderMod;

    /** The page size while it has none of its own (before the first layout). */
    std::function<juce::Point<int>()> fallbackSize;

    /** The Settings page's RezaVedur head: the page head's moves are copied onto it (not back). */
    VirtualHeadWidget* settingsHead = nullptr;

    juce::Label titleLabel { {}, "Live Signal" };
    juce::ComboBox modeCombo;
    WaveformDisplay waveform;
    SpectrumAnalyzer spectrum;
    Goniometer goniometer;
    VuMeterDisplay vuMeters;
    RadialSpectrum radialSpectrum;
    VirtualHeadWidget head;
    ModVizDisplay modDisplay;
    StatsPanel statsPanel;

private:
    void headMoved (float degrees);

    FxEngine& engine;
    // The tick's snapshot, reused so the tick does not allocate once they have grown.
    std::vector<float> scopeLeft, scopeRight, scopeLeftHistory;

    JUCE_DECLARE_NON_COPYABLE (VisualizerPage)
};

} // namespace tezmo::ui
