/*
 * Times the delay and the reverb on their own, each on a stereo 512-frame noise block. Each
 * processes the block in place, so an iteration's input is the previous iteration's output. Both
 * report the real-time factor.
 */
#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "Audio/Effects/DelayReverb.h"

namespace
{

constexpr int frames = 512;

void BM_Delay (benchmark::State& state)
{
    tezmo::fx::DelayState delay;
    juce::AudioBuffer<float> block (2, frames);
    tezmo::bench::fillWithNoise (block, 3);
    for (auto _ : state)
    {
        // Half feedback and mix keep the signal bounded over any number of iterations.
        delay.process (block, 0.3f, 0.6f, 0.3f, 0.5f, frames);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    tezmo::bench::reportRealTimeFactor (state, frames);
}

void BM_Reverb (benchmark::State& state)
{
    // Denormals are off for the whole loop, because the reverb's decaying tails would otherwise
    // reach tiny values that slow the arithmetic and skew the timing.
    juce::ScopedNoDenormals noDenormals;
    tezmo::fx::ReverbState reverb;
    reverb.prepare();
    juce::AudioBuffer<float> block (2, frames);
    tezmo::bench::fillWithNoise (block, 4);
    for (auto _ : state)
    {
        reverb.process (block, 0.3f, 0.5f, frames);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    tezmo::bench::reportRealTimeFactor (state, frames);
}

} // namespace

BENCHMARK (BM_Delay);
BENCHMARK (BM_Reverb);
