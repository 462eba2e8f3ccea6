#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <deque>

#include "AllocationCounter.h"
#include "Audio/FxEngine.h"
#include "EverythingOn.h"
#include "TestSignals.h"

using tezmo::FxEngine;
namespace test = tezmo::test;

namespace
{
    /** A clock that answers a script of readings; once the script is used up it repeats the last. */
    struct ScriptedClock
    {
        std::deque<double> readings;
        double last = 0.0;
        int reads = 0;

        double operator()()
        {
            ++reads;
            if (! readings.empty())
            {
                last = readings.front();
                readings.pop_front();
            }
            return last;
        }

        /** One block's readings: a start at `start`, then every later read `elapsed` ms after it. */
        void block (double start, double elapsed)
        {
            readings = { start, start + elapsed, start + elapsed, start + elapsed, start + elapsed };
        }
    };

    /** Runs enough blocks of a steady input for every start-up transient to pass; returns the last output. */
    juce::AudioBuffer<float> settle (FxEngine& engine, const juce::AudioBuffer<float>& input, int blocks = 60)
    {
        juce::AudioBuffer<float> work (2, input.getNumSamples());
        for (int b = 0; b < blocks; ++b)
            engine.processBlock (input, work, input.getNumSamples());
        return work;
    }

    float meanOf (const juce::AudioBuffer<float>& b, int channel)
    {
        double sum = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += b.getSample (channel, i);
        return (float) (sum / b.getNumSamples());
    }

    FxEngine::SourceHook dc (float value)
    {
        return [value] (juce::AudioBuffer<float>& side, int n)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (side.getWritePointer (c), value, n);
        };
    }
}

TEST (FxEngine, HooksEnterTheChainAtTheirPlaces)
{
    const auto silence = test::constant (2, 441, 0.0f);

    // Before the input gain: speech and synth are scaled by `gain`; soundboard and capture are not.
    struct Case { const char* name; std::function<void (FxEngine&)> install; float expectedRatio; };
    const Case cases[] = {
        { "preFx", [] (FxEngine& e) { e.preFxSource = dc (0.1f); }, 1.9952623f },
        { "synth", [] (FxEngine& e) { e.isSynthActive = [] { return true; }; e.synthSource = dc (0.1f); }, 1.9952623f },
        { "postFx", [] (FxEngine& e) { e.postFxSource = dc (0.1f); }, 1.0f },
        { "extra", [] (FxEngine& e) { e.extraSource = dc (0.1f); }, 1.0f },
        { "system", [] (FxEngine& e) { e.systemAudioSource = dc (0.1f); }, 1.0f },
    };
    for (const auto& c : cases)
    {
        FxEngine plain, boosted;
        c.install (plain);
        c.install (boosted);
        boosted.params.gain = 6.0f;
        const float a = meanOf (settle (plain, silence), 0);
        const float b = meanOf (settle (boosted, silence), 0);
        ASSERT_GT (std::abs (a), 0.01f) << c.name;
        EXPECT_NEAR (b / a, c.expectedRatio, 1.0e-3f) << c.name;
    }
}

TEST (FxEngine, SourceLevelsModsAndPan)
{
    const auto silence = test::constant (2, 441, 0.0f);

    FxEngine engine;
    engine.postFxSource = dc (0.1f);
    engine.systemAudioSource = dc (0.1f);
    engine.params.soundboardLevel = 0.5f;
    auto out = settle (engine, silence, 2);
    EXPECT_NEAR (out.getSample (0, 100), 0.1f * 0.5f + 0.1f * 0.8f, 1.0e-6f); // browserAudioVol 0.8

    // The synth only joins while it says it sounds.
    FxEngine quiet;
    bool sounding = false;
    int synthCalls = 0;
    quiet.isSynthActive = [&] { return sounding; };
    quiet.synthSource = [&] (juce::AudioBuffer<float>& b, int n) { ++synthCalls; dc (0.1f) (b, n); };
    settle (quiet, silence, 3);
    EXPECT_EQ (synthCalls, 0);
    sounding = true;
    settle (quiet, silence, 3);
    EXPECT_EQ (synthCalls, 3);

    // Audio mods work in place after the voice effects: what came before is theirs to change,
    // while the extra source and the soundboard come after them.
    FxEngine modded;
    modded.preFxSource = dc (0.3f);
    modded.modProcessor = [] (juce::AudioBuffer<float>& b, int n) { b.clear (0, n); };
    modded.extraSource = dc (0.05f);
    modded.postFxSource = dc (0.1f);
    out = settle (modded, silence, 4);
    EXPECT_NEAR (out.getSample (0, 200), 0.15f, 1.0e-6f);

    // Pan comes after every source.
    modded.params.pan = -1.0f;
    out = settle (modded, silence, 1);
    EXPECT_NEAR (out.getSample (0, 200), 0.15f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 200), 0.0f, 1.0e-6f);
}

TEST (FxEngine, OneChannelInputFeedsBothChannels)
{
    FxEngine engine;
    const auto mono = test::sine (1, 441, 440.0f, 0.5f);
    const auto out = settle (engine, mono, 40);
    EXPECT_GT (test::rms (out, 0, 0, 441), 0.1f);
    for (int i = 0; i < 441; ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i));
}

TEST (FxEngine, NonFiniteSamplesNeverReachTheOutput)
{
    FxEngine engine;
    engine.postFxSource = [] (juce::AudioBuffer<float>& b, int n)
    {
        b.clear();
        for (int i = 0; i < n; i += 3)
            b.setSample (i % 2, i, std::numeric_limits<float>::quiet_NaN());
        b.setSample (0, 1, std::numeric_limits<float>::infinity());
        b.setSample (1, 2, 5.0f);
    };
    auto input = test::sine (2, 256, 300.0f, 0.5f);
    input.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());

    juce::AudioBuffer<float> work (2, 256);
    for (int b = 0; b < 10; ++b)
    {
        engine.processBlock (input, work, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
            {
                const float s = work.getSample (c, i);
                ASSERT_TRUE (std::isfinite (s) && s >= -1.0f && s <= 1.0f) << b << " " << c << " " << i;
            }
    }
    EXPECT_EQ (work.getSample (1, 2), 1.0f); // a finite overshoot is clipped, not zeroed
}

TEST (FxEngine, PeaksAndScopeFollowTheLastBlock)
{
    FxEngine engine;
    std::vector<float> left, right;
    engine.copyScopeSnapshot (left, right);
    EXPECT_TRUE (left.empty() && right.empty());

    engine.postFxSource = [] (juce::AudioBuffer<float>& b, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            b.setSample (0, i, 0.25f * std::sin ((float) i));
            b.setSample (1, i, -0.5f);
        }
    };
    juce::AudioBuffer<float> input (2, 300), work (2, 300);
    input.clear();
    engine.processBlock (input, work, 300);
    engine.processBlock (input, work, 300);

    engine.copyScopeSnapshot (left, right);
    ASSERT_EQ (left.size(), 300u);
    ASSERT_EQ (right.size(), 300u);
    for (int i = 0; i < 300; ++i)
    {
        EXPECT_EQ (left[(size_t) i], work.getSample (0, i));
        EXPECT_EQ (right[(size_t) i], work.getSample (1, i));
    }
    EXPECT_NEAR (engine.peakRight.load(), 0.5f, 1.0e-6f);
    EXPECT_LE (engine.peakLeft.load(), 0.25f);
    EXPECT_GT (engine.peakLeft.load(), 0.24f);

    // A reader that takes nothing new keeps getting the same block.
    std::vector<float> again, againRight;
    engine.copyScopeSnapshot (again, againRight);
    EXPECT_EQ (again, left);
}

TEST (FxEngine, ScopeHistoryHoldsTheNewestLeftSamplesAcrossBlocks)
{
    FxEngine engine;
    engine.prepare (512);
    std::vector<float> left, right, history;
    engine.copyScopeSnapshot (left, right, history);
    EXPECT_TRUE (history.empty());

    // A left channel that counts its samples, so any gap or reordering shows.
    int counter = 0;
    engine.postFxSource = [&counter] (juce::AudioBuffer<float>& b, int n)
    {
        for (int i = 0; i < n; ++i)
            b.setSample (0, i, (float) (++counter % 1000) * 1.0e-4f);
    };

    juce::AudioBuffer<float> input (2, 4096), work (2, 4096);
    input.clear();
    std::vector<float> output;
    // Short blocks fill it, a long one replaces it whole, odd lengths wrap it anywhere.
    for (const int n : { 256, 256, 300, 100, 2000, 7, 1023, 513, 1024, 64 })
    {
        engine.processBlock (input, work, n);
        output.insert (output.end(), work.getReadPointer (0), work.getReadPointer (0) + n);

        engine.copyScopeSnapshot (left, right, history);
        const size_t expected = juce::jmin<size_t> (output.size(), 1024);
        ASSERT_EQ (history.size(), expected) << n;
        EXPECT_TRUE (std::equal (history.begin(), history.end(), output.end() - (std::ptrdiff_t) expected)) << n;
        ASSERT_EQ (left.size(), (size_t) n);
        EXPECT_TRUE (std::equal (left.begin(), left.end(), output.end() - n)) << n;
    }

    // A new stream starts a new history; publishing it allocates nothing.
    engine.prepare (512);
    test::AllocationCounter counter2;
    for (int b = 0; b < 3; ++b)
        engine.processBlock (input, work, 256);
    EXPECT_EQ (counter2.count(), 0u);
    engine.copyScopeSnapshot (left, right, history);
    EXPECT_EQ (history.size(), 768u);
}

TEST (FxEngine, OverloadVerdictNeedsTwentyBlocksAndLooksAtTheNewestFive)
{
    // 441 frames: T = 10 ms, B = 8 ms, overload above a mean of 7.2 ms.
    FxEngine engine;
    ScriptedClock clock;
    engine.setClockForTesting ([&clock] { return clock(); });
    std::vector<bool> verdicts;
    engine.onOverloadChanged = [&] (bool v) { verdicts.push_back (v); };

    juce::AudioBuffer<float> input (2, 441), work (2, 441);
    input.clear();
    auto run = [&] (double elapsed)
    {
        clock.block (1000.0, elapsed);
        engine.processBlock (input, work, 441);
    };

    for (int b = 0; b < 19; ++b)
        run (9.0);
    EXPECT_TRUE (verdicts.empty());
    EXPECT_FLOAT_EQ (engine.cpuLoadPercent.load(), 90.0f);

    run (9.0);
    ASSERT_EQ (verdicts, std::vector<bool> ({ true }));

    run (1.0); // mean of newest five = 7.4: still overloaded
    EXPECT_EQ (verdicts.size(), 1u);
    run (1.0); // 5.8
    EXPECT_EQ (verdicts, std::vector<bool> ({ true, false }));
    EXPECT_FLOAT_EQ (engine.cpuLoadPercent.load(), 10.0f);

    run (30.0); // newest five 9, 9, 1, 1, 30: overloaded again
    EXPECT_FLOAT_EQ (engine.cpuLoadPercent.load(), 100.0f);
    EXPECT_EQ (verdicts, std::vector<bool> ({ true, false, true }));

    // After the history is cleared nothing is judged until twenty blocks exist again; the last
    // verdict stands meanwhile.
    engine.clearBlockHistory();
    for (int b = 0; b < 19; ++b)
        run (1.0);
    EXPECT_EQ (verdicts.size(), 3u);
    EXPECT_TRUE (engine.isOverloaded());
    run (1.0);
    EXPECT_EQ (verdicts, std::vector<bool> ({ true, false, true, false }));
}

TEST (FxEngine, SteadyStateAllocatesNothing)
{
    FxEngine engine;
    tezmo::bench::switchEverythingOn (engine);
    engine.preFxSource = dc (0.01f);
    engine.postFxSource = dc (0.01f);
    engine.systemAudioSource = dc (0.01f);
    engine.params.soundboardReverbSend = 0.5f;
    const auto input = test::noise (2, 512, 9, 0.3f);
    juce::AudioBuffer<float> work (2, 512);

    // Warm up: effects that size their buffers for a setting do it on first use.
    for (int b = 0; b < 200; ++b)
        engine.processBlock (input, work, 512);

    test::AllocationCounter counter;
    for (int b = 0; b < 50; ++b)
        engine.processBlock (input, work, 512);
    EXPECT_EQ (counter.count(), 0u);
}

TEST (FxEngine, LateBlocksDropTheCostlyTiersInOrder)
{
    // 441 frames: T = 10 ms. Tier 1 needs < 4.8 ms, the delay < 6 ms, the reverb < 6.8 ms, each
    // judged on its own clock reading.
    struct Case { double tier1, tier2, tier3; bool modulation, delay, reverb; };
    const Case cases[] = {
        { 0.0, 0.0, 0.0, true, true, true },
        { 5.0, 5.5, 6.7, false, true, true },   // half the block gone: only the modulation tier drops
        { 5.0, 5.5, 6.9, false, true, false },
        { 4.7, 6.1, 6.1, true, false, true },
        { 9.0, 9.0, 9.0, false, false, false },
    };
    const auto input = test::noise (2, 441, 5, 0.2f);
    for (const auto& c : cases)
    {
        FxEngine engine;
        ScriptedClock clock;
        engine.setClockForTesting ([&clock] { return clock(); });
        engine.params.telephoneMix = 1.0f;
        engine.params.delayMix = 0.5f;
        engine.params.reverbMix = 0.5f;
        clock.readings = { 100.0, 100.0 + c.tier1, 100.0 + c.tier2, 100.0 + c.tier3, 100.0 + c.tier3 };

        juce::AudioBuffer<float> work (2, 441);
        engine.processBlock (input, work, 441);
        EXPECT_EQ (engine.telephoneLowLeft != 0.0f, c.modulation) << c.tier1;
        EXPECT_EQ (engine.delay.writeIndex != 0, c.delay) << c.tier2;
        EXPECT_EQ (engine.reverb.combIndex[0] != 0, c.reverb) << c.tier3;
        EXPECT_EQ (clock.reads, 5); // start, three tiers, end
    }
}
