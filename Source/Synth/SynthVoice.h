#pragma once

#include <array>
#include <cstdint>

namespace tezmo
{

/** One synthesizer voice: the mono voice or one of the key voices. */
struct SynthVoice
{
    static constexpr int maxUnison = 7;

    enum EnvStage : int32_t { idle = 0, attack = 1, decay = 2, sustain = 3, release = 4 };

    bool active = false;      // key voices only: allocated and rendered
    int32_t midiNote = -1;
    float velocity = 1.0f;
    float currentFreq = 0.0f; // the frequency rendered, Hz
    float targetFreq = 0.0f;  // where a key voice glides to
    std::array<float, maxUnison> unisonPhases {};
    float osc2Phase = 0.0f;
    int32_t envStage = idle;
    double envTime = 0.0;     // seconds since the stage began
    float releaseLevel = 0.0f;
    float envLevel = 0.0f;    // level of the last rendered block
    float filterLow = 0.0f, filterBand = 0.0f;
    int32_t startOrder = 0;

    // The sub oscillator and the FM modulators run on their own phases so they stay continuous
    // from one block to the next. Each unison copy has its own modulator, which starts at that
    // copy's own phase.
    float subPhase = 0.0f;
    std::array<float, maxUnison> fmPhases {};

    /** Attack from time 0 at full velocity, with a fresh filter (a stale state must not leak in). */
    void start() noexcept
    {
        fmPhases = unisonPhases;
        envStage = attack;
        envTime = 0.0;
        velocity = 1.0f;
        filterLow = 0.0f;
        filterBand = 0.0f;
    }

    /** Into release from the current level; an idle voice stays idle. */
    void beginRelease() noexcept
    {
        if (envStage == idle)
            return;
        releaseLevel = envLevel;
        envStage = release;
        envTime = 0.0;
    }
};

/** One sample of a waveform (0 sine, 1 square, 2 saw, 3 triangle, 4 pulse, 5 supersaw, 6 organ,
    7 wavefolder; any other number a sine) at a phase in radians. */
float synthOscillator (float phase, int waveform) noexcept;

/** The voice filter: a zero-delay-feedback state-variable filter, stable for every cutoff and
    damping. cutoff is a fraction of the sample rate (kept within 0.0005..0.499), damping the
    inverse of Q. type 0 low-pass, 1 high-pass, 2 band-pass, 3 notch; any other type leaves the
    samples unchanged. low and band are the two integrator states. */
void processSynthFilter (float* samples, int numSamples, float& low, float& band,
                         float cutoff, float damping, int type) noexcept;

} // namespace tezmo
