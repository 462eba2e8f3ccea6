#pragma once

#include <JuceHeader.h>
#include <atomic>

#include "Audio/SampleRateBoundary.h"
#include "Audio/StereoRing.h"

namespace tezmo
{

/** Captures a loopback or monitor input device (what other programs play) and queues it in a
    ring: it is the callback of Tab Echo's device (which a DevicePath of its own opens), and the
    engine's systemAudioSource hook takes the frames out with mixInto on the audio thread. Under
    JACK a loopback source is another client's output; under ALSA a loopback card. A device at
    another rate than 44100 Hz is resampled at its edge. */
class SystemAudioCapture : public juce::AudioIODeviceCallback
{
public:
    static constexpr int ringFrames = 131072;

    SystemAudioCapture();
    ~SystemAudioCapture() override;

    /** Audio thread (consumer): adds the oldest min(n, queued) frames to channels 0 and 1 of the
        block from its first frame. Nothing while inactive. */
    void mixInto (juce::AudioBuffer<float>& block, int n) noexcept;

    /** The echo is on and its device open: mixInto takes the frames. */
    std::atomic<bool> active { false };

    /** The blocks the capture device has called back with. */
    std::atomic<std::uint32_t> blocksCaptured { 0 };

    const StereoRing& getRing() const noexcept { return ring; }

    // The capture device's callback (producer).
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

    /** The producer's work for a device at the engine's rate (the callback without a device):
        channel 0 and channel min(I - 1, 1) of the inputs, silence without inputs. */
    void capture (const float* const* inputs, int numInputs, int n) noexcept;

private:
    StereoRing ring { ringFrames };

    DeviceRateBoundary rateBoundary;
    juce::AudioBuffer<float> engineScratch;

    void captureResampled (const float* const* inputs, int numInputs, int n) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemAudioCapture)
};

} // namespace tezmo
