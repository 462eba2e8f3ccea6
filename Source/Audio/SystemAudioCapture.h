#pragma once

#include <JuceHeader.h>
#include <atomic>

#include "Audio/SampleRateBoundary.h"
#include "Audio/StereoRing.h"

namespace tezmo
{

/** Captures a loopback or monitor input device (what other programs play) through a device
    manager of its own and queues it in a ring; the engine's systemAudioSource hook takes it out
    with mixInto on the audio thread. Under JACK a loopback source is another client's output;
    under ALSA a loopback card. A device at another rate than 44100 Hz is resampled at its edge. */
class SystemAudioCapture : public juce::AudioIODeviceCallback
{
public:
    static constexpr int ringFrames = 131072;

    SystemAudioCapture();
    ~SystemAudioCapture() override;

    /** Message thread: the device type to list and open, the one the main device's lists come
        from; empty (the default) takes the type a start would open. */
    void setDeviceType (const juce::String& typeName) { deviceType = typeName; }
    const juce::String& getDeviceType() const noexcept { return deviceType; }

    /** Message thread: the input device names of the device type (scanned afresh), without
        tezmo's own devices. An own device leaves an empty entry. */
    juce::StringArray getInputDeviceNames();

    /** Message thread: true while a device is open that stopped on its own (its JACK server went
        away): nothing is captured until it is opened again. */
    bool hasStopped();

    /** Message thread: closes, then makes one attempt to open the named input device with two
        inputs. Returns the framework's error text, empty on success (the capture is then active).
        An empty name leaves it closed. */
    juce::String open (const juce::String& deviceName);

    /** Message thread: stops capturing and releases the device. */
    void close();

    /** Audio thread (consumer): adds the oldest min(n, queued) frames to channels 0 and 1 of the
        block from its first frame. Nothing while inactive. */
    void mixInto (juce::AudioBuffer<float>& block, int n) noexcept;

    /** A capture device is open and feeding the ring. */
    std::atomic<bool> active { false };

    /** The blocks the capture device has called back with. */
    std::atomic<std::uint32_t> blocksCaptured { 0 };

    /** Message thread: true while the named device of the capture's type is open. */
    bool isOpenOn (const juce::String& deviceName);

    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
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
    juce::AudioDeviceManager deviceManager;
    StereoRing ring { ringFrames };
    juce::String deviceType;

    DeviceRateBoundary rateBoundary;
    juce::AudioBuffer<float> engineScratch;

    void captureResampled (const float* const* inputs, int numInputs, int n) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemAudioCapture)
};

} // namespace tezmo
