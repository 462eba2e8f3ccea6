#include "Audio/FxEngine.h"
#include "Audio/Effects/RingPosition.h"

#include <cmath>

namespace tezmo
{

namespace
{
    constexpr float pi = 3.1415927f;
    constexpr float quarterPi = 0.7853982f;
    constexpr float rate = (float) FxEngine::sampleRate;

    // One-pole corners of the telephone band: 300 Hz below, 3400 Hz above.
    const float telephoneLowCoeff = std::exp (-twoPi * 300.0f / rate);
    const float telephoneBandCoeff = std::exp (-twoPi * 3400.0f / rate);

    int stereoChannels (const juce::AudioBuffer<float>& buffer) { return juce::jmin (2, buffer.getNumChannels()); }

    /** Decibels for a linear factor: at least -100 dB, and -100 dB for a factor of 0 or below. */
    float factorToDecibels (float factor)
    {
        return factor > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (factor)) : -100.0f;
    }

    /** A limiter ceiling never at or below zero: a negative ceiling would flip the voice's polarity
        and a zero one would divide by zero. Written so that NaN falls to the floor as well. */
    float limiterCeiling (float ceiling)
    {
        return ceiling >= 0.001f ? ceiling : 0.001f;
    }
}

void FxEngine::processNoiseGate (Buffer& buffer, int n, float threshold)
{
    const float divisor = juce::jmax (threshold, 1.0e-9f);
    for (int c = 0; c < stereoChannels (buffer); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
        {
            const float mag = std::abs (x[i]);
            if (mag < threshold)
                x[i] = x[i] * mag / divisor;
        }
    }
}

void FxEngine::processCompressor (Buffer& buffer, int n, float threshold, float ratio, float attack, float release)
{
    const float ka = std::exp (-1.0f / (juce::jmax (attack, 0.0001f) * rate));
    const float kr = std::exp (-1.0f / (juce::jmax (release, 0.0001f) * rate));
    const float thresholdDivisor = juce::jmax (threshold, 0.000001f);
    const int channels = buffer.getNumChannels();
    auto* const* x = buffer.getArrayOfWritePointers();

    for (int i = 0; i < n; ++i)
    {
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
            peak = juce::jmax (peak, std::abs (x[c][i]));

        const float k = peak > compEnvelope ? ka : kr;
        compEnvelope += (peak - compEnvelope) * (1.0f - k);

        if (compEnvelope > threshold)
        {
            const float over = juce::jmax (compEnvelope - threshold, 0.0f) / thresholdDivisor;
            const float gain = 1.0f / ((ratio - 1.0f) * over + 1.0f);
            for (int c = 0; c < channels; ++c)
                x[c][i] *= gain;
        }
    }
    fx::clearIfNonFinite (compEnvelope);
}

void FxEngine::processDistortion (Buffer& buffer, int n, float amount)
{
    const float k = 10.0f * amount + 1.0f;
    const float makeUp = (1.0f + 0.5f * amount) / k;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            x[i] = makeUp * std::tanh (k * x[i]);
    }
}

void FxEngine::processBitcrush (Buffer& buffer, int n, float bits)
{
    // Saturated as a float first: a huge or infinite depth must not overflow the integer. Past 64
    // bits the steps are far finer than a float sample can resolve, so the cap changes nothing.
    const float limited = bits >= 64.0f ? 64.0f : (bits >= 1.0f ? bits : 1.0f);
    const int depth = (int) limited;
    const float levels = std::pow (2.0f, (float) depth);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            x[i] = std::round (x[i] * levels) / levels;   // rounded as a float: no integer to overflow
    }
}

void FxEngine::processTremolo (Buffer& buffer, int n, float rateHz, float depth)
{
    // The sine's argument grows with the running frame count; in single precision it would step
    // audibly after about an hour, so it is formed and evaluated in double precision.
    const double radiansPerFrame = twoPiDouble * (double) rateHz / sampleRate;
    const int channels = buffer.getNumChannels();
    auto* const* x = buffer.getArrayOfWritePointers();

    for (int i = 0; i < n; ++i)
    {
        const double lfo = std::sin (radiansPerFrame * (double) (tremoloSampleCount + i));
        const float gain = (float) (1.0 - 0.5 * (double) depth * (1.0 + lfo));
        for (int c = 0; c < channels; ++c)
            x[c][i] *= gain;
    }
    tremoloSampleCount += n;
}

void FxEngine::processRingMod (Buffer& buffer, int n, float freq, float mix)
{
    const float w = phaseIncrement (freq);
    for (int c = 0; c < stereoChannels (buffer); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            x[i] = (1.0f - mix) * x[i] + mix * x[i] * std::sin ((float) i * w + ringModPhase);
    }
    ringModPhase = advancePhase (ringModPhase, w, n);
}

void FxEngine::processMicroFreeze (Buffer& buffer, int n, bool enabled, float holdMs, float density, float mix)
{
    if (! enabled || ! (mix > 0.0f))
    {
        microFreezeCountdown = 0;
        return;
    }

    // The window length is saturated as a float before it becomes an integer, so any hold time
    // (huge, infinite or not a number) gives a valid window of at least two frames.
    constexpr double longestWindow = 1.0e9;
    const double frames = millisecondsToSamples (holdMs);
    const int hold = frames >= 2.0 ? (int) juce::jmin (frames, longestWindow) : 2;
    const float chance = juce::jlimit (0.0f, 1.0f, density);

    if (buffer.getNumChannels() < 2)
        return;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        if (microFreezeCountdown <= 0)
        {
            const float draw = microFreezeRandom.nextFloat();
            microFreezeCountdown = hold;
            microFreezeActive = chance > draw;
            if (microFreezeActive)
            {
                // A non-finite sample is not held for a whole window.
                microFreezeHeldLeft = std::isfinite (left[i]) ? left[i] : 0.0f;
                microFreezeHeldRight = std::isfinite (right[i]) ? right[i] : 0.0f;
            }
        }

        if (microFreezeActive)
        {
            left[i] = (1.0f - mix) * left[i] + mix * microFreezeHeldLeft;
            right[i] = (1.0f - mix) * right[i] + mix * microFreezeHeldRight;
        }
        --microFreezeCountdown;
    }
}

void FxEngine::processPhaser (Buffer& buffer, int n, float rateHz, float depth, float mix)
{
    if (buffer.getNumChannels() < 2)
        return;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const float radiansPerFrame = phaseIncrement (rateHz);

    const auto allpass = [mix] (float x, float a, float& memory)
    {
        const float y = a * x + memory;
        memory = x - a * y;
        return (1.0f - mix) * x + mix * y;
    };

    for (int i = 0; i < n; ++i)
    {
        const float lfo = std::sin ((float) i * radiansPerFrame + phaserPhase);
        const float breakHz = (lfo + 1.0f) * 0.5f * depth * 4000.0f + 200.0f;
        const float t = std::tan (breakHz * pi / rate);
        const float a = (t - 1.0f) / (t + 1.0f);

        left[i] = allpass (left[i], a, phaserAllpassLeft);
        right[i] = allpass (right[i], a, phaserAllpassRight);
    }
    fx::clearIfNonFinite (phaserAllpassLeft);
    fx::clearIfNonFinite (phaserAllpassRight);
    phaserPhase = advancePhase (phaserPhase, radiansPerFrame, n);
}

void FxEngine::processTelephone (Buffer& buffer, int n, float mix)
{
    const auto band = [mix] (float x, float& low, float& bandMemory)
    {
        low = telephoneLowCoeff * low + (1.0f - telephoneLowCoeff) * x;
        bandMemory = telephoneBandCoeff * bandMemory + (1.0f - telephoneBandCoeff) * (x - low);
        return (1.0f - mix) * x + mix * 1.6f * std::tanh (2.5f * bandMemory);
    };

    if (buffer.getNumChannels() < 2)
        return;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        left[i] = band (left[i], telephoneLowLeft, telephoneBandLeft);
        right[i] = band (right[i], telephoneLowRight, telephoneBandRight);
    }
    for (float* state : { &telephoneLowLeft, &telephoneLowRight, &telephoneBandLeft, &telephoneBandRight })
        fx::clearIfNonFinite (*state);
}

void FxEngine::processLoudMicPre (Buffer& buffer, int n, float threshold, float headroom, float preGain, float postGain)
{
    applyGainDecibels (buffer, factorToDecibels (preGain), n);

    const float ceiling = limiterCeiling (threshold + headroom);
    for (int c = 0; c < stereoChannels (buffer); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            x[i] = ceiling * std::tanh (0.8f * x[i] / ceiling);
    }

    applyGainDecibels (buffer, factorToDecibels (postGain), n);
}

void FxEngine::processAutoPan (Buffer& buffer, int n, float rateHz, float depth)
{
    if (buffer.getNumChannels() < 2)
        return;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const float radiansPerFrame = phaseIncrement (rateHz);

    for (int i = 0; i < n; ++i)
    {
        const float lfo = std::sin ((float) i * radiansPerFrame + autoPanPhase);
        const float angle = (lfo * depth + 1.0f) * quarterPi;
        left[i] *= std::cos (angle);
        right[i] *= std::sin (angle);
    }
    autoPanPhase = advancePhase (autoPanPhase, radiansPerFrame, n);
}

void FxEngine::processLoudMicPost (Buffer& buffer, int n, float threshold, float headroom)
{
    // The rack allows a headroom above the threshold; the ceiling then stays at its small floor
    // rather than turning negative and inverting the voice.
    const float ceiling = limiterCeiling (threshold - headroom);
    for (int c = 0; c < stereoChannels (buffer); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            x[i] = ceiling * std::tanh (x[i] / ceiling);
    }
}

} // namespace tezmo
