#pragma once

#include <JuceHeader.h>

namespace tezmo::fx
{

/** The six light "Experimental Voice FX" stages, run in a fixed order on the work buffer:
    de-esser, auto-level, underwater, presence boost, radio sweep and pump. A stage that is off
    keeps its memories and resumes from them; with all six off nothing is touched. */
struct ExperimentalState
{
    void process (juce::AudioBuffer<float>& buffer, int numSamples,
                  bool deEsserOn, float deEsserAmount,
                  bool autoLevelOn, float autoLevelAmount,
                  bool underwaterOn, float underwaterAmount,
                  bool presenceOn, float presenceAmount,
                  bool radioSweepOn, float radioSweepRate, float radioSweepAmount,
                  bool pumpOn, float pumpRate, float pumpDepth);

    void deEss (juce::AudioBuffer<float>& buffer, int numSamples, float amount);
    void autoLevel (juce::AudioBuffer<float>& buffer, int numSamples, float amount);

    float deEssLow[2] { 0.0f, 0.0f };
    float autoLevelEnvelope = 0.0f;
    float autoLevelGain = 1.0f;
    float underwaterLow[2] { 0.0f, 0.0f };
    float underwaterPhase = 0.0f;
    float presenceLow[2] { 0.0f, 0.0f };
    float presenceEnvelope = 0.0f;
    float radioLowA[2] { 0.0f, 0.0f };
    float radioLowB[2] { 0.0f, 0.0f };
    float radioPhase = 0.0f;
    float pumpPhase = 0.0f;

private:
    void underwater (juce::AudioBuffer<float>&, int numSamples, float amount);
    void presence (juce::AudioBuffer<float>&, int numSamples, float amount);
    void radioSweep (juce::AudioBuffer<float>&, int numSamples, float rate, float amount);
    void pump (juce::AudioBuffer<float>&, int numSamples, float rate, float depth);
    void clearNonFiniteMemories();
};

/** RezaVedur: folds the voice to mono and places it at an angle around the head with a
    constant-power level difference, an interaural delay of up to 0.7 ms and a head shadow on
    the far ear. Angle and width glide (5 ms) towards their targets. */
struct RezaVedurState
{
    static constexpr int ringLength = 128;
    static constexpr float maxInterauralDelay = 30.87f;   // 0.7 ms at 44100 Hz

    RezaVedurState();

    void process (juce::AudioBuffer<float>& buffer, float azimuthDegrees, float widthTarget, int numSamples);

    juce::AudioBuffer<float> ring;
    int writeIndex = 0;
    float azimuth = 0.0f;
    float width = 0.0f;
    float shadowLeft = 0.0f, shadowRight = 0.0f;
    const float smoothing;
};

} // namespace tezmo::fx
