#pragma once

#include <JuceHeader.h>
#include <atomic>

#include "Audio/SampleRateBoundary.h"
#include "Audio/StereoRing.h"

namespace tezmo
{

/** Plays the processed voice a second time on another output device, the "monitor", so that the
    user hears what goes to the main output. It has a device manager of its own and a ring that
    the main audio callback feeds (push) and the monitor device's thread plays (at `volume`).

    The ring absorbs small clock differences between the two devices: the producer asks for at
    most four of its blocks of older sound besides the newest, the consumer drops what is older
    before each read (only the consumer moves the read position) and
    plays silence where nothing is queued. A monitor device at another rate than 44100 Hz is
    resampled at its edge. */
class MonitorOutput : public juce::AudioIODeviceCallback
{
public:
    static constexpr int ringFrames = 65536;
    static constexpr int monitorBufferSize = 256;

    MonitorOutput();
    ~MonitorOutput() override;

    /** Message thread: closes, then makes one attempt to open the named output device (two
        outputs, 256-frame buffers) of deviceType, the type the main device's lists come from
        (empty: the type a start would open). An empty name leaves the monitor closed. Returns the
        framework's error text (the monitor is then without a device), empty on success or for an
        empty name. Frames queued before are played after the next open. */
    juce::String open (const juce::String& deviceName, const juce::String& deviceType = {});

    /** True while the named device of this type is open. */
    bool isOpenOn (const juce::String& deviceName, const juce::String& deviceType);

    /** Message thread: stops playback and releases the device. */
    void close();

    /** Audio thread (producer): queues the first n frames of channels 0 and 1 of a two-channel
        block, keeping at most 4 n frames of older sound; frames that do not fit are dropped. */
    void push (const juce::AudioBuffer<float>& block, int n) noexcept;

    /** Playback gain (0..1.5 by its writers); read once per monitor block. */
    std::atomic<float> volume { 1.0f };

    /** The blocks the monitor device has called back with: one that stops counting while it
        says it plays has stopped on its own. */
    std::atomic<std::uint32_t> blocksPlayed { 0 };

    /** True while a monitor device is open. */
    bool isOpen() const noexcept { return deviceManager.getCurrentAudioDevice() != nullptr; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    const StereoRing& getRing() const noexcept { return ring; }

    // The monitor device's callback (consumer): plays the oldest queued frames at `volume`.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

    /** The consumer's work for a device at the engine's rate (the callback without a device). */
    void play (float* const* outputs, int numOutputs, int n) noexcept;

private:
    juce::AudioDeviceManager deviceManager;
    StereoRing ring { ringFrames };

    // A device at another rate: engine-rate frames from the ring go through the boundary.
    DeviceRateBoundary rateBoundary;
    juce::AudioBuffer<float> engineScratch;
    double engineFramesOwed = 0.0;

    void playResampled (float* const* outputs, int numOutputs, int n) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonitorOutput)
};

} // namespace tezmo
