#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "App/SaveStore.h"

namespace
{

/** Commits of one small key into a save file that also holds a large value, as a big preset
    library would make it. Each commit rewrites the whole file. */
void commitBesideALargeValue (benchmark::State& state, const juce::var& presets)
{
    const auto previousDir = juce::File::getCurrentWorkingDirectory();
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tezmo-save-bench", "", false);
    dir.createDirectory();
    dir.setAsCurrentWorkingDirectory();
    {
        tezmo::SaveStore store;
        if (! store.storeKey ("fxPresets", presets))
            state.SkipWithError ("the large value was not saved");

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

/** The large value is about 20 MB as written, many small numbers: the slowest kind of text to
    parse. */
void BM_CommitBesideALargeValue (benchmark::State& state)
{
    juce::Array<juce::var> numbers;
    numbers.resize (2 * 1000 * 1000);
    numbers.fill (juce::var (7));
    auto* presets = new juce::DynamicObject();
    presets->setProperty ("Library", numbers);
    commitBesideALargeValue (state, juce::var (presets));
}

/** The large value fits the cap only on one line (16 MB; five times that multi-line, its numbers
    nested a few levels deep), so each rewrite tries the multi-line form first. */
void BM_CommitBesideAOneLineValue (benchmark::State& state)
{
    juce::Array<juce::var> inner;
    inner.resize (4);
    inner.fill (juce::var (7));
    juce::Array<juce::var> outer;
    outer.resize (1000 * 1000);
    outer.fill (juce::var (juce::Array<juce::var> { juce::var (inner) }));
    auto* presets = new juce::DynamicObject();
    presets->setProperty ("Library", outer);
    commitBesideALargeValue (state, juce::var (presets));
}

} // namespace

BENCHMARK (BM_CommitBesideALargeValue)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CommitBesideAOneLineValue)->Unit (benchmark::kMillisecond);
