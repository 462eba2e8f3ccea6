#pragma once

#include <JuceHeader.h>
#include <functional>

#include "Themes/RgbSettings.h"
#include "UI/ThemePalette.h"

namespace tezmo
{
class ThemeManager;
}

namespace tezmo::ui
{

class LookAndFeel;

// Colour cycling: while a mode is on, a timer recomputes the accent colours (and, on request, a
// faint tint of panel, panelAlt and stroke) from a captured copy of the applied theme, publishes
// the result as the current ThemePalette, pushes it into the look-and-feel and calls onRepaint.
// Switching to "Off" puts the captured theme colours back exactly. Message thread only.
//
// Callers:
//  - the Themes tab's controller: sets onRepaint and calls loadFromFile (staged "rgb" file) at
//    start-up; the performance controller calls setFrameRate (frameRateFor (reducedEffects,
//    experimental enabled, uncappedRgb)) whenever it applies its performance or experimental
//    settings (ExperimentalAndPerformanceSettings::applyRgbFrameRate);
//  - the RGB control panel: reads getSettings() when built, calls applySettings on every change;
//  - the Themes tab: saves getSettings().writeFile (staged "rgb" file) and commits "rgb";
//  - everyone who applies a theme (Settings page, theme creator, mod reload): captureBasePalette
//    right after ThemeManager::applyTheme, so cycling continues over the new theme.
class RgbEngine : private juce::Timer
{
public:
    RgbEngine (LookAndFeel& lookAndFeel, const ThemeManager& themeManager);
    ~RgbEngine() override;

    // Called after every published palette.
    std::function<void()> onRepaint;

    // A tick publishes its palette only once some colour channel has moved by this much (of 255)
    // since the palette on screen: a repaint of the whole window for a smaller step cannot be
    // told from the next one (at the default speed a rainbow moves about 6 per tick at 60 Hz),
    // and a strobe's lit or dark stretch, which changes nothing, repaints nothing.
    static constexpr int smallestShownStep = 8;

    // Makes the settings current (fewer than two gradient stops become the three defaults).
    // Mode 0 stops the timer and, once a base was captured, restores it. Any other mode
    // re-captures the base, restarts the cycle at phase 0 and (re)starts the timer at the frame
    // rate; a mode outside 0..6 ticks but republishes the base unchanged.
    void applySettings (RgbSettings newSettings);

    // Reads the "rgb" document and applies it; a missing or unreadable one changes nothing.
    void loadFromFile (const juce::File& file);

    // The registered palette of the theme manager's current theme (else the current palette)
    // becomes the base that cycling starts from and that "Off" restores. The phase is kept.
    void captureBasePalette();

    // Ticks per second: 15 with reduced effects, else 144 with the experimental uncapped option,
    // else 60.
    static int frameRateFor (bool reducedEffects, bool experimentalEnabled, bool uncappedRgb) noexcept;

    // Stores the rate; while a mode above 0 is on, the timer restarts at once at 1000 / rate ms.
    // A rate of 0 or below stops the timer.
    void setFrameRate (int ticksPerSecond);
    int getFrameRate() const noexcept { return frameRate; }

    const RgbSettings& getSettings() const noexcept { return settings; }
    int getMode() const noexcept { return settings.mode; }
    bool isCycling() const noexcept { return isTimerRunning(); }
    int getTimerIntervalMs() const noexcept { return getTimerInterval(); }

    const ThemePalette& getBasePalette() const noexcept { return basePalette; }
    bool isBaseCaptured() const noexcept { return baseCaptured; }
    double getPhase() const noexcept { return phase; }

    // One tick (the timer's callback; tests call it directly).
    void tick();

    // Whether the palette just published differs from the one before it in the accent colours
    // alone (accent, accentDim, accentGlow): what is drawn in other colours looks as it did.
    bool onlyAccentMoved() const noexcept { return accentOnlyChange; }

    // Test seam: the high-resolution millisecond clock the phase advances by.
    std::function<double()> clock;

    // The colour functions of the modes (32-bit ARGB in and out).
    juce::uint32 sampleGradient (float t) const;
    static juce::uint32 scaleBrightness (juce::uint32 argb, float factor);
    static juce::uint32 dim (juce::uint32 argb);
    static juce::uint8 glowAlpha (float fraction); // from the current UiStyle's glowStrength
    void setAccent (ThemePalette& out, juce::uint32 colour, bool glowOff) const;
    void tintPanels (ThemePalette& out, juce::uint32 colour) const;

    // The cycled colours would leave accent-coloured texts unreadable for part of every cycle
    // (yellow on a light theme's white, blue on a dark theme's black), and the texts drawn on
    // them too. The accent keeps its hue but moves toward white or black, as little as needed,
    // until it has contrastAimed against the backdrop and the panels; then accentDim is made
    // from it and moved likewise for the texts on it.
    static void keepAccentTextsReadable (ThemePalette& out);

    // A little above readableContrast (UI/TextOnFill.h): painters shade the panels under texts in
    // the accent a few percent either way (a panel's gradient), and the texts keep it over all.
    static constexpr double contrastAimed = 5.0;

private:
    void timerCallback() override { tick(); }
    void startTimerAtFrameRate();
    void publish (const ThemePalette& palette);
    bool worthShowing (const ThemePalette& next) const;

    LookAndFeel& lookAndFeel;
    const ThemeManager& themeManager;
    RgbSettings settings;
    ThemePalette basePalette;
    bool baseCaptured = false;
    double phase = 0.0;
    double lastTickMs = 0.0;
    int frameRate = 60;
    juce::Random random { 1234 };
    float strobeHue = -1.0f;
    ThemePalette lastPublished;
    bool publishNextTick = true;   // after new settings or a new base, the first tick always shows
    bool accentOnlyChange = false;

    JUCE_DECLARE_NON_COPYABLE (RgbEngine)
};

} // namespace tezmo::ui
