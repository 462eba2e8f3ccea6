/*
 * Applies six optional stereo effects sample by sample to channels 0 and 1, plus a separate
 * head-related panner. ExperimentalState keeps each stage's filter, envelope and phase memories
 * between blocks. process runs the enabled stages in a fixed order, each reading what the one
 * before wrote, then resets any memory that became non-finite. RezaVedurState mixes both channels
 * to mono, then places the result with smoothed azimuth and width: it uses equal-power gains,
 * delays the far ear through an interpolated ring buffer, and runs that ear through a one-pole
 * filter.
 */
#include "Audio/Effects/ExperimentalEffects.h"

#include "Audio/DspConstants.h"

#include <algorithm>
#include <cmath>

namespace tezmo::fx
{
namespace
{
    // Amounts and depths are used within [0, 1]; a NaN counts as 0 so it cannot spread.
    float unitAmount (float v) noexcept
    {
        // Comparisons with NaN are false, so NaN gives 0; 1.5 gives 1 and -0.2 gives 0.
        return v > 0.0f ? std::min (v, 1.0f) : 0.0f;
    }

    void keepFinite (float& v, float fallback = 0.0f) noexcept
    {
        if (! std::isfinite (v))
            v = fallback;
    }

    // A phase in radians one step on, wrapped once past a full turn.
    float stepPhase (float phase, float increment) noexcept
    {
        // Subtracts at most one turn, so the phase stays within range only while the increment is
        // no more than twoPi.
        phase += increment;
        if (phase > twoPi)
            phase -= twoPi;
        return phase;
    }
}

void ExperimentalState::process (juce::AudioBuffer<float>& buffer, int n,
                                 bool deEsserOn, float deEsserAmount,
                                 bool autoLevelOn, float autoLevelAmount,
                                 bool underwaterOn, float underwaterAmount,
                                 bool presenceOn, float presenceAmount,
                                 bool radioSweepOn, float radioSweepRate, float radioSweepAmount,
                                 bool pumpOn, float pumpRate, float pumpDepth)
{
    // Nothing is touched in this case, not even the check for non-finite memories.
    if (! (deEsserOn || autoLevelOn || underwaterOn || presenceOn || radioSweepOn || pumpOn) || n <= 0)
        return;

    if (deEsserOn)    deEss (buffer, n, deEsserAmount);
    if (autoLevelOn)  autoLevel (buffer, n, autoLevelAmount);
    if (underwaterOn) underwater (buffer, n, underwaterAmount);
    if (presenceOn)   presence (buffer, n, presenceAmount);
    if (radioSweepOn) radioSweep (buffer, n, radioSweepRate, radioSweepAmount);
    if (pumpOn)       pump (buffer, n, pumpRate, pumpDepth);

    // One bad block (a NaN from a source) must not leave a stage silent for good.
    clearNonFiniteMemories();
}

void ExperimentalState::deEss (juce::AudioBuffer<float>& buffer, int n, float amount)
{
    // With amount 1, a is 0.7 and the threshold is 0.045. A high part of 0.09 gets gain 0.5; one
    // of 0.6 would get 0.075, which is raised to the 0.15 floor. Amount 0 leaves the threshold at
    // 0.15.
    const float a = unitAmount (amount) * 0.7f;
    const float threshold = (1.0f - a) * 0.15f;

    for (int c = 0; c < 2; ++c)
    {
        auto* x = buffer.getWritePointer (c);
        float low = deEssLow[c];
        for (int i = 0; i < n; ++i)
        {
            // A one-pole low-pass splits the sample; only the part above it is reduced.
            low += (x[i] - low) * 0.15f;
            const float high = x[i] - low;
            const float level = std::abs (high);
            const float gain = level > threshold ? std::max (threshold / level, 0.15f) : 1.0f;
            x[i] = gain * high + low;
        }
        deEssLow[c] = low;
    }
}

void ExperimentalState::autoLevel (juce::AudioBuffer<float>& buffer, int n, float amount)
{
    const float a = unitAmount (amount);
    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        autoLevelEnvelope += (std::max (std::abs (l[i]), std::abs (r[i])) - autoLevelEnvelope) * 0.001f;
        // The gain aims the peak envelope at 0.2, within 0.3 to 3: an envelope of 0.05 gives 4,
        // limited to 3, and 0.4 gives 0.5. Near silence aims at 1, so a quiet gap is not boosted.
        const float target = autoLevelEnvelope > 0.0001f ? juce::jlimit (0.3f, 3.0f, 0.2f / autoLevelEnvelope) : 1.0f;
        autoLevelGain += (target - autoLevelGain) * 0.0005f;
        // The amount blends between unity and the slow gain. Both channels get the same gain, so
        // the balance between them is kept.
        const float g = (autoLevelGain - 1.0f) * a + 1.0f;
        l[i] *= g;
        r[i] *= g;
    }
}

void ExperimentalState::underwater (juce::AudioBuffer<float>& buffer, int n, float amount)
{
    const float a = unitAmount (amount);
    auto* x0 = buffer.getWritePointer (0);
    auto* x1 = buffer.getWritePointer (1);
    float* channels[2] = { x0, x1 };

    for (int i = 0; i < n; ++i)
    {
        underwaterPhase = stepPhase (underwaterPhase, 0.000035618967f);   // a 0.25 Hz LFO
        // The low-pass coefficient swings between 0.05 and 0.15 with the LFO.
        const float k = (std::sin (underwaterPhase) * 0.5f + 0.5f) * 0.1f + 0.05f;
        for (int c = 0; c < 2; ++c)
        {
            float& x = channels[c][i];
            underwaterLow[c] += (x - underwaterLow[c]) * k;
            x = underwaterLow[c] * a + (1.0f - a) * x;
        }
    }
}

void ExperimentalState::presence (juce::AudioBuffer<float>& buffer, int n, float amount)
{
    const float a = unitAmount (amount);
    float* channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };

    for (int i = 0; i < n; ++i)
    {
        presenceEnvelope += (std::max (std::abs (channels[0][i]), std::abs (channels[1][i])) - presenceEnvelope) * 0.002f;
        // Quiet input gets up to 1.6 times the lift; from a level of a third on, none extra.
        const float boost = (1.0f - juce::jlimit (0.0f, 1.0f, 3.0f * presenceEnvelope)) * 0.6f + 1.0f;
        for (int c = 0; c < 2; ++c)
        {
            float& x = channels[c][i];
            presenceLow[c] += (x - presenceLow[c]) * 0.25f;
            // Adds the part above a one-pole low-pass, scaled by amount and boost.
            x = x + (x - presenceLow[c]) * a * boost * 0.8f;
        }
    }
}

void ExperimentalState::radioSweep (juce::AudioBuffer<float>& buffer, int n, float rate, float amount)
{
    const float a = unitAmount (amount);
    // Rates below 0.01 Hz, and NaN, run at 0.01 Hz.
    const float increment = phaseIncrement (std::max (0.01f, rate));
    float* channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };

    for (int i = 0; i < n; ++i)
    {
        radioPhase = stepPhase (radioPhase, increment);
        const float k = (std::sin (radioPhase) * 0.5f + 0.5f) * 0.12f + 0.02f;
        for (int c = 0; c < 2; ++c)
        {
            float& x = channels[c][i];
            radioLowA[c] += (x - radioLowA[c]) * k;
            // The difference of two cascaded one-poles passes a band whose position follows k,
            // which sweeps between 0.02 and 0.14.
            radioLowB[c] += k * 0.4f * (radioLowA[c] - radioLowB[c]);
            const float y = std::tanh ((radioLowA[c] - radioLowB[c]) * 3.0f);
            x = y * 0.7f * a + (1.0f - a) * x;
        }
    }
}

void ExperimentalState::pump (juce::AudioBuffer<float>& buffer, int n, float rate, float depth)
{
    const float d = unitAmount (depth);
    // The phase counts whole cycles from 0 to 1, not radians; rates below 0.05 Hz, and NaN, run at
    // 0.05 Hz.
    const float increment = std::max (0.05f, rate) / (float) engineSampleRate;
    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        pumpPhase += increment;
        if (pumpPhase > 1.0f)
            pumpPhase -= 1.0f;
        // Each cycle starts at gain 1 − depth and recovers: with depth 1, gain is 0 at the start
        // and about 0.98 halfway through.
        const float g = 1.0f - std::exp (-8.0f * pumpPhase) * d;
        l[i] *= g;
        r[i] *= g;
    }
}

void ExperimentalState::clearNonFiniteMemories()
{
    for (float* v : { &deEssLow[0], &deEssLow[1], &autoLevelEnvelope, &underwaterLow[0], &underwaterLow[1],
                      &underwaterPhase, &presenceLow[0], &presenceLow[1], &presenceEnvelope,
                      &radioLowA[0], &radioLowA[1], &radioLowB[0], &radioLowB[1], &radioPhase })
        keepFinite (*v);
    // The gain falls back to unity rather than 0, so auto level does not mute.
    keepFinite (autoLevelGain, 1.0f);
    // A huge rate can push the phase far past one turn; it only has to be back in range.
    if (! std::isfinite (pumpPhase) || pumpPhase < 0.0f || pumpPhase > 1.0f)
        pumpPhase = 0.0f;
}

//==============================================================================
RezaVedurState::RezaVedurState()
    : ring (2, ringLength),
      smoothing ((float) (1.0 - std::exp (-200.0 / engineSampleRate)))
{
    ring.clear();
}

void RezaVedurState::process (juce::AudioBuffer<float>& buffer, float azimuthDegrees, float widthTarget, int n)
{
    // With a zero target the stage keeps running until the smoothed width has faded, so switching
    // it off does not jump.
    if (! (widthTarget > 0.0f) && width <= 0.0001f)
        return;

    // NaN targets act as the centre and no width.
    const float targetAzimuth = std::isnan (azimuthDegrees) ? 0.0f : juce::jlimit (-180.0f, 180.0f, azimuthDegrees);
    const float targetWidth = widthTarget > 0.0f ? std::min (widthTarget, 1.0f) : 0.0f;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto* ringL = ring.getWritePointer (0);
    auto* ringR = ring.getWritePointer (1);

    // Interpolates linearly and wraps negative positions: -2.25 gives i0 = ringLength − 3, i1 =
    // ringLength − 2 and frac 0.75.
    auto readRing = [] (const float* r, float position)
    {
        const float floorPos = std::floor (position);
        int i0 = (int) floorPos % ringLength;
        if (i0 < 0)
            i0 += ringLength;
        const int i1 = (i0 + 1) % ringLength;
        const float frac = position - floorPos;
        return frac * r[i1] + (1.0f - frac) * r[i0];
    };

    for (int i = 0; i < n; ++i)
    {
        const int w = writeIndex;
        // Each target is approached by a fixed fraction per sample, so changes glide over many
        // samples.
        azimuth += (targetAzimuth - azimuth) * smoothing;
        width += (targetWidth - width) * smoothing;

        const float p = std::sin (azimuth * juce::MathConstants<float>::pi / 180.0f) * width;
        // p = sin(azimuth) × width. At 90° and full width, p = 1 gives gL = 0 and gR = 1; at the
        // centre both are about 0.707, so gL² + gR² stays 1.
        const float gL = std::sqrt (juce::jlimit (0.0f, 1.0f, 0.5f - p / 2.0f));
        const float gR = std::sqrt (juce::jlimit (0.0f, 1.0f, 0.5f + p / 2.0f));

        const float mono = (left[i] + right[i]) * 0.5f;
        const int slot = w % ringLength;
        ringL[slot] = mono;
        ringR[slot] = mono;

        // The ear away from the source hears the voice later. Read positions are taken from the
        // ring slot rather than the running index: the same samples, without losing float
        // precision as the index grows over a long block.
        float outL = readRing (ringL, (float) slot - std::max (p, 0.0f) * maxInterauralDelay) * gL;
        float outR = readRing (ringR, (float) slot - std::max (-p, 0.0f) * maxInterauralDelay) * gR;

        // The far ear's one-pole gets darker as the source moves aside: p = 1 gives a coefficient
        // of 0.15.
        const float s = std::max (0.05f, 1.0f - std::abs (p) * 0.85f);
        if (p > 0.0f)
        {
            shadowLeft += (outL - shadowLeft) * s;
            outL = shadowLeft;
        }
        else if (p < 0.0f)
        {
            shadowRight += (outR - shadowRight) * s;
            outR = shadowRight;
        }
        else
        {
            // At the exact centre both memories follow the output, so moving to either side starts
            // from the current value.
            shadowLeft = outL;
            shadowRight = outR;
        }

        left[i] = outL;
        right[i] = outR;
        writeIndex = w + 1;
    }
    // Within a block the index may pass ringLength; slot uses it modulo, and it is reduced once
    // here.
    writeIndex %= ringLength;

    // A non-finite voice leaves the shadow memories non-finite for good, and the ring would hand
    // the next block the same values again: start both afresh.
    if (! (std::isfinite (shadowLeft) && std::isfinite (shadowRight)))
    {
        shadowLeft = shadowRight = 0.0f;
        ring.clear();
    }
}

} // namespace tezmo::fx
