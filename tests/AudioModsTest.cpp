/*
 * Tests for audio mod loading and for the manager that runs the loaded mods over audio blocks.
 * Each test loads test mod libraries through the fixture's TestModFolder and hands the list to
 * AudioModManager with setMods, which takes ownership. It then pushes blocks through processBlock
 * and checks the samples together with the call log the folder collects. Log lines such as
 * "AddHalf process 1024 2" are the evidence of which mod entry points ran, with what arguments and
 * in what order. Later setMods calls replace the held list, and the tests check when the replaced
 * mods are shut down.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "Audio/FxEngine.h"
#include "TestMods.h"
#include "Mods/AudioMods.h"
// The other SDK headers check their records at compile time, in C++ as well as in C.
#include "Mods/SDK/TezmoAppModAPI.h"
#include "Mods/SDK/TezmoVisualizerAPI.h"

namespace
{
    using tezmo::AudioModList;

    // gtest builds a new fixture object for each test, so each test has its own TestModFolder
    // instance. The helpers below only forward to it.
    class AudioModsTest : public ::testing::Test
    {
    protected:
        juce::File addMod (const juce::String& mod, const juce::String& asName = {}) { return modFolder.addMod (mod, asName); }
        std::unique_ptr<tezmo::AudioMod> load (const juce::String& mod) { return modFolder.load (mod); }
        juce::StringArray calls() const { return modFolder.calls(); }
        int countCalls (const juce::String& line) const { return modFolder.countCalls (line); }
        bool anyCallStartsWith (const juce::String& prefix) const { return modFolder.anyCallStartsWith (prefix); }

        // Every sample of both channels holds the same value, so a whole chain of mods must yield
        // one expected number.
        static juce::AudioBuffer<float> constantBlock (int frames, float value)
        {
            juce::AudioBuffer<float> block (2, frames);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), value, frames);
            return block;
        }

        // root and folder are declared after modFolder. Members are initialised in declaration
        // order, so these references bind to an object that is already constructed.
        tezmo::test::TestModFolder modFolder { "audio-mods-test" };
        const juce::File& root = modFolder.root;
        const juce::File& folder = modFolder.folder;
    };
}

TEST_F (AudioModsTest, EnabledModsRunInLoadOrderOnBothChannels)
{
    AudioModList mods;
    mods.push_back (load ("AddHalf"));
    mods.push_back (load ("Negate"));
    ASSERT_TRUE (mods[0] != nullptr && mods[1] != nullptr);
    for (auto& m : mods)
        m->enabled = true;

    tezmo::AudioModManager manager;
    manager.setMods (std::move (mods));

    auto block = constantBlock (256, 0.25f);
    manager.processBlock (block, 256);

    // Load order matters here. 0.25 goes through AddHalf to 0.75 and then through Negate to -0.75.
    // The reverse order would give -0.25 + 0.5 = 0.25.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_FLOAT_EQ (block.getSample (ch, i), -0.75f) << "channel " << ch << " sample " << i;
}

TEST_F (AudioModsTest, BlockStaysBitIdenticalWhenNoModIsBothEnabledAndInitialised)
{
    AudioModList mods;
    mods.push_back (load ("AddHalf")); // loaded, left disabled
    mods.push_back (load ("Gate"));    // init fails
    // Gate's init fails, so the enabled flag alone must not make it run.
    ASSERT_FALSE (mods[1]->initOk);
    mods[1]->enabled = true;

    tezmo::AudioModManager manager;
    manager.setMods (std::move (mods));

    juce::Random random (7);
    juce::AudioBuffer<float> block (2, 300);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            block.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    // A NaN is planted on purpose. memcmp compares bits, so the check still passes on NaN, where
    // NaN != NaN would fail a float comparison, and any rewrite of a sample is caught.
    block.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
    juce::AudioBuffer<float> before (block);

    manager.processBlock (block, 300);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (block.getReadPointer (ch), before.getReadPointer (ch), 300 * sizeof (float)), 0);
    EXPECT_FALSE (anyCallStartsWith ("AddHalf process"));
    EXPECT_FALSE (anyCallStartsWith ("Gate process"));
}

TEST_F (AudioModsTest, ProcessGetsTheBlockLengthNotTheInitSize)
{
    AudioModList mods;
    mods.push_back (load ("AddHalf"));
    mods[0]->enabled = true;
    tezmo::AudioModManager manager;
    manager.setMods (std::move (mods));

    auto block = constantBlock (1024, 0.0f);
    manager.processBlock (block, 1024);

    // Init was told a size of 512, yet the 1024-frame block reaches process in one call with 2
    // channels. The last sample of channel 1 went from 0.0 to 0.5.
    EXPECT_EQ (countCalls ("AddHalf init 44100 512"), 1);
    EXPECT_EQ (countCalls ("AddHalf process 1024 2"), 1);
    EXPECT_FLOAT_EQ (block.getSample (1, 1023), 0.5f);
}

TEST_F (AudioModsTest, HookAllocatesNothingUpToThePreparedBlockAndSplitsLongerOnes)
{
    AudioModList mods;
    mods.push_back (load ("AddHalf"));
    mods[0]->enabled = true;
    tezmo::AudioModManager manager;
    manager.setMods (std::move (mods));
    modFolder.stopLogging(); // keeps the mod's file calls out of the counted blocks

    auto small = constantBlock (64, 0.0f);
    auto large = constantBlock (tezmo::FxEngine::maxPreparedBlock, 0.0f);
    auto oversized = constantBlock (tezmo::FxEngine::maxPreparedBlock + 100, 0.0f);
    {
        // Only allocations made while this scope is open are counted. A block longer than
        // maxPreparedBlock is still fully processed without allocating, as the 0.5 in its last
        // sample shows below.
        tezmo::test::AllocationCounter allocations;
        manager.processBlock (small, 64);
        manager.processBlock (large, large.getNumSamples());
        manager.processBlock (oversized, oversized.getNumSamples());
        EXPECT_EQ (allocations.count(), 0u);
    }
    EXPECT_FLOAT_EQ (large.getSample (0, large.getNumSamples() - 1), 0.5f);
    EXPECT_FLOAT_EQ (oversized.getSample (1, oversized.getNumSamples() - 1), 0.5f);

    // A device with longer blocks is prepared for them, and they reach the mod whole.
    manager.prepare (tezmo::FxEngine::maxPreparedBlock + 100);
    // Logging resumes so that this call is recorded. After prepare, the oversized block reaches
    // the mod as a single process call.
    modFolder.startLogging();
    manager.processBlock (oversized, oversized.getNumSamples());
    EXPECT_EQ (countCalls ("AddHalf process " + juce::String (tezmo::FxEngine::maxPreparedBlock + 100) + " 2"), 1);
}

TEST_F (AudioModsTest, RejectedLibrariesGiveExactTextsAndAreCalledNoFurther)
{
    // mustNotBeCalled is the entry point that would come right after the failed check. A library
    // missing exports never gets get_info. A library with the wrong SDK version gets get_info
    // exactly once but never init. No rejected library is shut down.
    struct Case { const char* mod; const char* fileName; const char* error; const char* mustNotBeCalled; };
    const Case cases[] = {
        { "NoShutdown", "NoShutdown.so", "NoShutdown.so is missing required exports (see TezmoModAPI.h)", "NoShutdown get_info" },
        { "Sdk0", "Sdk0.so", "Sdk0.so was built for a different SDK version", "Sdk0 init" },
        { "Sdk2", "Sdk2.so", "Sdk2.so was built for a different SDK version", "Sdk2 init" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ (tezmo::loadAudioMod (addMod (c.mod, c.fileName), 44100.0, error), nullptr) << c.mod;
        EXPECT_EQ (error, juce::String (c.error));
        EXPECT_FALSE (anyCallStartsWith (c.mustNotBeCalled)) << c.mod;
        EXPECT_FALSE (anyCallStartsWith (juce::String (c.mod) + " shutdown")) << c.mod;
    }
    EXPECT_EQ (countCalls ("Sdk0 get_info"), 1);

    // The file has the .so name but holds text, so loading fails when the library is opened, with
    // its own error text.
    const auto notALibrary = folder.getChildFile ("notes.so");
    ASSERT_TRUE (notALibrary.replaceWithText ("not a shared object"));
    juce::String error;
    EXPECT_EQ (tezmo::loadAudioMod (notALibrary, 44100.0, error), nullptr);
    EXPECT_EQ (error, "Could not open notes.so");

    // On success the error text is left as it was.
    error = "unchanged";
    EXPECT_NE (tezmo::loadAudioMod (addMod ("Echo"), 44100.0, error), nullptr);
    EXPECT_EQ (error, "unchanged");
}

TEST_F (AudioModsTest, FailedInitIsKeptWithoutParametersAndShutDownOnceAtTheNextSwap)
{
    auto gate = load ("Gate");
    ASSERT_NE (gate, nullptr);
    EXPECT_FALSE (gate->initOk);
    EXPECT_TRUE (gate->params.empty());
    EXPECT_FALSE (anyCallStartsWith ("Gate get_param"));
    EXPECT_FALSE (anyCallStartsWith ("Gate set_param"));

    {
        tezmo::AudioModManager manager;
        AudioModList first;
        first.push_back (std::move (gate));
        manager.setMods (std::move (first));
        // Handing the list to the manager does not shut Gate down. Gate is shut down only when the
        // next setMods replaces it.
        EXPECT_EQ (countCalls ("Gate shutdown"), 0);

        AudioModList second;
        second.push_back (load ("Echo"));
        manager.setMods (std::move (second));
        EXPECT_EQ (countCalls ("Gate shutdown"), 1);
        EXPECT_EQ (countCalls ("Echo shutdown"), 0);
    }
    // The manager shuts down what it still holds as it goes, and nothing twice.
    EXPECT_EQ (countCalls ("Gate shutdown"), 1);
    EXPECT_EQ (countCalls ("Echo shutdown"), 1);
}

TEST_F (AudioModsTest, ParameterCountIsClampedAndEachDefaultIsSentInOrder)
{
    struct Case { const char* mod; size_t params; int setParamCalls; };
    const Case cases[] = {
        { "NegativeCount", 0, 0 },
        { "ThreeParams", 3, 3 },
        { "HundredParams", 64, 64 },
        { "InfoWithoutCount", 0, 0 },
        { "ParamsWithoutSetter", 2, 0 },
    };

    for (const auto& c : cases)
    {
        auto mod = load (c.mod);
        ASSERT_NE (mod, nullptr);
        EXPECT_TRUE (mod->initOk);
        EXPECT_EQ (mod->params.size(), c.params) << c.mod;

        juce::StringArray sent;
        for (const auto& line : calls())
            if (line.startsWith (juce::String (c.mod) + " set_param "))
                sent.add (line.fromFirstOccurrenceOf ("set_param ", false, false));
        ASSERT_EQ (sent.size(), c.setParamCalls) << c.mod;

        for (int i = 0; i < sent.size(); ++i)
        {
            // Parameter i has a default of (i + 1) / 128 and is sent in index order. For example,
            // index 2 is sent as "2" followed by the text of 3/128.
            EXPECT_EQ (sent[i], juce::String (i) + " " + juce::String ((double) (i + 1) / 128.0)) << c.mod;
            EXPECT_EQ (tezmo::AudioMod::paramName (mod->params[(size_t) i]), "P" + juce::String (i));
            EXPECT_FLOAT_EQ (mod->params[(size_t) i].default_value, (float) (i + 1) / 128.0f);
        }
    }
    // For the clamped library, get_param_info is asked only for indices 0 to 63, never for index
    // 64.
    EXPECT_EQ (countCalls ("HundredParams get_param_info 63"), 1);
    EXPECT_EQ (countCalls ("HundredParams get_param_info 64"), 0);
}

TEST_F (AudioModsTest, ScanLoadsEveryLibraryOfTheFolderWithProgress)
{
    std::vector<std::pair<int, int>> progress;
    const auto record = [&progress] (int done, int total) { progress.emplace_back (done, total); };

    // A missing folder and a folder with no libraries both give an empty result and never call
    // progress.
    EXPECT_TRUE (tezmo::scanAudioMods (root.getChildFile ("missing"), 44100.0, record, 0).empty());
    ASSERT_TRUE (folder.getChildFile ("readme.txt").replaceWithText ("mods go here"));
    EXPECT_TRUE (tezmo::scanAudioMods (folder, 44100.0, record, 0).empty());
    EXPECT_TRUE (progress.empty());

    addMod ("AddHalf");
    addMod ("Echo", "X.SO");
    // The upper-case "X.SO" and the hidden ".hidden.so" are both found. Progress therefore counts
    // 3 libraries, even though the Sdk2 library is then rejected.
    addMod ("Sdk2", ".hidden.so"); // found, counted, rejected
    const auto mods = tezmo::scanAudioMods (folder, 44100.0, record, 0);

    EXPECT_EQ (progress, (std::vector<std::pair<int, int>> { { 1, 3 }, { 2, 3 }, { 3, 3 } }));
    ASSERT_EQ (mods.size(), 2u);
    juce::StringArray names;
    for (const auto& m : mods)
    {
        names.add (m->getName());
        // Scanned mods start disabled.
        EXPECT_FALSE (m->enabled.load());
    }
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "AddHalf,Echo");
    EXPECT_EQ (countCalls ("Sdk2 get_info"), 1);

    // The load order is the listing order.
    const auto listed = tezmo::platform::findModLibraries (folder);
    // Listed files are mapped to their mod names, skipping the rejected one. The mods must then
    // appear in the same order.
    juce::StringArray expected;
    for (const auto& f : listed)
        if (f.getFileName() != ".hidden.so")
            expected.add (f.getFileName() == "X.SO" ? "Echo" : "AddHalf");
    EXPECT_EQ (expected.joinIntoString (","), mods[0]->getName() + "," + mods[1]->getName());
}

TEST_F (AudioModsTest, InfoTextsAreReadWithinTheirFieldsAsLatin1)
{
    // FullFields fills each text field to its full length. The expected strings show that reading
    // stops at the field size: 64 characters for name and author, 16 for version.
    auto full = load ("FullFields");
    ASSERT_NE (full, nullptr);
    EXPECT_EQ (full->getName(), juce::String::repeatedString ("N", 64));
    EXPECT_EQ (full->getAuthor(), juce::String::repeatedString ("A", 64));
    EXPECT_EQ (full->getVersion(), juce::String::repeatedString ("V", 16));

    auto latin = load ("Latin1");
    ASSERT_NE (latin, nullptr);
    // The expected value is written as UTF-8, so the check proves the mod's byte was read as
    // Latin-1 and converted to the same character.
    EXPECT_EQ (latin->getName(), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
}

TEST_F (AudioModsTest, SwapWhileTheAudioThreadRunsNeverProcessesAModThatWasShutDown)
{
    AudioModList first;
    first.push_back (load ("AddHalf"));
    first[0]->enabled = true;
    tezmo::AudioModManager manager;
    manager.setMods (std::move (first));

    std::atomic<int> blocks { 0 };
    std::atomic<bool> stop { false };
    // This thread stands in for the audio thread. It clears and processes 128-frame blocks until
    // stop is set, and counts each finished block.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 128);
        while (! stop.load())
        {
            block.clear();
            manager.processBlock (block, 128);
            ++blocks;
        }
    });

    const auto waitForBlocks = [&blocks] (int atLeast)
    {
        while (blocks.load() < atLeast)
            std::this_thread::yield();
    };

    // Waiting for 3 blocks makes sure AddHalf has processed before the swap.
    waitForBlocks (3);
    AudioModList second;
    second.push_back (load ("Negate"));
    second[0]->enabled = true;
    manager.setMods (std::move (second));
    // The target is computed once, at call time. Three more blocks after the swap give Negate time
    // to process.
    waitForBlocks (blocks.load() + 3);
    stop = true;
    audio.join();

    // AddHalf's shutdown comes after its last block, and Negate takes over from there.
    const auto lines = calls();
    const int shutdownAt = lines.indexOf ("AddHalf shutdown");
    ASSERT_GE (shutdownAt, 0);
    // AddHalf must have no process line after its shutdown line. Any such line would mean a block
    // ran on a mod that was already shut down.
    for (int i = shutdownAt + 1; i < lines.size(); ++i)
        EXPECT_NE (lines[i], "AddHalf process 128 2") << i;
    EXPECT_GT (countCalls ("AddHalf process 128 2"), 0);
    EXPECT_GT (countCalls ("Negate process 128 2"), 0);
    // The swap shuts AddHalf down exactly once, even though the audio thread was still processing.
    EXPECT_EQ (countCalls ("AddHalf shutdown"), 1);
}
