#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "SoundingSynth.h"

namespace
{

// The synthesizer's block render alone, with the busy patch of the "everything on" engine run.
void BM_SynthBusyPatch (benchmark::State& state)
{
    tezmo::FxEngine fx;
    tezmo::bench::SoundingSynth synth (fx);
    constexpr int frames = 512;
    juce::AudioBuffer<float> out (2, frames);
    for (auto _ : state)
    {
        synth.engine.active.store (true);
        tezmo::renderSynthBlock (synth.engine, synth.settings, out, frames);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    tezmo::bench::reportRealTimeFactor (state, frames);
}

} // namespace

BENCHMARK (BM_SynthBusyPatch);
