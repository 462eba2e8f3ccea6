#pragma once

#include <JuceHeader.h>
#include <memory>

#include "App/ShellSettings.h"

namespace tezmo
{

class DevicePath;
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
        DevicePath& mainDevice;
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
        off once the device says so: in the saved file too after the user's own change) and the
        status line. */
    void applyExperimental (bool userChange = false);

    /** Applies the performance settings: device buffer size, colour-cycling rate, the reduced
        effects and the UI tick rate. */
    void applyPerformance();

    /** Sets the device buffer size of a table index (clamped) and shows the size in force once
        the device has it. A device opened later, by a refresh or after a retry, asks for the size
        asked last too. */
    void applyBufferSize (int index);

    /** The main device told a new state: a buffer size asked for before any device was open
        (as at start, before the lists are read) is shown as the device opened with it. */
    void mainDeviceChanged();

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
    // A size asked for while no device was open: the buffer line shows the size in force once
    // one is. 0 while none waits.
    int bufferSizeAwaitingDevice = 0;
    // The device's answers that come after this went are dropped.
    std::shared_ptr<const int> lifeline = std::make_shared<const int> (0);
};

} // namespace tezmo
