#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "App/SaveStore.h"

namespace
{

/** A commit of one small key into a save file that also holds a large value (about 20 MB as
    written, many small numbers: the slowest kind of text to parse), as a big preset library
    would make it. Each commit rewrites the whole file. */
void BM_CommitBesideALargeValue (benchmark::State& state)
{
    const auto previousDir = juce::File::getCurrentWorkingDirectory();
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tezmo-save-bench", "", false);
    dir.createDirectory();
    dir.setAsCurrentWorkingDirectory();
    {
        tezmo::SaveStore store;
        juce::Array<juce::var> numbers;
        numbers.resize (2 * 1000 * 1000);
        numbers.fill (juce::var (7));
        auto* presets = new juce::DynamicObject();
        presets->setProperty ("Library", numbers);
        store.storeKey ("fxPresets", juce::var (presets));

        int n = 0;
        for (auto _ : state)
        {
            auto* songs = new juce::DynamicObject();
            songs->setProperty ("Song", ++n);
            benchmark::DoNotOptimize (store.storeKey ("arpSongs", juce::var (songs)));
        }
    }
    previousDir.setAsCurrentWorkingDirectory();
    dir.deleteRecursively();
}

} // namespace

BENCHMARK (BM_CommitBesideALargeValue)->Unit (benchmark::kMillisecond);
