#pragma once

#include <JuceHeader.h>
#include <array>

namespace tezmo::fx
{

/** Two-grain pitch shifter over a one-second ring: two Hann-windowed read heads, half a grain
    apart, each restarting 660 samples behind the write position and reading at the pitch ratio.
    At 0 semitones the output is the input delayed by 661 samples. */
struct PitchShiftState
{
    static constexpr int ringLength = 44100;
    static constexpr int grainLength = 660;
    static constexpr int halfGrain = grainLength / 2;
    static constexpr float maxSemitones = 24.0f;

    struct Grain
    {
        double readPosition = 0.0;
        int phase = 0;   // progress through the grain's window, 0 .. grainLength - 1
    };

    /** Allocates the ring here, so the audio thread never does. */
    PitchShiftState();

    /** Reads both channels of `input`, writes both channels of `output` for numSamples; the two
        buffers are different. NaN semitones count as 0; beyond +-24 counts as +-24. */
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, float semitones, int numSamples);

    std::array<Grain, 2> grains;
    juce::AudioBuffer<float> ring;
    int writeIndex = 0;
};

} // namespace tezmo::fx
