#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "App/SaveStore.h"
#include "Audio/FxParams.h"
#include "Soundboard/SoundboardDocument.h"
#include "Soundboard/SoundboardEngine.h"
#include "FullBoardsDocument.h"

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

/** Every board with 60 slots whose paths hold Cyrillic and Japanese: 26 MB multi-line. */
juce::var largeBoardsSave()
{
    const auto repeated = juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3\xe5\xa3\xb0 \xd0\xb7\xd0\xb2\xd1\x83\xd0\xba "), 6);
    const auto config = tezmo::test::fullBoardsDocument (
        60, [] (int b) { return juce::String::fromUTF8 ("\xd0\x94\xd0\xbe\xd1\x81\xd0\xba\xd0\xb0 ") + juce::String (b); },
        [&repeated] (int b, int s)
        { return juce::String::fromUTF8 ("/home/\xd0\xb0\xd0\xbd\xd1\x8f/") + juce::String (b) + "/" + repeated + juce::String (s) + ".wav"; });
    juce::DynamicObject::Ptr root (new juce::DynamicObject());
    root->setProperty ("soundboardConfig", config);
    return juce::var (root.get());
}

/** Writing the large save as a commit does, multi-line (range 0) or on one line (1). */
void BM_WriteLargeBoardsSave (benchmark::State& state)
{
    const auto save = largeBoardsSave();
    const auto layout = state.range (0) == 0 ? tezmo::JsonLayout::multiLine : tezmo::JsonLayout::oneLine;
    juce::int64 bytes = 0;
    for (auto _ : state)
    {
        const auto text = tezmo::jsonFileText (save, tezmo::maxSaveFileBytes, tezmo::SaveStore::headerLine, layout);
        bytes = text.has_value() ? (juce::int64) text->getNumBytesAsUTF8() : 0;
        benchmark::DoNotOptimize (bytes);
    }
    state.counters["MB"] = (double) bytes / 1e6;
}

/** The FX presets tezmo reads back at most: 9 914 of 131 settings each, 27.6 MB on one line (the
    only form within the cap). */
juce::var largestPresetLibrary()
{
    const auto preset = tezmo::FxParams().toVar();
    auto* presets = new juce::DynamicObject();
    for (int i = 0; i < 9914; ++i)
        presets->setProperty ("Preset " + juce::String (i), preset);
    juce::DynamicObject::Ptr root (new juce::DynamicObject());
    root->setProperty ("fxPresets", juce::var (presets));
    return juce::var (root.get());
}

/** The check of the reader's limits that every written file passes before it is written: on the
    largest preset library (range 0) and the large boards save (1), as a commit writes them. */
void BM_CheckLimitsOfALargeSave (benchmark::State& state)
{
    const bool presets = state.range (0) == 0;
    const auto text = tezmo::writeJson (presets ? largestPresetLibrary() : largeBoardsSave(),
                                        presets ? tezmo::JsonForm::oneLine : tezmo::JsonForm::multiLine, tezmo::maxSaveFileBytes);
    if (! text.has_value())
        state.SkipWithError ("the save was not written");
    for (auto _ : state)
        benchmark::DoNotOptimize (tezmo::findJsonLimitPassed (*text));
    state.counters["MB"] = text.has_value() ? (double) text->getNumBytesAsUTF8() / 1e6 : 0.0;
}

/** Writing the largest preset library as a commit does, limits checked. */
void BM_WriteLargestPresetLibrary (benchmark::State& state)
{
    const auto save = largestPresetLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize (tezmo::jsonFileText (save, tezmo::maxSaveFileBytes, tezmo::SaveStore::headerLine,
                                                       tezmo::JsonLayout::multiLineOrOneLine));
}

/** What a start spends on the large save: the store reads it, stages the boards, and the
    soundboard reads them from the staged file. */
void BM_StartWithALargeBoardsSave (benchmark::State& state)
{
    const auto previousDir = juce::File::getCurrentWorkingDirectory();
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tezmo-save-bench", "", false);
    dir.createDirectory();
    dir.setAsCurrentWorkingDirectory();
    const auto text = tezmo::jsonFileText (largeBoardsSave(), tezmo::maxSaveFileBytes, tezmo::SaveStore::headerLine, tezmo::JsonLayout::multiLine);
    if (! text.has_value() || ! dir.getChildFile ("tezmo_soundboard.json").replaceWithText (*text, false, false, nullptr))
        state.SkipWithError ("the save was not written");
    state.counters["MB"] = text.has_value() ? (double) text->getNumBytesAsUTF8() / 1e6 : 0.0;

    for (auto _ : state)
    {
        tezmo::SaveStore store;
        tezmo::SoundboardEngine engine;
        tezmo::readSoundboardDocuments (engine, store);
        if ((int) engine.boards.size() != tezmo::SoundboardEngine::maxBoards)
            state.SkipWithError ("the boards were not read");
    }
    previousDir.setAsCurrentWorkingDirectory();
    dir.deleteRecursively();
}

/** The framework's parser adds each member of an object after a search of those before it: an
    object of n members costs n * n / 2 comparisons. Save files hold objects of a few hundred
    members (slots, presets); the program reads none past maxJsonNames (the last case). */
void BM_ParseObjectOfManyMembers (benchmark::State& state)
{
    juce::MemoryOutputStream out;
    out << "{";
    for (int i = 0; i < (int) state.range (0); ++i)
        out << (i > 0 ? "," : "") << "\"key " << i << "\":" << i;
    out << "}";
    const auto text = out.toString();
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::JSON::parse (text));
    state.counters["MB"] = (double) text.getNumBytesAsUTF8() / 1e6;
}

/** Names the process has not met before, in objects of five: the framework puts each new name
    into its pool of names, a sorted array, so n new names cost about n * n / 2 moves. The program
    reads no file of more than maxJsonNames different names (the last case). */
void BM_ParseManyNewNamesInSmallObjects (benchmark::State& state)
{
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::MemoryOutputStream out;
        out << "[";
        for (int i = 0; i < (int) state.range (0) / 5; ++i)
        {
            out << (i > 0 ? "," : "") << "{";
            for (int k = 0; k < 5; ++k)
                out << (k > 0 ? "," : "") << "\"r" << round << " " << i << " " << k << "\":" << k;
            out << "}";
        }
        out << "]";
        const auto text = out.toString();
        ++round;
        state.ResumeTiming();
        benchmark::DoNotOptimize (juce::JSON::parse (text));
    }
}

} // namespace

BENCHMARK (BM_ParseManyNewNamesInSmallObjects)->Arg (10000)->Arg (tezmo::maxJsonNames)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CommitBesideALargeValue)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteLargeBoardsSave)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CheckLimitsOfALargeSave)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteLargestPresetLibrary)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StartWithALargeBoardsSave)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_ParseObjectOfManyMembers)->Arg (1000)->Arg (10000)->Arg (tezmo::maxJsonNames)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CommitBesideAOneLineValue)->Unit (benchmark::kMillisecond);
