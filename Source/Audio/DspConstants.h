#pragma once

#include <cmath>

namespace tezmo
{

/** The one rate the engine, the sounds, the synth and speech run at. A device at another rate is
    resampled at its boundary, so every time constant below can assume it. */
constexpr double engineSampleRate = 44100.0;

constexpr float twoPi = 6.2831855f;
constexpr double twoPiDouble = 6.283185307179586;

/** Milliseconds to (fractional) samples at the engine rate. Widened to double before the multiply:
    in float, 10 ms gives 440.99997 and truncates one frame short. */
constexpr double millisecondsToSamples (double milliseconds) noexcept
{
    return milliseconds * engineSampleRate / 1000.0;
}

/** Radians per frame of an oscillator or LFO at the given frequency. */
constexpr float phaseIncrement (float hz) noexcept
{
    return twoPi * hz / (float) engineSampleRate;
}

/** The phase after numFrames more frames of radiansPerFrame, kept within one turn (a negative rate
    keeps its sign). A phase that turned non-finite (a NaN or infinite rate) starts again at 0,
    so one bad value does not stop the oscillator for good. */
inline float advancePhase (float phase, float radiansPerFrame, int numFrames) noexcept
{
    const float next = std::fmod (phase + (float) numFrames * radiansPerFrame, twoPi);
    return std::isfinite (next) ? next : 0.0f;
}

} // namespace tezmo
