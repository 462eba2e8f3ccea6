/*
 * Helpers shared by the audio benchmarks: reproducible noise for the input blocks, and a counter
 * for how many times faster than real time a loop ran.
 */
#pragma once

#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "Audio/FxEngine.h"
#include "EverythingOn.h"

namespace tezmo::bench
{

inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::int64 seed)
{
    juce::Random random (seed);
    // nextFloat gives [0, 1), so every sample lands in [-0.3, 0.3); a fixed seed gives the same
    // block on every run.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.6f - 0.3f);
}

/** Seconds of audio processed per second of CPU time, as a counter. */
inline void reportRealTimeFactor (benchmark::State& state, int framesPerIteration, double sampleRate = 44100.0)
{
    // kIsRate divides the total seconds of audio by the measured time: 512 frames at 44100 Hz over
    // 1000 iterations is 11.6 s, which done in 0.1 s reads 116.
    state.counters["realtime_x"] = benchmark::Counter (
        (double) framesPerIteration / sampleRate * (double) state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace tezmo::bench
