#pragma once

#include <JuceHeader.h>

#include "App/ShellSettings.h"

namespace tezmo
{

class SaveStore;
class UiTick;
namespace ui
{
    class BackgroundLayer;
    class JellyfishOverlay;
    class RgbEngine;
    class SettingsPage;
}

/** The "experimental" and "performance" settings groups: read once at start from their staged
    files, saved (staged file written, key committed) on every change, and applied to the device
    buffer, the colour-cycling rate, the effects reduced effects hide and the UI tick rate; and
    the experimental option that takes the keyboard focus back to the window (reclaimFocus). */
class ExperimentalAndPerformanceSettings
{
public:
    struct Targets
    {
        juce::AudioDeviceManager& devices;
        ui::RgbEngine& rgb;
        ui::BackgroundLayer& background;
        ui::JellyfishOverlay& jellyfish;
        UiTick& uiTick;
    };

    ExperimentalAndPerformanceSettings (SaveStore& store, Targets targets);

    /** Reads both groups; they are applied once the device is open. */
    void load();

    /** Wires the page's experimental and performance rows to this; the page shows the results. */
    void attach (ui::SettingsPage& page);

    /** Applies the experimental options: colour-cycling rate, the device buffer of the
        low-latency option (128 samples, else the driver's default; a failure turns the option
        off) and the status line. */
    void applyExperimental();

    /** Applies the performance settings: device buffer size, colour-cycling rate, the reduced
        effects and the UI tick rate. */
    void applyPerformance();

    /** Sets the device buffer size of a table index (clamped) and shows the size in force. */
    void applyBufferSize (int index);

    /** The buffer size asked for last (0: the device's default): a device opened later, by a
        refresh or after a retry, asks for it too. */
    int wantedBufferSize() const noexcept { return bufferSizeAsked; }

    /** The colour-cycling rate: 15 Hz with reduced effects, 144 Hz uncapped, else 60 Hz. */
    void applyRgbFrameRate();

    /** One UI tick of the experimental "auto reclaim focus": the keyboard focus goes back to
        `window`, where the hotkeys are heard, unless a text field holds it, a hotkey is being
        captured, another program is in front or a dialog is open. */
    void reclaimFocus (juce::Component& window, bool capturingKey);

    void saveExperimental();
    void savePerformance();

    ExperimentalSettings experimental;
    PerformanceSettings performance;

private:
    void applyReducedEffects();

    SaveStore& store;
    Targets targets;
    ui::SettingsPage* page = nullptr;
    int bufferSizeAsked = 0;
};

} // namespace tezmo
