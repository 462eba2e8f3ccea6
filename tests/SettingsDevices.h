#pragma once

// A device type for the settings tests that opens like a real device but refuses one buffer size
// with the error "boom", so the recovery after a failed set-up can be watched, and counts its
// opens, so a restart can be seen.

#include <JuceHeader.h>

#include "TestDevices.h"

namespace tezmo::test
{

/** What the test controls and sees of the fake device. */
struct FakeDeviceControl
{
    int refusedSize = 128;  // open() fails with "boom" at this size
    int opens = 0;          // successful opens so far
};

class RefusingDevice : public juce::AudioIODevice
{
public:
    explicit RefusingDevice (FakeDeviceControl& controlToUse) : juce::AudioIODevice ("Fake Device", "Fake"), control (controlToUse) {}
    ~RefusingDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256, 512, 1024, 2048 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int size) override
    {
        if (size == control.refusedSize)
            return "boom";
        ++control.opens;
        inputs = ins;
        outputs = outs;
        bufferSize = size;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }

    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 16; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    FakeDeviceControl& control;
    juce::BigInteger inputs, outputs;
    int bufferSize = 0;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class RefusingDeviceType : public juce::AudioIODeviceType
{
public:
    explicit RefusingDeviceType (FakeDeviceControl& controlToUse) : juce::AudioIODeviceType ("Fake"), control (controlToUse) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Fake Device", "Fake Device 2" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new RefusingDevice (control); }

private:
    FakeDeviceControl& control;
};

/** Has the path play on a fake device at 256 samples (its default). */
inline bool useRefusingDevice (tezmo::DevicePath& path, tezmo::DeviceThread& thread, FakeDeviceControl& control)
{
    auto& manager = path.getDeviceManager();
    if (! onDeviceThread (thread, [&] { manager.addAudioDeviceType (std::make_unique<RefusingDeviceType> (control)); }))
        return false;
    path.open ({ "Fake", "Fake Device", "Fake Device" });
    return settleDevices (path, thread) && path.getState().isOpen();
}

} // namespace tezmo::test
