#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "SoundingSynth.h"
#include "Audio/FxEngine.h"

namespace
{

void runEngine (benchmark::State& state, tezmo::FxEngine& engine)
{
    constexpr int frames = 512;
    juce::AudioBuffer<float> input (2, frames), work (2, frames);
    tezmo::bench::fillWithNoise (input, 7);
    for (auto _ : state)
    {
        engine.processBlock (input, work, frames);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    tezmo::bench::reportRealTimeFactor (state, frames);
}

void BM_FxEngineDefaults (benchmark::State& state)
{
    tezmo::FxEngine engine;
    runEngine (state, engine);
}

void BM_FxEngineEverythingOn (benchmark::State& state)
{
    tezmo::FxEngine engine;
    tezmo::bench::switchEverythingOn (engine);
    tezmo::bench::SoundingSynth synth (engine);
    runEngine (state, engine);
}

} // namespace

BENCHMARK (BM_FxEngineDefaults);
BENCHMARK (BM_FxEngineEverythingOn);
