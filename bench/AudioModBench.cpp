#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "Mods/AudioMods.h"

namespace
{

// The mod hook over 512-frame blocks with `enabledMods` pass-through mods switched on (the
// mods' call log stays off: TEZMO_TEST_MOD_LOG is not set here).
void BM_AudioModHook (benchmark::State& state)
{
    const int enabledMods = (int) state.range (0);
    tezmo::AudioModList mods;
    for (int i = 0; i < 2; ++i)
    {
        juce::String error;
        auto mod = tezmo::loadAudioMod (juce::File (TEZMO_BENCH_MOD), 44100.0, error);
        if (mod == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        mod->enabled = i < enabledMods;
        mods.push_back (std::move (mod));
    }
    tezmo::AudioModManager manager;
    manager.setMods (std::move (mods));

    constexpr int frames = 512;
    juce::AudioBuffer<float> block (2, frames);
    tezmo::bench::fillWithNoise (block, 3);
    for (auto _ : state)
    {
        manager.processBlock (block, frames);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    tezmo::bench::reportRealTimeFactor (state, frames);
}

} // namespace

BENCHMARK (BM_AudioModHook)->Arg (0)->Arg (2);
