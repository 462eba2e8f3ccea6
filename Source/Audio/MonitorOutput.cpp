#include "Audio/MonitorOutput.h"


namespace tezmo
{

MonitorOutput::MonitorOutput() = default;

MonitorOutput::~MonitorOutput() = default;

void MonitorOutput::push (const juce::AudioBuffer<float>& block, int n) noexcept
{
    if (n <= 0 || block.getNumChannels() < 2)
        return;
    // Four blocks of older sound plus this one; the consumer drops the rest before it reads.
    ring.setBacklogLimit (5 * n);
    if (block.hasBeenCleared())
        ring.write (nullptr, nullptr, n);
    else
        ring.write (block.getReadPointer (0), block.getReadPointer (1), n);
}

void MonitorOutput::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Before the device calls back, on the thread that starts it: everything is allocated here.
    const auto error = rateBoundary.prepareFor (device, monitorBufferSize);
    if (error.isNotEmpty())
        juce::Logger::writeToLog ("Monitor: " + error);
    engineScratch.setSize (2, rateBoundary.getMaxEngineBlock() + 2);
    engineFramesOwed = 0.0;
}

void MonitorOutput::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputChannelData,
                                                      int numOutputChannels, int numSamples,
                                                      const juce::AudioIODeviceCallbackContext&)
{
    juce::ScopedNoDenormals noDenormals;
    blocksPlayed.fetch_add (1, std::memory_order_relaxed);
    if (rateBoundary.isResampling())
    {
        const int piece = rateBoundary.getMaxDeviceBlock();
        float* pieceOutputs[32] {};
        const int outputs = juce::jmin (numOutputChannels, 32);
        for (int done = 0; done < numSamples; done += piece)
        {
            for (int c = 0; c < outputs; ++c)
                pieceOutputs[c] = outputChannelData[c] != nullptr ? outputChannelData[c] + done : nullptr;
            playResampled (pieceOutputs, outputs, juce::jmin (piece, numSamples - done));
        }
        for (int c = outputs; c < numOutputChannels; ++c)
            if (outputChannelData[c] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);
        return;
    }
    play (outputChannelData, numOutputChannels, numSamples);
}

void MonitorOutput::play (float* const* outputs, int numOutputs, int n) noexcept
{
    if (n <= 0)
        return;

    const float v = volume.load();
    ring.applyBacklogLimit();
    auto* left = numOutputs > 0 ? outputs[0] : nullptr;
    auto* right = numOutputs > 1 ? outputs[1] : nullptr;
    const int k = ring.read (left, right, n, v, false);

    // Silence after the played frames, and every channel past the first two in full.
    for (int c = 0; c < numOutputs; ++c)
    {
        if (outputs[c] == nullptr)
            continue;
        if (c < 2)
            juce::FloatVectorOperations::clear (outputs[c] + k, n - k);
        else
            juce::FloatVectorOperations::clear (outputs[c], n);
    }
}

void MonitorOutput::playResampled (float* const* outputs, int numOutputs, int n) noexcept
{
    // The engine frames one device block stands for; the fraction is carried to the next block.
    engineFramesOwed += (double) n * engineSampleRate / rateBoundary.getDeviceRate();
    const int m = juce::jlimit (0, engineScratch.getNumSamples(), (int) engineFramesOwed);
    engineFramesOwed -= m;

    const float v = volume.load();
    ring.applyBacklogLimit();
    const int k = ring.read (engineScratch.getWritePointer (0), engineScratch.getWritePointer (1), m, v, false);
    // Missing frames are silence, in their place: the converter keeps its steady delay.
    engineScratch.clear (k, m - k);

    auto& deviceOut = rateBoundary.getDeviceOutput();
    rateBoundary.playFromEngine (engineScratch, m, deviceOut, n);

    for (int c = 0; c < numOutputs; ++c)
    {
        if (outputs[c] == nullptr)
            continue;
        if (c < 2)
            juce::FloatVectorOperations::copy (outputs[c], deviceOut.getReadPointer (c), n);
        else
            juce::FloatVectorOperations::clear (outputs[c], n);
    }
}

} // namespace tezmo
