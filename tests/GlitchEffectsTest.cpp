/*
 * Tests the glitch effect states and the engine that chains them. allEffects builds, through
 * effect<State>, a factory for each effect that hands out a closure over its own fresh, seeded
 * state, and two checks run over the whole table: off or zero mix leaves audio bit-identical, and
 * hold-based effects give the same output whatever the block split. Other tests drive a single
 * state sample by sample with sampleBySample and watch its public fields, such as mode, length,
 * speed and capturing, or check exact sample layouts against ramp input. The last tests clamp
 * lengths through glitchSamples and run a full FxEngine with every effect on, checking for finite
 * output and no allocation after prepare.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "Audio/FxEngine.h"
#include "Audio/GlitchRegistry.h"
#include "EverythingOn.h"
#include "TestSignals.h"

#include <functional>
#include <set>

using namespace tezmo::fx;
namespace test = tezmo::test;

namespace
{
    /** A rising ramp on the left and its negation on the right: every sample tells where it came from. */
    juce::AudioBuffer<float> ramp (int frames)
    {
        // Two channels, as every effect here expects.
        juce::AudioBuffer<float> b (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            // Values are (i + 1) / frames, so none is zero and each is distinct. With frames = 4
            // the left channel is 0.25, 0.5, 0.75, 1.0, so an output of 0 always means silence and
            // a value shows its source index.
            b.setSample (0, i, (float) (i + 1) / (float) frames);
            b.setSample (1, i, -(float) (i + 1) / (float) frames);
        }
        return b;
    }

    /** Runs `step (block, n)` one sample at a time, calling `watch()` after each. */
    template <typename Step, typename Watch>
    void sampleBySample (juce::AudioBuffer<float>& signal, Step&& step, Watch&& watch)
    {
        // A one-sample scratch buffer reused for every step; the result is copied back into signal
        // before watch runs, so watch sees the state after each sample.
        juce::AudioBuffer<float> one (2, 1);
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            one.setSample (0, 0, signal.getSample (0, i));
            one.setSample (1, 0, signal.getSample (1, i));
            step (one, 1);
            signal.setSample (0, i, one.getSample (0, 0));
            signal.setSample (1, i, one.getSample (1, 0));
            watch();
        }
    }

    using Process = std::function<void (juce::AudioBuffer<float>&, int, bool on, float mix)>;

    /** Every glitch effect (but micro freeze, which lives in the chain) at typical settings, with a
        fresh seeded state per call of `make`. */
    struct Effect { const char* name; std::function<Process()> make; };

    // True when State has a member named random, found through the void_t detection idiom.
    template <typename T, typename = void> struct HasRandom : std::false_type {};
    template <typename T> struct HasRandom<T, std::void_t<decltype (std::declval<T&>().random)>> : std::true_type {};

    // Each call of make() creates a new state held by a shared_ptr, which keeps the returned
    // std::function copyable. Two processes made from one Effect therefore never share state.
    template <typename State, typename Call>
    Effect effect (const char* name, Call call)
    {
        return { name, [call]
        {
            auto state = std::make_shared<State>();
            // Seeding only the states that have a generator makes every run repeatable, so
            // whole-block and split runs can be compared bit for bit.
            if constexpr (HasRandom<State>::value)
                state->random.setSeed (7);
            return Process ([state, call] (juce::AudioBuffer<float>& b, int n, bool on, float mix) { call (*state, b, n, on, mix); });
        } };
    }

    // Fourteen effects, the registry's fifteen without micro freeze. The number arguments are each
    // state's settings at typical values.
    std::vector<Effect> allEffects()
    {
        return {
            effect<StutterState> ("stutter", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 1, 20.0f, 30.0f, 0.5f, mix, n); }),
            effect<EscalatingRepeatState> ("escalating", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 20.0f, 1.3f, mix, n); }),
            effect<AcceleratingRepeatState> ("accelerating", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 20.0f, 1.3f, mix, n); }),
            effect<DeceleratingRepeatState> ("decelerating", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 20.0f, 0.8f, mix, n); }),
            effect<PitchDownRepeatState> ("pitch-down", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 20.0f, 2.0f, mix, n); }),
            effect<ScatterState> ("scatter", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 20.0f, mix, n); }),
            effect<ReverseBurstState> ("reverse bursts", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 5.0f, 20.0f, mix, n); }),
            effect<GlitchGateState> ("glitch gate", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 5.0f, 0.5f, mix, n); }),
            effect<FreezeState> ("buffer freeze", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 20.0f, mix, n); }),
            effect<VinylStopState> ("vinyl stop", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 5.0f, 100.0f, mix, n); }),
            effect<BrokenDelayState> ("broken delay", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 10.0f, 0.5f, 1.0f, mix, n); }),
            effect<PitchJumpState> ("pitch jumps", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 5.0f, 20.0f, 12.0f, mix, n); }),
            effect<BackmaskState> ("backmask", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 10.0f, mix, n); }),
            effect<ShuffleState> ("buffer shuffle", [] (auto& s, auto& b, int n, bool on, float mix) { s.process (b, on, 20.0f, 4, mix, n); }),
        };
    }
}

TEST (GlitchEffects, RegistryListsFifteenEffectsInOrderOnTheLiveParameters)
{
    tezmo::FxParams params;
    // The rows point at the atomics inside params rather than holding copies, which the stores
    // below check.
    const auto rows = tezmo::glitchEffectsOf (params);
    const char* ids[] = { "stutter", "escalating_repeat", "accelerating_repeat", "decelerate_repeat", "pitch_down_repeat",
                          "scatter", "reverse_bursts", "glitch_gate", "buffer_freeze", "vinyl_stop", "broken_delay",
                          "pitch_jumps", "backmask", "micro_freeze", "buffer_shuffle" };
    ASSERT_EQ (rows.size(), 15u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_STREQ (rows[i].id, ids[i]);
    // Row 8 is buffer_freeze, so storing through its pointers must change params.freezeEnabled and
    // params.freezeMix.
    rows[8].enabled->store (true);
    rows[8].mix->store (0.25f);
    EXPECT_TRUE (params.freezeEnabled.load());
    EXPECT_EQ (params.freezeMix.load(), 0.25f);
}

// Two cases for each effect: off at full mix, and on at zero mix. Either must return the input
// unchanged to the last bit, not just close to it.
TEST (GlitchEffects, OffOrMixZeroLeavesTheBlockBitIdentical)
{
    const auto voice = test::noise (2, 3000, 4, 0.5f);
    for (const auto& e : allEffects())
        for (auto [on, mix] : { std::pair { false, 1.0f }, std::pair { true, 0.0f } })
        {
            // A fresh state for each case, so one case cannot leave the other anything to play.
            auto process = e.make();
            auto b = test::copyOf (voice);
            process (b, 3000, on, mix);
            EXPECT_TRUE (test::identical (b, voice)) << e.name << " on " << on;
        }
}

// Only the six effects that capture a hold and replay it are compared; the rest depend on block
// boundaries.
TEST (GlitchEffects, StutterRepeatsAndFreezeGiveTheSameOutputInOneBlockOrMany)
{
    const auto voice = test::noise (2, 20000, 5, 0.5f);
    for (const auto& e : allEffects())
    {
        const std::string name = e.name;
        if (! (name == "stutter" || name == "escalating" || name == "accelerating" || name == "decelerating"
               || name == "pitch-down" || name == "buffer freeze"))
            continue;
        auto whole = test::copyOf (voice);
        // Both runs start from equal seeded states, so any difference comes from the block split
        // alone.
        e.make() (whole, 20000, true, 0.8f);
        auto split = e.make();
        // The second run feeds the same voice through test::inBlocks with block sizes 1, 64, 333
        // and 4096.
        const auto pieces = test::inBlocks (voice, { 1, 64, 333, 4096 }, [&] (auto& b, int n) { split (b, n, true, 0.8f); });
        EXPECT_TRUE (test::identical (whole, pieces)) << e.name;
    }
}

TEST (Stutter, ReverseBounceAndCaptureLengths)
{
    // Randomness 0: one capture of L samples passes, then one forward and one reversed repeat.
    StutterState s;
    // Randomness is 0 here, so the seed has no effect on lengths.
    s.random.setSeed (1);
    const int L = 441;   // 10 ms
    const auto in = ramp (3 * L);
    auto out = test::copyOf (in);
    s.process (out, true, 1, 1.0f, 10.0f, 0.0f, 1.0f, 3 * L);
    for (int k = 0; k < L; ++k)
    {
        ASSERT_EQ (out.getSample (0, k), in.getSample (0, k)) << k;
        ASSERT_EQ (out.getSample (0, L + k), in.getSample (0, k)) << k;
        // Third span: out[2L + k] is in[L - 1 - k], so out[2L] is the last captured sample.
        ASSERT_EQ (out.getSample (0, 2 * L + k), in.getSample (0, L - 1 - k)) << k;
        // The right channel is reversed the same way, so both channels share one read position.
        ASSERT_EQ (out.getSample (1, 2 * L + k), in.getSample (1, L - 1 - k)) << k;
    }

    // A 1 ms hold: at least 64 samples, spread up to 70 only at full randomness.
    struct Case { float randomness; int lo, hi; };
    // At 44.1 kHz, 1 ms is about 44 samples, below the 64-sample floor, so randomness 0 and 0.5
    // both give 64. Only full randomness spreads the length, to between 68 and 70.
    for (auto c : { Case { 0.0f, 64, 64 }, Case { 0.5f, 64, 64 }, Case { 1.0f, 64, 70 } })
    {
        StutterState st;
        st.random.setSeed (3);
        std::set<int> lengths;
        auto signal = test::noise (2, 200000, 2, 0.3f);
        int lastMode = 0;
        // The watch records st.length each time st.mode turns to 1 from another mode; the set
        // keeps each distinct length once over 200000 samples.
        sampleBySample (signal, [&] (auto& b, int n) { st.process (b, true, 0, 100.0f, 1.0f, c.randomness, 1.0f, n); },
                        [&] { if (st.mode == 1 && lastMode != 1) lengths.insert (st.length); lastMode = st.mode; });
        ASSERT_GT (lengths.size(), 0u);
        EXPECT_EQ (*lengths.begin(), c.lo) << c.randomness;
        EXPECT_LE (*lengths.rbegin(), c.hi) << c.randomness;
        if (c.hi > c.lo)
            EXPECT_GE (*lengths.rbegin(), 68) << c.randomness;   // the spread really reaches up
    }
}

TEST (HoldRepeats, SpeedsChangeAtEachWrapAndAHoldChangeRecaptures)
{
    // Records state.speed whenever it changes while not capturing, so the capture phase and
    // repeats of one speed add nothing.
    auto speedsOf = [] (auto& state, auto process, int frames)
    {
        std::vector<float> speeds;
        auto signal = test::noise (2, frames, 6, 0.3f);
        sampleBySample (signal, process, [&]
        {
            if (! state.capturing && (speeds.empty() || speeds.back() != state.speed))
                speeds.push_back (state.speed);
        });
        return speeds;
    };

    AcceleratingRepeatState acc;
    // Each wrap multiplies the speed by 1.3: 1, 1.3, 1.69, 2.197.
    auto accSpeeds = speedsOf (acc, [&] (auto& b, int n) { acc.process (b, true, 2.0f, 1.3f, 1.0f, n); }, 400);
    ASSERT_GE (accSpeeds.size(), 4u);
    EXPECT_FLOAT_EQ (accSpeeds[0], 1.0f);
    EXPECT_FLOAT_EQ (accSpeeds[1], 1.3f);
    EXPECT_FLOAT_EQ (accSpeeds[2], 1.69f);
    // 1.3 cubed is not exact in float, hence a tolerance.
    EXPECT_NEAR (accSpeeds[3], 2.197f, 1.0e-5f);

    AcceleratingRepeatState fast;
    // With a factor of 5 the test expects 2 and then 4, not 5 and 25.
    auto fastSpeeds = speedsOf (fast, [&] (auto& b, int n) { fast.process (b, true, 2.0f, 5.0f, 1.0f, n); }, 400);
    ASSERT_GE (fastSpeeds.size(), 3u);
    EXPECT_FLOAT_EQ (fastSpeeds[1], 2.0f);
    EXPECT_FLOAT_EQ (fastSpeeds[2], 4.0f);

    // Pitch-down at 12 semitones: each 64-sample loop at half the speed, down to the 0.06 floor.
    PitchDownRepeatState down;
    // 64 * 12 = 768 samples, twelve 64-sample loops. Twelve semitones halves the speed each loop:
    // 1, 0.5, 0.25, 0.125, 0.0625, after which the next step, 0.03125, is below the floor and
    // becomes 0.06 and stays there.
    auto downSpeeds = speedsOf (down, [&] (auto& b, int n) { down.process (b, true, 1.0f, 12.0f, 1.0f, n); }, 64 * 12);
    const std::vector<float> expected { 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.06f };
    // Exact comparison works because halvings are exact in float and the floor is a constant.
    EXPECT_EQ (downSpeeds, expected);

    // A new hold while running starts a fresh capture.
    EscalatingRepeatState esc;
    auto block = test::noise (2, 1000, 8, 0.3f);
    // 1000 samples take the 10 ms hold (441 samples) through its capture, so the state is playing
    // back.
    esc.process (block, true, 10.0f, 1.3f, 1.0f, 1000);
    ASSERT_FALSE (esc.capturing);
    // A 5 ms hold differs from the running 10 ms, so a new capture starts. After 10 samples the
    // position is 10 and the length is 220, from 5 ms at 44.1 kHz (220.5) rounded down.
    esc.process (block, true, 5.0f, 1.3f, 1.0f, 10);
    EXPECT_TRUE (esc.capturing);
    EXPECT_EQ (esc.capturePosition, 10);
    EXPECT_EQ (esc.length, 220);
}

TEST (GlitchBufferEffects, GateBurstsStopsJumpsAndGrains)
{
    const auto voice = test::noise (2, 20000, 9, 0.5f);

    GlitchGateState open;
    auto gated = test::copyOf (voice);
    // With 0 as the fourth argument the gate stays open and the output matches the input bit for
    // bit.
    open.process (gated, true, 10.0f, 0.0f, 1.0f, 20000);
    EXPECT_TRUE (test::identical (gated, voice));

    GlitchGateState closed;
    auto halved = test::copyOf (voice);
    closed.process (halved, true, 10.0f, 1.0f, 0.5f, 20000);
    // A fully closed gate at mix 0.5 leaves each left sample at exactly half the input; halving is
    // exact, so equality is safe.
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ (halved.getSample (0, i), voice.getSample (0, i) * 0.5f) << i;

    // Probability 0 (or a jump rate of 0) never triggers.
    ReverseBurstState burst;
    VinylStopState vinyl;
    PitchJumpState jumps;
    auto a = test::copyOf (voice), b = test::copyOf (voice), c = test::copyOf (voice);
    // The zero second argument is the probability or rate, so none of the three ever triggers.
    burst.process (a, true, 0.0f, 10.0f, 1.0f, 20000);
    vinyl.process (b, true, 0.0f, 100.0f, 1.0f, 20000);
    jumps.process (c, true, 0.0f, 10.0f, 12.0f, 1.0f, 20000);
    EXPECT_TRUE (test::identical (a, voice));
    EXPECT_TRUE (test::identical (b, voice));
    EXPECT_TRUE (test::identical (c, voice));

    // A certain trigger: silent while recording 256 samples, then the recording backwards.
    ReverseBurstState sure;
    const auto in = ramp (512);
    auto out = test::copyOf (in);
    // A probability of 1000 makes the trigger certain. Per the checks, the first 256 samples are
    // silent while being recorded, then play backwards: out[256] is in[255] and out[511] is in[0].
    sure.process (out, true, 1000.0f, 1.0f, 1.0f, 512);
    for (int k = 0; k < 256; ++k)
    {
        ASSERT_EQ (out.getSample (0, k), 0.0f) << k;
        ASSERT_EQ (out.getSample (0, 256 + k), in.getSample (0, 255 - k)) << k;
    }

    // 60 ms at 44.1 kHz is 2646 samples with a 220-sample fade. 1 ms (about 44 samples) rises to
    // 128 with a 32-sample fade.
    EXPECT_EQ (ScatterState::grainAndFade (60.0f), std::make_pair (2646, 220));
    EXPECT_EQ (ScatterState::grainAndFade (1.0f), std::make_pair (128, 32));
}

TEST (GlitchBufferEffects, BackmaskPlaysEachBlocksFirstSegmentForwardThenReversed)
{
    // One state across four separate blocks, so each block must be handled on its own and nothing
    // carried over may leak into the next.
    BackmaskState mask;
    const auto in = ramp (512 * 4);
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> b (2, 512);
        for (int c = 0; c < 2; ++c)
            b.copyFrom (c, 0, in, c, block * 512, 512);
        // The expected layout: the block's first 256 samples unchanged, then those 256 reversed.
        mask.process (b, true, 1.0f, 1.0f, 512);
        for (int k = 0; k < 256; ++k)
        {
            ASSERT_EQ (b.getSample (0, k), in.getSample (0, block * 512 + k)) << block << " " << k;
            ASSERT_EQ (b.getSample (0, 256 + k), in.getSample (0, block * 512 + 255 - k)) << block << " " << k;
        }
    }
}

TEST (GlitchBufferEffects, ShuffleChunkChangesAndHugeHoldsStayInsideTheirBuffers)
{
    ShuffleState shuffle;
    shuffle.random.setSeed (2);
    auto voice = test::noise (2, 4096, 3, 0.5f);
    for (int round = 0; round < 30; ++round)
    {
        // Rounds cycle chunk counts 10, 5, 16 so the count changes while a shuffle is running.
        const int chunks = round % 3 == 0 ? 10 : round % 3 == 1 ? 5 : 16;
        shuffle.process (voice, true, 500.0f, chunks, 1.0f, 4096);
        // The checks apply only during playback, after a capture has finished.
        if (shuffle.capturing)
            continue;
        ASSERT_GE (shuffle.chunkPosition, 0);
        ASSERT_LT (shuffle.chunkPosition, shuffle.orderChunkLength);
        // All chunks of the order must fit inside the captured length, so no read runs past it.
        ASSERT_LE (shuffle.orderChunkLength * shuffle.orderSize, shuffle.length);
    }

    // Lengths from a hand-edited preset: clamped to two seconds, never an overflow.
    EXPECT_EQ (glitchSamples (1.0e30f, 64), maxGlitchSamples);
    EXPECT_EQ (glitchSamples (std::numeric_limits<float>::quiet_NaN(), 64), 64);
    EXPECT_EQ (glitchSamples (-5.0f, 256), 256);

    tezmo::FxEngine engine;
    tezmo::bench::switchEverythingOn (engine);
    auto& p = engine.params;
    // Every length parameter is set far past the clamp, as a hand-edited preset might do.
    for (auto* hold : { &p.stutterHoldMs, &p.escRepeatHoldMs, &p.accRepeatHoldMs, &p.decRepeatHoldMs, &p.pitchDownRepeatHoldMs,
                        &p.scatterGrainMs, &p.reverseBurstMs, &p.glitchGateStepMs, &p.freezeGrainMs, &p.vinylStopMs,
                        &p.brokenDelayMs, &p.pitchJumpMs, &p.backmaskSegmentMs, &p.bufferShuffleHoldMs })
        hold->store (1.0e30f);
    p.stutterRate = 1.0e-30f;
    // Rates and probabilities of 1000 keep the triggered effects firing in nearly every block.
    p.reverseBurstProbability = p.vinylStopProbability = p.pitchJumpRate = 1000.0f;
    const auto input = test::noise (2, 4096, 4, 0.5f);
    juce::AudioBuffer<float> work (2, 4096);
    // 60 blocks of 4096 give 245760 samples, enough for the stutter to capture a clamped hold.
    for (int b = 0; b < 60; ++b)
        engine.processBlock (input, work, 4096);
    EXPECT_EQ (engine.stutter.length, maxGlitchSamples);
    for (int i = 0; i < 4096; ++i)
        ASSERT_TRUE (std::isfinite (work.getSample (0, i)));
}

TEST (GlitchBufferEffects, NothingAllocatesFromTheFirstBlockWithEveryEffectOn)
{
    tezmo::FxEngine engine;
    // prepare(512) runs before the counter exists, so whatever it sets up is allowed to allocate.
    engine.prepare (512);
    tezmo::bench::switchEverythingOn (engine);
    // Zeroing the three EQ gains keeps the EQ out, so the test covers the glitch stages.
    engine.params.eqLo = engine.params.eqMid = engine.params.eqHi = 0.0f;   // only the glitch stages here
    const auto input = test::noise (2, 512, 9, 0.3f);
    juce::AudioBuffer<float> work (2, 512);
    // The counter is created only after the input and work buffers, so their allocations come
    // before it.
    test::AllocationCounter counter;
    for (int b = 0; b < 100; ++b)
        engine.processBlock (input, work, 512);
    // Zero over all 100 blocks, counting from the first, so nothing may allocate on first use.
    EXPECT_EQ (counter.count(), 0u);
}
