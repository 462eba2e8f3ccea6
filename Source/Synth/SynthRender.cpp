// The synthesizer's block render: LFO, held tone with glide, step sequencer, voices and the
// output effects (distortion, bitcrush, chorus, delay, volume, pan).

#include "Synth/SynthEngine.h"

#include "Audio/DspConstants.h"
#include "Audio/FxEngine.h"
#include "Audio/GainPanEq.h"

#include <algorithm>
#include <cmath>

namespace tezmo
{

// Gives a modulation value in -1..1 from the phase of lfoRateHz times the elapsed seconds on the
// wall clock, or on testClock when it is set. Each chunk samples it once, and a non-finite phase
// counts as 0.
float SynthEngine::lfoValue (const SynthSettings& settings) const
{
    // The LFO runs on the wall clock, not on the sample count.
    const double ms = testClock ? testClock() : juce::Time::getMillisecondCounterHiRes();
    double cycles = settings.lfoRateHz.load() * (ms / 1000.0);
    if (! std::isfinite (cycles))
        cycles = 0.0;
    // u is the position in the current cycle, from 0 to just under 1.
    const float u = (float) std::fmod (cycles, 1.0);

    switch (settings.lfoShape.load())
    {
        // Triangle: 1 at u = 0, 0 at u = 0.25 and -1 at u = 0.5.
        case 1: return std::abs (u - 0.5f) * 4.0f - 1.0f;
        case 2: return u < 0.5f ? 1.0f : -1.0f;
        case 3:
        {
            // A new random-looking value once per cycle: a hash of the cycle number's low 32 bits.
            const auto k = (uint32_t) (int64_t) std::fmod (std::floor (cycles), 4294967296.0);
            uint32_t h = k * 0x9E3779B1u;
            h ^= h >> 13;
            h *= 0x85EBCA6Bu;
            h ^= h >> 16;
            // h % 20000, scaled by 1/10000 and shifted, gives values from -1 up to 0.9999.
            return (float) (h % 20000u) / 10000.0f - 1.0f;
        }
        default: return std::sin (6.2831855f * u);
    }
}

// Example: dur 0.5 beats at 120 BPM lasts 0.5 * 60 / 120 = 0.25 s, and a tempo of 500 is read as
// 300.
double SynthEngine::stepLengthSeconds (int index, float bpm) const
{
    // A tempo outside the usable range, or a length that is not a number, must not hold a step
    // forever: such steps end after one block like a step of no length.
    const double tempo = std::isfinite (bpm) ? std::clamp ((double) bpm, 40.0, 300.0) : 120.0;
    const double length = (double) sequence[(size_t) index].dur * 60.0 / tempo;
    return std::isfinite (length) ? std::max (length, 0.0) : 0.0;
}

void SynthEngine::renderBlock (const SynthSettings& settings, juce::AudioBuffer<float>& out, int numSamples)
{
    juce::ScopedNoDenormals noDenormals;
    // The buffer is cleared first, so an inactive engine or a rejected block leaves silence.
    out.clear();
    if (! active.load())
        return;

    const int n = std::min (numSamples, out.getNumSamples());
    if (n <= 0 || out.getNumChannels() == 0)
        return;

    {
        const std::lock_guard<std::mutex> lock (stateLock);
        // The block is rendered in chunks of at most maxChunk samples, all under stateLock. Each
        // chunk has its own LFO value, its own glide step and at most one step boundary.
        for (int offset = 0; offset < n; offset += maxChunk)
            renderChunk (settings, out, offset, std::min (maxChunk, n - offset));
    }

    // Panning runs once over the whole block after the lock is released.
    applyConstantPowerPan (out, settings.pan.load(), n);
}

void SynthEngine::renderChunk (const SynthSettings& settings, juce::AudioBuffer<float>& out, int offset, int n)
{
    // active can turn false in an earlier chunk of the same block, which leaves the rest of the
    // block silent.
    if (! active.load())
        return;

    const double dt = n / sampleRate;
    std::fill (mixBuffer.begin(), mixBuffer.begin() + n, 0.0f);
    std::fill (voiceBuffer.begin(), voiceBuffer.begin() + n, 0.0f);

    const int lfoTarget = settings.lfoTarget.load();
    const float lfo = lfoValue (settings) * settings.lfoDepth.load();

    // Held tone with glide.
    const float portamento = settings.portamentoSeconds.load();
    // The glide coefficient equals exp(-dt / portamento). At a portamento of 0.1 s and a 10 ms
    // chunk it is about 0.905, so each chunk closes about 9.5 % of the gap to the target.
    const float glide = portamento > 0.0f
                          ? (float) std::exp (-1.0 / std::max ((double) portamento * sampleRate / n, 0.0001))
                          : 0.0f;
    float w = settings.toneFrequency.load() * std::pow (2.0f, settings.detuneCents.load() / 1200.0f);
    if (portamento > 0.0f && monoVoice.currentFreq != w)
        w = (1.0f - glide) * w + glide * monoVoice.currentFreq;
    monoVoice.currentFreq = w;

    // Step sequencer: at most one step boundary per block.
    const bool sequenceRan = sequencePlaying && ! sequence.empty();
    if (sequenceRan)
    {
        const int count = (int) sequence.size();
        // This brings stepIndex into 0..count-1 even if it is negative or the sequence has shrunk.
        stepIndex = ((stepIndex % count) + count) % count;
        stepElapsed += dt;
        const double length = stepLengthSeconds (stepIndex, settings.arpBpm.load());
        if (stepElapsed >= length)
        {
            // The overshoot carries into the next step, so step timing does not drift.
            stepElapsed -= length;
            if (stepIndex + 1 >= count && ! loop)
            {
                // A finished one-shot sequence leaves stepIndex one past its last step.
                stepIndex += 1;
                finishSequence();
            }
            else
            {
                stepIndex = (stepIndex + 1) % count;
                beginStep (stepIndex);
            }
        }
        // finishSequence can end playback, so the step's pitch is used only while the sequence
        // still plays.
        if (sequencePlaying)
        {
            // A rest or note-off step sets w to 0; below, that renders silence while the envelope
            // advances.
            w = stepNoteOn ? (float) stepFreq : 0.0f;
            monoVoice.velocity = stepVelocity;
        }
    }

    if (! sequencePlaying)
    {
        // Transposition applies only to the held tone, and only when no sequence ran this chunk.
        if (! sequenceRan && settings.arpOn.load())
            w *= std::pow (2.0f, settings.transposeSemitones.load() / 12.0f);
        // After a sequence ends, its last pitch is kept while the voice releases; once the release
        // is over the tail is dropped.
        if (endTailActive)
        {
            if (monoVoice.envStage == SynthVoice::release)
                w = endTailFreq;
            else
                endTailActive = false;
        }
    }

    bool sounding = false;

    if (monoVoice.envStage != SynthVoice::idle)
    {
        if (w > 0.0f)
        {
            renderVoice (monoVoice, n, settings, w, lfo, lfoTarget, dt);
            sounding = true;
        }
        else
        {
            std::fill (voiceBuffer.begin(), voiceBuffer.begin() + n, 0.0f);
            monoVoice.envLevel = advanceEnvelope (monoVoice, settings, dt);
        }
    }

    // Each key voice glides on its own with the same coefficient and is freed once its envelope is
    // idle.
    for (auto& v : keyVoices)
    {
        if (! v.active)
            continue;
        sounding = true;
        float h = v.targetFreq;
        if (portamento > 0.0f && v.currentFreq != v.targetFreq)
            h = (1.0f - glide) * v.targetFreq + glide * v.currentFreq;
        v.currentFreq = h;
        renderVoice (v, n, settings, h, lfo, lfoTarget, dt);
        if (v.envStage == SynthVoice::idle)
            v.active = false;
    }

    // A playing sequence keeps the engine running through its rests and silent steps.
    active.store (sounding || sequencePlaying);

    applyOutputEffects (settings, n);

    const float volume = settings.masterVolume.load();
    // Only the first two channels are written; any others stay cleared.
    for (int c = 0; c < std::min (2, out.getNumChannels()); ++c)
    {
        float* dst = out.getWritePointer (c, offset);
        for (int i = 0; i < n; ++i)
            dst[i] = volume * mixBuffer[(size_t) i];
    }
}

void SynthEngine::applyOutputEffects (const SynthSettings& settings, int n)
{
    float* x = mixBuffer.data();

    const float d = settings.distortion.load();
    if (d > 0.0f)
    {
        // norm scales the tanh curve down as the amount grows: at d = 1 the output is tanh(2x) /
        // 1.1.
        const float norm = 1.0f / (0.1f * d + 1.0f);
        for (int i = 0; i < n; ++i)
            x[i] = std::tanh ((d + 1.0f) * x[i]) * norm;
    }

    const float bits = settings.bitcrushBits.load();
    if (bits > 0.0f)
    {
        // Beyond 24 bits a float is not changed any more; the cap keeps the conversion defined.
        const int b = std::max ((int) std::min (bits, 24.0f), 1);
        const float levels = (float) (1 << b);
        for (int i = 0; i < n; ++i)
            x[i] = std::round (x[i] * levels) / levels;
    }

    const float chorusMix = settings.chorusMix.load();
    if (chorusMix > 0.0f)
    {
        // The line is sized on first use, and the write point restarts at 0 with it.
        if ((int) chorusLine.size() != chorusLength)
        {
            chorusLine.assign ((size_t) chorusLength, 0.0f);
            chorusWrite = 0;
        }
        const float rate = settings.chorusRateHz.load();
        const double increment = (std::isfinite (rate) ? std::max ((double) rate, 0.01) : 0.01) * twoPiDouble / sampleRate;
        const float rawDepth = settings.chorusDepth.load();
        const double swing = (std::isfinite (rawDepth) ? std::clamp ((double) rawDepth, 0.0, 1.0) : 0.0) * chorusLength * 0.6;
        const float m = chorusMix;

        for (int i = 0; i < n; ++i)
        {
            chorusLine[(size_t) chorusWrite] = x[i];
            chorusPhase += increment;
            if (chorusPhase > twoPiDouble)
                chorusPhase -= twoPiDouble;
            // A phase that went negative or non-finite is brought back into 0..2π, or reset to 0.
            if (! (chorusPhase >= 0.0 && chorusPhase <= twoPiDouble))
                chorusPhase = std::isfinite (chorusPhase) ? std::fmod (chorusPhase, twoPiDouble) : 0.0;

            // The read point trails the write point by a fixed offset plus a sine swing of up to
            // 0.6 * depth * chorusLength samples, wrapped into the line. The two neighbouring
            // samples are then blended by the fractional part.
            double g = chorusWrite - 462.9 - std::sin (chorusPhase) * swing;
            while (g < 0.0)
                g += chorusLength;
            const int idx = (int) g % chorusLength;
            const float frac = (float) (g - std::floor (g));
            const float y = frac * chorusLine[(size_t) ((idx + 1) % chorusLength)] + (1.0f - frac) * chorusLine[(size_t) idx];
            x[i] = y * m + (1.0f - m) * x[i];
            chorusWrite = (chorusWrite + 1) % chorusLength;
        }
    }

    const float delayMix = settings.delayMix.load();
    if (delayMix > 0.0f)
    {
        if ((int) delayLine.size() != delayLength)
        {
            delayLine.assign ((size_t) delayLength, 0.0f);
            delayWrite = 0;
        }
        const double samples = millisecondsToSamples (settings.delayTimeMs.load());
        // The delay is held between 1 and delayLength - 1 samples, so the read never lands on the
        // slot about to be written.
        const int delay = samples >= 1.0 ? (int) std::min (samples, (double) (delayLength - 1)) : 1;
        const float rawFeedback = settings.delayFeedback.load();
        const float fb = std::isfinite (rawFeedback) ? std::clamp (rawFeedback, 0.0f, 0.95f) : 0.0f;
        const float m = delayMix;

        for (int i = 0; i < n; ++i)
        {
            // The delayed sample is read before the write, fed back into the line at fb, and mixed
            // with the dry input.
            const float y = delayLine[(size_t) ((delayWrite - delay + delayLength) % delayLength)];
            delayLine[(size_t) delayWrite] = y * fb + x[i];
            x[i] = (1.0f - m) * x[i] + y * m;
            delayWrite = (delayWrite + 1) % delayLength;
        }
    }
}

void renderSynthBlock (SynthEngine& engine, const SynthSettings& settings, juce::AudioBuffer<float>& out, int numSamples)
{
    engine.renderBlock (settings, out, numSamples);
}

void installSynthHooks (FxEngine& fx, SynthEngine& engine, const SynthSettings& settings)
{
    // Both hooks keep references to engine and settings, which must outlive fx's use of the hooks.
    fx.isSynthActive = [&engine] { return engine.active.load(); };
    fx.synthSource = [&engine, &settings] (juce::AudioBuffer<float>& out, int numSamples)
    {
        renderSynthBlock (engine, settings, out, numSamples);
    };
}

} // namespace tezmo
