#include "Audio/DeviceCallback.h"

namespace tezmo
{

void copyMicrophoneInput (const juce::AudioBuffer<float>& device, int start, int n, int activeInputs,
                          juce::AudioBuffer<float>& input)
{
    if (n <= 0)
        return;

    const int inputs = juce::jmin (activeInputs, device.getNumChannels());
    if (inputs <= 0 || device.hasBeenCleared())
    {
        input.clear (0, n);
        return;
    }

    input.copyFrom (0, 0, device, 0, start, n);
    input.copyFrom (1, 0, device, juce::jmin (1, inputs - 1), start, n);
}

void writeDeviceOutputs (const juce::AudioBuffer<float>& work, int n, juce::AudioBuffer<float>& device,
                         int start, int activeOutputs)
{
    if (n <= 0 || activeOutputs <= 0)
        return;

    for (int i = 0; i < device.getNumChannels(); ++i)
    {
        if (work.hasBeenCleared())
            device.clear (i, start, n);
        else
            device.copyFrom (i, start, work, juce::jmin (i, 1), 0, n);
    }
}

void mixStartupSound (const juce::AudioBuffer<float>& sound, std::atomic<int>& position,
                      std::atomic<bool>& playing, juce::AudioBuffer<float>& device, int start, int n)
{
    const int length = sound.getNumSamples();
    const int from = position.load();
    const int k = juce::jmin (length - from, n);

    if (k > 0 && sound.getNumChannels() > 0)
        for (int i = 0; i < device.getNumChannels(); ++i)
            device.addFrom (i, start, sound, juce::jmin (i, 1, sound.getNumChannels() - 1), from, k, startupSoundLevel);

    if (from + n < length)
        position.store (from + n);
    else
        playing.store (false);

    for (int i = 0; i < device.getNumChannels(); ++i)
        juce::FloatVectorOperations::clip (device.getWritePointer (i, start), device.getReadPointer (i, start),
                                           -1.0f, 1.0f, n);
}

namespace
{
    /** The engine-rate part of a block: microphone (already at 44100 Hz in inputBuffer) to the
        recorder, through the engine into workBuffer and on to the monitor. */
    void runEngine (DeviceBlockContext& c, int n)
    {
        if (c.recorder != nullptr)
            c.recorder->pushBlock (c.inputBuffer, n);

        c.engine.processBlock (c.inputBuffer, c.workBuffer, n);

        if (! c.engineRunning.load())
            c.workBuffer.clear();

        // The monitor hears the voice, never the startup sound (mixed in after this).
        if (c.monitor != nullptr && c.monitorEnabled != nullptr && c.monitorEnabled->load())
            c.monitor->push (c.workBuffer, n);
    }

    /** One piece (at most the boundary's prepared length) of a device block at another rate than
        the engine's: to 44100 Hz, through the engine, and back to the device's rate. */
    void processResampledPiece (DeviceBlockContext& c, juce::AudioBuffer<float>& device, int start, int n)
    {
        auto& boundary = *c.rateBoundary;
        auto& deviceIn = boundary.getDeviceInput();
        copyMicrophoneInput (device, start, n, c.activeInputChannels, deviceIn);

        // Sized for the longest engine block in prepare, so these only move the end marker.
        c.inputBuffer.setSize (2, boundary.getMaxEngineBlock(), false, false, true);
        const int m = boundary.captureToEngine (deviceIn, n, c.inputBuffer);
        c.inputBuffer.setSize (2, m, true, false, true);

        runEngine (c, m);

        // The startup sound is at 44100 Hz too: it joins the voice before the way back.
        if (c.startupSoundPlaying.load() && c.activeOutputChannels > 0)
        {
            const auto sound = c.startupSoundBuffer.read();
            if (sound.get() != nullptr && m > 0)
                mixStartupSound (*sound.get(), c.startupSoundPosition, c.startupSoundPlaying, c.workBuffer, 0, m);
        }

        auto& deviceOut = boundary.getDeviceOutput();
        boundary.playFromEngine (c.workBuffer, m, deviceOut, n);
        writeDeviceOutputs (deviceOut, n, device, start, c.activeOutputChannels);
    }
}

void processDeviceBlock (DeviceBlockContext& c, const juce::AudioSourceChannelInfo& block)
{
    juce::ScopedNoDenormals noDenormals;

    auto& device = *block.buffer;
    const int start = block.startSample;
    const int n = juce::jmax (0, block.numSamples);

    if (c.rateBoundary != nullptr && c.rateBoundary->isResampling())
    {
        const int piece = c.rateBoundary->getMaxDeviceBlock();
        for (int done = 0; done < n; done += piece)
            processResampledPiece (c, device, start + done, juce::jmin (piece, n - done));
        return;
    }

    // Both buffers keep their memory; prepareToPlay sized them for the device's block length.
    if (c.inputBuffer.getNumChannels() != 2 || c.inputBuffer.getNumSamples() != n)
        c.inputBuffer.setSize (2, n, false, false, true);
    copyMicrophoneInput (device, start, n, c.activeInputChannels, c.inputBuffer);

    if (c.workBuffer.getNumChannels() != 2 || c.workBuffer.getNumSamples() != n)
        c.workBuffer.setSize (2, n, false, false, true);

    runEngine (c, n);

    writeDeviceOutputs (c.workBuffer, n, device, start, c.activeOutputChannels);

    if (c.startupSoundPlaying.load() && c.activeOutputChannels > 0)
    {
        const auto sound = c.startupSoundBuffer.read();
        if (sound.get() != nullptr)
            mixStartupSound (*sound.get(), c.startupSoundPosition, c.startupSoundPlaying, device, start, n);
    }
}

int DeviceBlockState::prepare (juce::AudioIODevice* device, double sampleRate, int expectedBlockLength)
{
    // A device at another rate is resampled at its boundary, so the engine always runs at
    // 44100 Hz; its blocks then vary a little around expectedBlockLength * 44100 / rate.
    const auto boundaryError = rateBoundary.prepare (sampleRate, expectedBlockLength);
    if (boundaryError.isNotEmpty())
        juce::Logger::writeToLog (boundaryError);
    const int engineBlock = rateBoundary.getMaxEngineBlock();
    inputBuffer.setSize (2, engineBlock);
    workBuffer.setSize (2, engineBlock);

    // Called as the device starts, so the device in force is the one about to call back.
    inputChannels.store (device != nullptr ? device->getActiveInputChannels().countNumberOfSetBits() : 0);
    outputChannels.store (device != nullptr ? device->getActiveOutputChannels().countNumberOfSetBits() : 0);
    return engineBlock;
}

} // namespace tezmo
