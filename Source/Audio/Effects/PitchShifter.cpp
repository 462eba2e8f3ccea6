#include "Audio/Effects/PitchShifter.h"

namespace tezmo::fx
{

PitchShiftState::PitchShiftState() = default;

void PitchShiftState::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, float, int numSamples)
{
    for (int c = 0; c < 2; ++c)
        output.copyFrom (c, 0, input, c, 0, numSamples);
}

} // namespace tezmo::fx
