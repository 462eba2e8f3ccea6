#pragma once

#include <JuceHeader.h>

namespace tezmo
{

/** Multiplies the first numSamples of every channel by 10^(gainDb/20); exactly 0 dB is a no-op. */
void applyGainDecibels (juce::AudioBuffer<float>& buffer, float gainDb, int numSamples);

/** Constant-power placement between channel 0 and 1; pan 0 (or a mono buffer) is a no-op. */
void applyConstantPowerPan (juce::AudioBuffer<float>& buffer, float pan, int numSamples);

/** The fixed 300 Hz / 3000 Hz band split of the three-band EQ. */
struct EqState
{
    juce::dsp::IIR::Filter<float> lowPass[2];
    juce::dsp::IIR::Filter<float> highPass[2];

    void prepare();

    /** Runs the band mix over channels 0 and 1 when any gain differs from 0 dB. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, float loDb, float midDb, float hiDb);
};

} // namespace tezmo
