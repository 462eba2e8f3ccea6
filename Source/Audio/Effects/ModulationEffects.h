#pragma once

#include <JuceHeader.h>

namespace tezmo::fx
{

struct ChorusState
{
    void process (juce::AudioBuffer<float>& buffer, float rate, float depth, float mix, int numSamples);
};

struct FlangerState
{
    void process (juce::AudioBuffer<float>& buffer, float rate, float depth, float feedback, float mix, int numSamples);
};

struct VibratoState
{
    void process (juce::AudioBuffer<float>& buffer, float rate, float depth, int numSamples);
};

struct AutoWahState
{
    void process (juce::AudioBuffer<float>& buffer, float sensitivity, float rate, float depth, float mix, int numSamples);
};

struct DoublerState
{
    void process (juce::AudioBuffer<float>& buffer, float detuneCents, float delayMs, float mix, int numSamples);
};

} // namespace tezmo::fx
