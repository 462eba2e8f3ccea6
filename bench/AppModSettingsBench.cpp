#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "Mods/AppModHost.h"

namespace
{

/** One set_setting of a mod whose settings are already near the size cap (5000 keys of 1 KB of
    accented letters, each written as a six-byte escape), as a mod that keeps its state in its
    settings calls it on every tick. The size check measures only the key that changes. */
void BM_SetSettingBesideManyKeys (benchmark::State& state)
{
    tezmo::AppModHost host;
    tezmo::AppMod mod;
    mod.settingsLoaded = true; // no folder: nothing is written
    mod.settings = new tezmo::JsonMembers();
    const auto value = juce::String::repeatedString (juce::String::charToString (0xe9), 1024);
    for (int i = 0; i < 5000; ++i)
        host.setSetting (mod, "k" + juce::String (i), value);

    const juce::String key ("k2500");
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (host.setSetting (mod, key, value.replaceSection (0, 1, juce::String (++n % 10))));
}

} // namespace

BENCHMARK (BM_SetSettingBesideManyKeys)->Unit (benchmark::kMicrosecond);
