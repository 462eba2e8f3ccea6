#pragma once

#include <JuceHeader.h>

namespace tezmo
{

class SaveStore;

/** The "experimental" settings group: a master switch and three risky options that only count
    while it is on. */
struct ExperimentalSettings
{
    static constexpr const char* key = "experimental";

    bool enabled = false;
    bool uncappedRgb = false;      // colour cycling at 144 Hz instead of 60
    bool lowLatency = false;       // a 128-sample device buffer
    bool autoReclaimFocus = false; // the UI tick takes the keyboard focus back for hotkeys

    /** Each property converted to its type, the default where it is missing; defaults for
        anything but an object. */
    static ExperimentalSettings fromJson (const juce::var& json);
    juce::var toJson() const;
};

/** The "performance" settings group. The indices are kept as saved and clamped where they are
    applied. */
struct PerformanceSettings
{
    static constexpr const char* key = "performance";

    int bufferSizeIndex = 0;
    bool reducedEffects = false;
    int uiRateIndex = 1;

    static constexpr int numBufferSizes = 7;

    /** The device buffer size of an index clamped to 0..6: 0 is the driver's default, then 64
        doubling up to 2048 samples. */
    static int bufferSizeFor (int index) noexcept;

    /** "Auto (driver default)", then "64 samples" ... "2048 samples". */
    static const juce::StringArray& bufferSizeItems();

    /** The UI tick rate of an index clamped to 0..2: 10, 20 or 30 Hz. */
    static int uiRateFor (int index) noexcept;

    /** "Low (10 Hz)", "Normal (20 Hz)", "High (30 Hz)". */
    static const juce::StringArray& uiRateItems();

    static PerformanceSettings fromJson (const juce::var& json);
    juce::var toJson() const;
};

/** The "device" settings group: the names of the microphone, output and monitor devices last
    chosen, selected again at the next start when they still exist. */
struct DevicePrefs
{
    static constexpr const char* key = "device";

    juce::String mic, out, mon;

    static DevicePrefs fromJson (const juce::var& json);
    juce::var toJson() const;
};

/** Reads a group from its staged file: defaults when the file is missing, a folder, unreadable
    or not a JSON object. Nothing is clamped. */
template <typename Group>
Group loadSettingsGroup (const juce::File& stagedFile);

/** Writes the group to its key's staged file (multi-line JSON, CR LF) and commits the key.
    Failures are silent; a failed staged write commits nothing. */
template <typename Group>
void saveSettingsGroup (SaveStore& store, const Group& group);

} // namespace tezmo
