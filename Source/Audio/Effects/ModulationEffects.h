#pragma once

#include <JuceHeader.h>

namespace tezmo::fx
{

/** A two-channel delay ring with its write index and sine-LFO phase: the shared shape of the
    chorus, flanger, vibrato and doubler. The ring is allocated once, silent. */
struct ModulatedDelayLine
{
    explicit ModulatedDelayLine (int lengthInFrames);

    juce::AudioBuffer<float> ring;
    int length;
    int writeIndex = 0;   // runs on inside a block, reduced modulo the length at its end
};

/** Sweeping 10..30 ms delay, both channels on one LFO. */
struct ChorusState : ModulatedDelayLine
{
    static constexpr int ringFrames = 1764;
    ChorusState() : ModulatedDelayLine (ringFrames) {}

    void process (juce::AudioBuffer<float>& buffer, float rate, float depth, float mix, int numSamples);

    float phase = 0.0f;
};

/** Short sweeping delay with feedback through the ring. */
struct FlangerState : ModulatedDelayLine
{
    static constexpr int ringFrames = 441;
    FlangerState() : ModulatedDelayLine (ringFrames) {}

    void process (juce::AudioBuffer<float>& buffer, float rate, float depth, float feedback, float mix, int numSamples);

    float phase = 0.0f;
};

/** Fully wet interpolated delay swinging 5 +- 4 * depth ms. */
struct VibratoState : ModulatedDelayLine
{
    static constexpr int ringFrames = 2205;
    VibratoState() : ModulatedDelayLine (ringFrames) {}

    void process (juce::AudioBuffer<float>& buffer, float rate, float depth, int numSamples);

    float phase = 0.0f;
};

/** Envelope- and LFO-swept two-pole resonator. */
struct AutoWahState
{
    void process (juce::AudioBuffer<float>& buffer, float sensitivity, float rate, float depth, float mix, int numSamples);

    float envelope = 0.0f;
    float phase = 0.0f;
    float y1[2] = { 0.0f, 0.0f };
    float y2[2] = { 0.0f, 0.0f };
};

/** Two detuned taps 6 ms apart, one per channel, each on its own slow LFO. */
struct DoublerState : ModulatedDelayLine
{
    static constexpr int ringFrames = 3528;
    DoublerState() : ModulatedDelayLine (ringFrames) {}

    void process (juce::AudioBuffer<float>& buffer, float detuneCents, float delayMs, float mix, int numSamples);

    float phaseLeft = 0.0f;
    float phaseRight = 3.1415927f;
    float driftLeft = 0.0f, driftRight = 0.0f;   // samples; keep their sign and wrap at the ring length
};

} // namespace tezmo::fx
