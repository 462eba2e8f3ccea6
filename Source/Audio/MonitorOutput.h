#pragma once

#include <JuceHeader.h>
#include <atomic>

#include "Audio/SampleRateBoundary.h"
#include "Audio/StereoRing.h"

namespace tezmo
{

/** Plays the processed voice a second time on another output device, the "monitor", so that the
    user hears what goes to the main output. It is the callback of the monitor's device (which a
    DevicePath of its own opens) and holds a ring that the main audio callback feeds (push) and the
    monitor device's thread plays (at `volume`).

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

    /** Audio thread (producer): queues the first n frames of channels 0 and 1 of a two-channel
        block, keeping at most 4 n frames of older sound; frames that do not fit are dropped. */
    void push (const juce::AudioBuffer<float>& block, int n) noexcept;

    /** Playback gain (0..1.5 by its writers); read once per monitor block. */
    std::atomic<float> volume { 1.0f };

    /** The blocks the monitor device has called back with: one that stops counting while it
        says it plays has stopped on its own. */
    std::atomic<std::uint32_t> blocksPlayed { 0 };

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
    StereoRing ring { ringFrames };

    // A device at another rate: engine-rate frames from the ring go through the boundary.
    DeviceRateBoundary rateBoundary;
    juce::AudioBuffer<float> engineScratch;
    double engineFramesOwed = 0.0;

    void playResampled (float* const* outputs, int numOutputs, int n) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonitorOutput)
};

} // namespace tezmo
