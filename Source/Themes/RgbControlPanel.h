#pragma once

#include <JuceHeader.h>

#include "UI/AccentRepaint.h"
#include <functional>
#include <memory>
#include <vector>

#include "Themes/ColourEditing.h"
#include "Themes/RgbEngine.h"
#include "Themes/RgbSettings.h"

namespace tezmo::ui
{

/** The Themes tab's editor of the colour cycling: mode list, speed, saturation, brightness and
    strobe sliders, the background-tint toggle, one row per gradient stop (swatch and hex field),
    buttons to add and remove stops and a live swatch of the cycling accent. Every change goes to
    the engine at once and is then reported through onSettingsChanged (the Themes tab saves the
    "rgb" document there). Message thread only. */
class RgbControlPanel : public juce::Component,
                        private juce::ChangeListener,
                        private juce::Timer
{
public:
    static constexpr int minStops = 2, maxStops = 8;

    /** Copies the engine's settings once; from then on the panel's copy is what it pushes. */
    explicit RgbControlPanel (RgbEngine& engine);
    ~RgbControlPanel() override;

    /** Called after every change has been handed to the engine. */
    std::function<void()> onSettingsChanged;

    /** Called when a stop was added or removed, so the owner can lay the panel out at its new
        preferred height. Without it the parent component is asked to lay out again. */
    std::function<void()> onPreferredHeightChanged;

    /** Hands the working settings to the engine, updates the dimming, then reports. */
    void pushSettings();

    /** Recreates the stop rows from the working stops, closes an open colour picker, lays the
        panel out and reports its new height (onPreferredHeightChanged). */
    void rebuildStopRows();

    /** Dims (opacity 0.4) the controls the current mode does not use. */
    void updateControlAlphas();

    /** Takes a stop row's hex text: a valid colour becomes the stop; anything else shows a note in
        the footer and puts the stop's colour back in the field. */
    void applyStopHex (juce::TextEditor& editor, size_t stopIndex);

    /** "+ Add Stop" and "- Remove Stop". */
    void addStop();
    void removeStop();

    /** Opens the colour picker for a stop (a stop row's swatch click). */
    void openStopPicker (size_t stopIndex);

    /** The height the owner lays the panel out with: 410 + 42 per stop row. */
    int getPreferredHeight() const noexcept { return 410 + 42 * (int) stopRows.size(); }

    const RgbSettings& getWorkingSettings() const noexcept { return working; }
    ColourPickerLauncher& getPicker() noexcept { return picker; }

    void resized() override;

    struct StopRow
    {
        ColourSwatchButton swatchButton;
        juce::TextEditor hexEditor;
    };

    /** The live swatch of the cycling accent colour. */
    class PreviewSwatch : public juce::Component
    {
    public:
        AccentMark accentMark { *this };   // drawn in the accent colours

        void paint (juce::Graphics&) override;
    };

    juce::Label titleLabel, modeLabel, stopsHeaderLabel, footerLabel;
    WrappingLabel descriptionLabel;
    juce::ComboBox modeBox;
    juce::Label speedLabel, saturationLabel, brightnessLabel, strobeLabel;
    juce::Slider speedSlider, saturationSlider, brightnessSlider, strobeSlider;
    juce::ToggleButton tintToggle { "Also tint background / panels (subtle wash)" };
    juce::TextButton addStopButton { "+ Add Stop" }, removeStopButton { "- Remove Stop" };
    PreviewSwatch previewSwatch;
    std::vector<std::unique_ptr<StopRow>> stopRows;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override { previewSwatch.repaint(); }
    void addSliderRow (juce::Label& caption, const juce::String& text, juce::Slider& slider, double minimum,
                       double maximum, float initialValue, std::function<void (float)> onValue);
    void showStopColour (size_t stopIndex);

    RgbEngine& engine;
    RgbSettings working;

    // The stop whose picker is open. Only the index is kept: the rows it would point into are
    // deleted when the stops change, and the picker is closed then too.
    size_t activeStopIndex = 0;
    bool pickerForStop = false;
    ColourPickerLauncher picker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RgbControlPanel)
};

} // namespace tezmo::ui
