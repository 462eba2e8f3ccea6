#pragma once

#include <JuceHeader.h>
#include <atomic>

#include "Audio/AudioThreadShared.h"
#include "Audio/FxEngine.h"
#include "Audio/MonitorOutput.h"
#include "Audio/SampleRateBoundary.h"
#include "Soundboard/MicRecorder.h"

namespace tezmo
{

/** What one audio device block reads and writes; the main component owns every part of it. */
struct DeviceBlockContext
{
    using Buffer = juce::AudioBuffer<float>;

    FxEngine& engine;
    Buffer& inputBuffer;
    Buffer& workBuffer;
    const std::atomic<bool>& engineRunning;
    AudioThreadShared<Buffer>& startupSoundBuffer;
    std::atomic<int>& startupSoundPosition;
    std::atomic<bool>& startupSoundPlaying;

    /** Takes the dry microphone while it records; may be null. */
    MicRecorder* recorder = nullptr;

    /** The device's active channels. The framework hands the callback as many channels as the
        larger side and zero-fills missing inputs, so the buffer alone can't tell a mono
        microphone from a stereo one. */
    int activeInputChannels = 0;
    int activeOutputChannels = 0;

    /** Resamples a device that is not at the engine's rate; null or inactive passes the device's
        blocks straight through. */
    DeviceRateBoundary* rateBoundary = nullptr;

    /** Gets the processed voice (after the stopped engine's silence, before the startup sound)
        while monitorEnabled is set; either may be null. */
    MonitorOutput* monitor = nullptr;
    const std::atomic<bool>* monitorEnabled = nullptr;
};

/** The main device's own state: its blocks' buffers, its rate boundary and its active channels,
    prepared on the message thread as the device starts, and the two switches the user flips while
    it runs. The device thread reads all of it. */
struct DeviceBlockState
{
    juce::AudioBuffer<float> inputBuffer, workBuffer;
    // The device's way to and from 44100 Hz when it runs at another rate.
    DeviceRateBoundary rateBoundary;
    std::atomic<int> inputChannels { 0 }, outputChannels { 0 };
    // "Stop Engine" and "Mic Monitor".
    std::atomic<bool> engineRunning { true }, monitorEnabled { true };

    /** For `device` (may be null), about to call back at `sampleRate` in blocks of about
        `expectedBlockLength`: returns the largest block the engine will get. A rate the boundary
        can't take is logged, and the device's blocks then pass straight through. */
    int prepare (juce::AudioIODevice* device, double sampleRate, int expectedBlockLength);
};

/** The main device's callback: the framework's audio source player, which keeps the device it is
    starting on while its source prepares (the source is told only the rate and block length). */
class VoicePlayer : public juce::AudioSourcePlayer
{
public:
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        startingDevice = device;
        juce::AudioSourcePlayer::audioDeviceAboutToStart (device);
        startingDevice = nullptr;
    }

    /** The device being started, while the source prepares; null otherwise. */
    juce::AudioIODevice* getStartingDevice() const noexcept { return startingDevice; }

private:
    juce::AudioIODevice* startingDevice = nullptr;
};

/** Level at which the startup sound is mixed into the device outputs. */
constexpr float startupSoundLevel = 0.7f;

/** Audio thread: one device block, from the microphone (and a dry copy of it to the recorder)
    through the engine to the monitor and every output channel, with the startup sound mixed into
    the outputs only. */
void processDeviceBlock (DeviceBlockContext& context, const juce::AudioSourceChannelInfo& block);

/** The microphone as a two-channel block of n frames. One active input feeds both channels; a
    device without inputs, or a block flagged silent, gives silence. */
void copyMicrophoneInput (const juce::AudioBuffer<float>& device, int start, int n, int activeInputs,
                          juce::AudioBuffer<float>& input);

/** Every device channel takes the work block's channel min(i, 1). A device without outputs gets
    nothing written. */
void writeDeviceOutputs (const juce::AudioBuffer<float>& work, int n, juce::AudioBuffer<float>& device,
                         int start, int activeOutputs);

/** Adds the next n frames of the startup sound to every device channel, advances its position or
    ends it, and clamps the device channels to -1..1. */
void mixStartupSound (const juce::AudioBuffer<float>& sound, std::atomic<int>& position,
                      std::atomic<bool>& playing, juce::AudioBuffer<float>& device, int start, int n);

} // namespace tezmo
