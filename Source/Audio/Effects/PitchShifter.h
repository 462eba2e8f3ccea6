#pragma once

#include <JuceHeader.h>

namespace tezmo::fx
{

/** Two-grain pitch shifter over a one-second ring. */
struct PitchShiftState
{
    PitchShiftState();

    /** Reads both channels of `input`, writes both channels of `output` for numSamples. */
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, float semitones, int numSamples);
};

} // namespace tezmo::fx
