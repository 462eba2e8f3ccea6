#include "Audio/Effects/ModulationEffects.h"
#include "Audio/Effects/RingPosition.h"
#include "Audio/DspConstants.h"

#include <cmath>

namespace tezmo::fx
{

namespace
{
    constexpr float sampleRate = (float) engineSampleRate;

    /** A whole-sample delay that has been limited in floating point before becoming an int. */
    int delayInSamples (float delay, int maxDelay) noexcept
    {
        return (int) clampForIndex (std::trunc (delay), 1.0f, (float) maxDelay);
    }

    /** Steps a delay line's write index through one block, calling
        perSample (i, angle, w, writeSlot) with angle = i * step (the LFO's progress since the block
        start), w the running write index and writeSlot its place in the ring; afterwards the
        index kept between blocks is reduced into the ring. */
    template <typename PerSample>
    void runBlock (ModulatedDelayLine& line, int numSamples, float step, PerSample&& perSample)
    {
        const int firstSlot = line.writeIndex % line.length;
        for (int i = 0; i < numSamples; ++i)
        {
            const int w = line.writeIndex;
            perSample (i, (float) i * step, w, w % line.length);
            ++line.writeIndex;
        }
        line.writeIndex %= line.length;
        clearRingIfNonFinite (line.ring, firstSlot, numSamples);
    }

    /** Chorus and flanger: a whole-sample tap whose delay sweeps with the LFO up to `sweep`
        samples, at least 1 and at most the ring allows; channelOp (x, ring channel, readSlot,
        writeSlot) does the effect's own read, write and blend on each channel. */
    template <typename ChannelOp>
    void runSweptTap (ModulatedDelayLine& line, float& phase, float rate, float sweep,
                      juce::AudioBuffer<float>& buffer, int numSamples, ChannelOp&& channelOp)
    {
        const float step = phaseIncrement (rate);
        runBlock (line, numSamples, step, [&] (int i, float angle, int w, int writeSlot)
        {
            const float lfo = std::sin (angle + phase);
            const int d = delayInSamples ((lfo + 1.0f) * 0.5f * sweep, line.length - 1);
            const int readSlot = wrapIndex (w - d, line.length);
            for (int c = 0; c < 2; ++c)
                channelOp (buffer.getWritePointer (c)[i], line.ring.getWritePointer (c), readSlot, writeSlot);
        });
        phase = advancePhase (phase, step, numSamples);
    }

    /** Linear interpolation of one ring channel at a fractional position. */
    float readInterpolated (const float* ring, const RingTap& tap) noexcept
    {
        const float frac = (float) tap.frac;
        return (1.0f - frac) * ring[tap.i0] + frac * ring[tap.i1];
    }
}

ModulatedDelayLine::ModulatedDelayLine (int lengthInFrames)
    : ring (2, lengthInFrames), length (lengthInFrames)
{
    ring.clear();
}

void ChorusState::process (juce::AudioBuffer<float>& buffer, float rate, float depth, float mix, int numSamples)
{
    if (! (mix > 0.0f) || numSamples <= 0)
        return;

    const float sweep = (depth * 0.02f + 0.01f) * sampleRate;   // 10 ms at depth 0, 30 ms at depth 1
    runSweptTap (*this, phase, rate, sweep, buffer, numSamples, [mix] (float& x, float* r, int readSlot, int writeSlot)
    {
        r[writeSlot] = x;
        x = mix * r[readSlot] + (1.0f - mix) * x;
    });
}

void FlangerState::process (juce::AudioBuffer<float>& buffer, float rate, float depth, float feedback, float mix, int numSamples)
{
    if (! (mix > 0.0f) || numSamples <= 0)
        return;

    const float sweep = (depth * 0.006f + 0.001f) * sampleRate;
    runSweptTap (*this, phase, rate, sweep, buffer, numSamples, [feedback, mix] (float& x, float* r, int readSlot, int writeSlot)
    {
        const float y = r[readSlot];   // read before the write: the feedback path
        r[writeSlot] = y * feedback + x;
        x = (1.0f - mix) * x + mix * y;
    });
}

void VibratoState::process (juce::AudioBuffer<float>& buffer, float rate, float depth, int numSamples)
{
    if (! (depth > 0.0f) || numSamples <= 0)
        return;

    const float step = phaseIncrement (rate);

    runBlock (*this, numSamples, step, [&] (int i, float angle, int w, int writeSlot)
    {
        const float lfo = std::sin (angle + phase);
        const float delay = (float) millisecondsToSamples (lfo * depth * 4.0f + 5.0f);
        const auto tap = ringTap ((double) w - (double) delay, length);
        for (int c = 0; c < 2; ++c)
        {
            float& x = buffer.getWritePointer (c)[i];
            float* r = ring.getWritePointer (c);
            r[writeSlot] = x;
            x = readInterpolated (r, tap);
        }
    });
    phase = advancePhase (phase, step, numSamples);
}

void AutoWahState::process (juce::AudioBuffer<float>& buffer, float sensitivity, float rate, float depth, float mix, int numSamples)
{
    if (! (mix > 0.0f) || numSamples <= 0)
        return;

    const float step = phaseIncrement (rate);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        envelope += (juce::jmax (std::abs (left[i]), std::abs (right[i])) - envelope) * 0.05f;

        const float lfo = (std::sin (phase) + 1.0f) * 0.5f;
        phase += step;
        // Wrap both ways, so a negative rate keeps the phase within one turn too.
        if (phase > twoPi)
            phase = std::fmod (phase, twoPi);
        else if (phase < 0.0f)
            phase = std::fmod (phase, twoPi) + twoPi;

        const float fc = juce::jlimit (100.0f, 6000.0f, envelope * sensitivity * 2500.0f + 400.0f + lfo * depth * 1500.0f);
        const float omega = fc * twoPi / sampleRate;
        const float alpha = 0.7f * std::sin (omega);
        const float k = std::cos (omega);

        float* channels[2] = { left, right };
        for (int c = 0; c < 2; ++c)
        {
            float& x = channels[c][i];
            const float y = (alpha * x + 2.0f * k * y1[c] - (1.0f - alpha) * y2[c]) / (1.0f + alpha);
            y2[c] = y1[c];
            y1[c] = y;
            x = (1.0f - mix) * x + mix * y;
        }
    }

    clearIfNonFinite (envelope);
    for (int c = 0; c < 2; ++c)
    {
        if (! (std::isfinite (y1[c]) && std::isfinite (y2[c])))
            y1[c] = y2[c] = 0.0f;
    }
}

void DoublerState::process (juce::AudioBuffer<float>& buffer, float detuneCents, float delayMs, float mix, int numSamples)
{
    if (! (mix > 0.0f) || numSamples <= 0)
        return;

    const float step = phaseIncrement (0.15f);
    const float leftDelay = (float) millisecondsToSamples (delayMs + 3.0f);
    const float rightDelay = (float) millisecondsToSamples (delayMs - 3.0f);
    const float wetGain = mix * 0.5f;
    const float dryGain = 1.0f - mix * 0.5f;
    const float ringLength = (float) length;

    // A drift that overflowed (absurd detune) restarts from 0 rather than staying NaN for good.
    const auto advanceDrift = [ringLength] (float drift, float ratio)
    {
        const float next = std::fmod (ratio - 1.0f + drift, ringLength);
        return std::isfinite (next) ? next : 0.0f;
    };

    const auto tapChannel = [this, &buffer, wetGain, dryGain] (int channel, int i, int writeSlot, double position)
    {
        float* r = ring.getWritePointer (channel);
        float& x = buffer.getWritePointer (channel)[i];
        r[writeSlot] = x;
        x = readInterpolated (r, ringTap (position, length)) * wetGain + dryGain * x;
    };

    runBlock (*this, numSamples, step, [&] (int i, float t, int w, int writeSlot)
    {
        const float ratioLeft = std::pow (2.0f, (std::sin (t + phaseLeft) * 0.3f + 0.7f) * detuneCents / 1200.0f);
        driftLeft = advanceDrift (driftLeft, ratioLeft);
        tapChannel (0, i, writeSlot, (double) w - (double) leftDelay - (double) driftLeft);

        const float ratioRight = std::pow (2.0f, -detuneCents * (std::sin (t + phaseRight) * 0.3f + 0.7f) / 1200.0f);
        driftRight = advanceDrift (driftRight, ratioRight);
        tapChannel (1, i, writeSlot, (double) w - (double) rightDelay - (double) driftRight);
    });
    phaseLeft = advancePhase (phaseLeft, step, numSamples);
    phaseRight = advancePhase (phaseRight, step, numSamples);
}

} // namespace tezmo::fx
