#pragma once

#include <JuceHeader.h>

namespace tezmo::fx
{

struct DelayState
{
    void process (juce::AudioBuffer<float>& buffer, float leftTime, float rightTime, float feedback, float mix, int numSamples);
};

struct ReverbState
{
    void prepare();
    void process (juce::AudioBuffer<float>& buffer, float mix, float decay, int numSamples);
};

} // namespace tezmo::fx
