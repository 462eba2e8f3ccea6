#pragma once

#include <JuceHeader.h>

#include <vector>

#include "Synth/SynthEngine.h"
#include "TestSignals.h"

// Shared set-up and recording for the synthesizer tests.
namespace tezmo::test
{

/** A plain sine patch with near-instant envelope edges at full volume, so what is heard is the
    note itself from the first block to the last. */
inline void plainSinePatch (SynthSettings& s)
{
    s.waveform = 0;
    s.attackSeconds = 0.001f;
    s.decaySeconds = 0.001f;
    s.sustainLevel = 1.0f;
    s.releaseSeconds = 0.001f;
    s.masterVolume = 1.0f;
}

/** What the synth produced, block by block, the way the FX engine pulls it: a block is rendered
    only while the sounding flag is set. */
struct SynthRecording
{
    std::vector<float> left, right;
    std::vector<bool> soundingAfterBlock;
    int blockSize = 0;

    double frequencyBetween (double fromSeconds, double toSeconds) const
    {
        return zeroCrossingFrequency (left.data(), index (fromSeconds), index (toSeconds));
    }

    float rmsBetween (double fromSeconds, double toSeconds) const
    {
        double sum = 0.0;
        const int a = index (fromSeconds), b = index (toSeconds);
        for (int i = a; i < b; ++i)
            sum += (double) left[(size_t) i] * left[(size_t) i];
        return (float) std::sqrt (sum / juce::jmax (1, b - a));
    }

    bool soundingAt (double seconds) const
    {
        return soundingAfterBlock[(size_t) juce::jmin ((int) soundingAfterBlock.size() - 1, index (seconds) / blockSize)];
    }

    int index (double seconds) const
    {
        return juce::jlimit (0, (int) left.size(), (int) std::lround (seconds * 44100.0));
    }
};

inline SynthRecording recordSynth (SynthEngine& engine, const SynthSettings& settings, double seconds, int blockSize = 441)
{
    SynthRecording r;
    r.blockSize = blockSize;
    juce::AudioBuffer<float> block (2, blockSize);
    const int blocks = (int) std::ceil (seconds * 44100.0 / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        block.clear();
        if (engine.active.load())
            renderSynthBlock (engine, settings, block, blockSize);
        r.left.insert (r.left.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        r.right.insert (r.right.end(), block.getReadPointer (1), block.getReadPointer (1) + blockSize);
        r.soundingAfterBlock.push_back (engine.active.load());
    }
    return r;
}

} // namespace tezmo::test
