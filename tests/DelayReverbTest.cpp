/*
 * Exercises the stereo delay and reverb states by feeding whole test signals through them block by
 * block and checking exact sample positions and values, then checks how the engine chains the
 * soundboard's reverb send and the main reverb. `DelayState::process` takes the buffer,
 * per-channel times in seconds, feedback, mix and frame count, and keeps its line and `writeIndex`
 * between calls. `ReverbState` must be `prepare`d before `process (buffer, mix, decay, n)`, and
 * carries its comb and allpass buffers and indices across blocks. Several tests snapshot or copy
 * that internal state to prove it moved, did not move, or matches a fresh one.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Audio/Effects/DelayReverb.h"
#include "Audio/FxEngine.h"

using tezmo::fx::DelayState;
using tezmo::fx::ReverbState;

namespace
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

    using Signal = std::vector<float>;

    /** Runs a whole stereo signal through `process` in blocks of `block` frames. */
    template <typename Process>
    void runInBlocks (Signal& left, Signal& right, int block, Process&& process)
    {
        // The right channel is taken to be as long as the left.
        const int total = (int) left.size();
        // Allocated once at the full block size; a shorter last block only uses its first `n`
        // frames, which is why `process` is told `n`.
        juce::AudioBuffer<float> buffer (2, block);
        for (int start = 0; start < total; start += block)
        {
            // The last block may be short: 4000 frames in blocks of 333 give twelve full blocks
            // and then 4 frames.
            const int n = juce::jmin (block, total - start);
            buffer.copyFrom (0, 0, left.data() + start, n);
            buffer.copyFrom (1, 0, right.data() + start, n);
            // `process` works in place, and its output is copied back over the input so the signal
            // ends up holding what the effect produced.
            process (buffer, n);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, left.begin() + start);
            std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, right.begin() + start);
        }
    }

    // `at` must lie below `length`.
    Signal impulse (int length, int at = 0, float value = 1.0f)
    {
        Signal s ((size_t) length, 0.0f);
        s[(size_t) at] = value;
        return s;
    }

    // Values lie in [-0.5, 0.5), and the same seed always gives the same signal.
    Signal noise (int length, juce::int64 seed)
    {
        juce::Random random (seed);
        Signal s ((size_t) length);
        for (auto& v : s)
            v = random.nextFloat() - 0.5f;
        return s;
    }

    bool allFinite (const Signal& s)
    {
        return std::all_of (s.begin(), s.end(), [] (float v) { return std::isfinite (v); });
    }

    // Exact comparison with no tolerance; a different channel count or length counts as unequal.
    bool bufferEquals (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (! std::equal (a.getReadPointer (c), a.getReadPointer (c) + a.getNumSamples(), b.getReadPointer (c)))
                return false;
        return true;
    }

    /** Indices and values of the non-zero samples. */
    std::vector<std::pair<int, float>> nonZero (const Signal& s)
    {
        std::vector<std::pair<int, float>> out;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] != 0.0f)
                out.emplace_back ((int) i, s[i]);
        return out;
    }
}

//==============================================================================
TEST (DelayReverbTest, ImpulseReturnsAfterEachLinesOwnTime)
{
    // The expected sample index of each channel's single echo; -1 leaves that channel's position
    // unchecked beyond its range.
    struct Case
    {
        float leftTime, rightTime;
        int leftDelay, rightDelay;
    };
    // Times the line cannot hold wrap around its 2 s; 0, negative and non-finite give one sample.
    const Case cases[] = {
        { 0.3f, 0.6f, 13230, 26460 },
        { 0.0f, -3.0f, 1, 1 },
        { 2.5f, 2.0f, 22050, 88200 },
        { kNaN, kInf, 1, 1 },
        { -kInf, 1.0e6f, 1, 88200 },       // 4.41e10 samples: far beyond an int, a whole number of laps
        { 100000.5f, -1.0e30f, 22050, 1 },
        { 3.0e38f, 0.01f, -1, 440 },      // left only has to stay inside the line; 0.01f is a hair under 0.01
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (juce::String (tc.leftTime) + " / " + juce::String (tc.rightTime));
        DelayState delay;
        // Long enough for the longest echo (88200) to land inside the signal, with 600 frames more
        // so `writeIndex` ends one lap round: 88800 % 88200 = 600.
        const int length = 88200 + 600;
        auto left = impulse (length), right = impulse (length, 0, 0.5f);
        // With feedback 0 and mix 1 only the echo is heard, so each channel holds exactly one
        // non-zero sample. At 44100 samples per second, 0.3 s gives 13230 and 2.5 s gives 110250 -
        // 88200 = 22050, while 2.0 s and 1e6 s (500000 whole laps) land on 88200 rather than 0.
        runInBlocks (left, right, 512, [&] (auto& b, int n) { delay.process (b, tc.leftTime, tc.rightTime, 0.0f, 1.0f, n); });

        const auto l = nonZero (left), r = nonZero (right);
        ASSERT_EQ (l.size(), 1u);
        ASSERT_EQ (r.size(), 1u);
        if (tc.leftDelay >= 0)
            EXPECT_EQ (l[0].first, tc.leftDelay);
        EXPECT_GE (l[0].first, 1);
        EXPECT_LE (l[0].first, 88200);
        EXPECT_EQ (l[0].second, 1.0f);
        EXPECT_EQ (r[0].first, tc.rightDelay);
        EXPECT_EQ (r[0].second, 0.5f);
        // The write position advances one slot per frame, whatever the delay times are.
        EXPECT_EQ (delay.writeIndex, length % 88200);
    }
}

TEST (DelayReverbTest, FeedbackRepeatsEachLineWithoutCrossFeed)
{
    DelayState delay;
    auto left = impulse (4000), right = Signal (4000, 0.0f);
    // Odd block length so echoes straddle block boundaries.
    runInBlocks (left, right, 333, [&] (auto& b, int n) { delay.process (b, 0.01f, 0.023f, 0.5f, 1.0f, n); });

    const auto l = nonZero (left);
    // A 0.01 s echo is 440 samples, so 4000 frames hold echoes at 440, 880, … 3960; the first is
    // at full level and each one after it is half the one before.
    ASSERT_EQ (l.size(), 9u); // 440, 880, ... 3960
    for (size_t k = 0; k < l.size(); ++k)
    {
        EXPECT_EQ (l[k].first, 440 * (int) (k + 1));
        EXPECT_FLOAT_EQ (l[k].second, std::pow (0.5f, (float) k));
    }
    // The right line got only silence, and nothing from the left is fed into it.
    EXPECT_TRUE (nonZero (right).empty());

    // Feedback is not limited: above 1 every echo is louder.
    DelayState loud;
    auto l2 = impulse (1400), r2 = Signal (1400, 0.0f);
    runInBlocks (l2, r2, 512, [&] (auto& b, int n) { loud.process (b, 0.01f, 0.01f, 1.5f, 1.0f, n); });
    // At feedback 1.5 the echoes grow: 1, 1.5, 2.25.
    EXPECT_FLOAT_EQ (l2[440], 1.0f);
    EXPECT_FLOAT_EQ (l2[880], 1.5f);
    EXPECT_FLOAT_EQ (l2[1320], 2.25f);
}

TEST (DelayReverbTest, DelayMixBlendsDryAndEcho)
{
    DelayState delay;
    auto left = impulse (14000), right = impulse (14000, 100);
    runInBlocks (left, right, 512, [&] (auto& b, int n) { delay.process (b, 0.3f, 0.3f, 0.0f, 0.5f, n); });

    // Mix 0.5 halves the dry impulse and sets the single echo (feedback 0) at half level; the
    // right impulse at 100 returns at 100 + 13230 = 13330.
    EXPECT_EQ (nonZero (left), (std::vector<std::pair<int, float>> { { 0, 0.5f }, { 13230, 0.5f } }));
    EXPECT_EQ (nonZero (right), (std::vector<std::pair<int, float>> { { 100, 0.5f }, { 13330, 0.5f } }));
}

TEST (DelayReverbTest, MixAtOrBelowZeroLeavesBlockAndStateUntouched)
{
    DelayState delay;
    ReverbState reverb;
    reverb.prepare();

    // Give both some history first.
    auto l = noise (3000, 1), r = noise (3000, 2);
    // Both states are run on noise first, so their lines and indices are far from a fresh state.
    runInBlocks (l, r, 512, [&] (auto& b, int n) {
        delay.process (b, 0.02f, 0.03f, 0.4f, 0.7f, n);
        reverb.process (b, 0.6f, 0.7f, n);
    });

    const auto line = delay.line;
    const auto writeIndex = delay.writeIndex;
    const auto combs = reverb.comb;
    const auto allpasses = reverb.allpass;
    const auto combIndex = reverb.combIndex;
    const auto allpassIndex = reverb.allpassIndex;

    // Zero, negative and NaN mix must all leave the block bit for bit as it was and advance no
    // index or line.
    for (float mix : { 0.0f, -0.5f, kNaN })
    {
        SCOPED_TRACE (mix);
        juce::AudioBuffer<float> block (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, std::sin ((float) (i + c)));
        const auto before = block;

        delay.process (block, 0.02f, 0.03f, 0.4f, mix, 512);
        reverb.process (block, mix, 0.7f, 512);

        EXPECT_TRUE (bufferEquals (block, before));
        EXPECT_TRUE (bufferEquals (delay.line, line));
        EXPECT_EQ (delay.writeIndex, writeIndex);
        for (size_t k = 0; k < combs.size(); ++k)
            EXPECT_TRUE (bufferEquals (reverb.comb[k], combs[k]));
        for (size_t k = 0; k < allpasses.size(); ++k)
            EXPECT_TRUE (bufferEquals (reverb.allpass[k], allpasses[k]));
        EXPECT_EQ (reverb.combIndex, combIndex);
        EXPECT_EQ (reverb.allpassIndex, allpassIndex);
    }
}

//==============================================================================
TEST (DelayReverbTest, ReverbLinesAndFirstReflection)
{
    ReverbState reverb;
    reverb.prepare();
    // After `prepare`, each comb and allpass buffer is exactly as long as its listed length.
    EXPECT_EQ (reverb.combLength, (std::array<int, 4> { 1309, 1636, 1812, 1927 }));
    EXPECT_EQ (reverb.allpassLength, (std::array<int, 2> { 220, 74 }));
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (reverb.comb[k].getNumSamples(), reverb.combLength[k]);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_EQ (reverb.allpass[k].getNumSamples(), reverb.allpassLength[k]);

    // Wet only: nothing until the shortest comb comes round, then a quarter of the decay
    // (the two allpasses each invert it).
    auto left = impulse (2000), right = impulse (2000, 0, -1.0f);
    // Mix 1 gives wet output only: the first non-zero sample comes when the shortest comb (1309)
    // comes round.
    runInBlocks (left, right, 256, [&] (auto& b, int n) { reverb.process (b, 1.0f, 0.8f, n); });
    for (int i = 0; i < 1309; ++i)
        ASSERT_EQ (left[(size_t) i], 0.0f) << i;
    EXPECT_FLOAT_EQ (left[1309], 0.2f);
    // The negative right impulse returns as -0.2, the same gain with the opposite sign.
    EXPECT_FLOAT_EQ (right[1309], -0.2f);

    // Decay 0: no tail at all, the dry signal is just scaled by 1 - mix.
    ReverbState dead;
    dead.prepare();
    auto dl = noise (3000, 3), dr = noise (3000, 4);
    const auto dryL = dl, dryR = dr;
    runInBlocks (dl, dr, 512, [&] (auto& b, int n) { dead.process (b, 0.25f, 0.0f, n); });
    for (size_t i = 0; i < dl.size(); ++i)
    {
        // Exact equality: with decay 0 the output is the dry signal times 1 - 0.25, with nothing
        // added.
        ASSERT_EQ (dl[i], 0.75f * dryL[i]) << i;
        ASSERT_EQ (dr[i], 0.75f * dryR[i]) << i;
    }
}

TEST (DelayReverbTest, ReverbKeepsItsScratchForPreparedBlockLengths)
{
    ReverbState reverb;
    reverb.prepare();
    juce::AudioBuffer<float> block (2, tezmo::FxEngine::maxPreparedBlock);
    block.clear();
    block.setSample (0, 0, 1.0f);

    // The first call sets up the `wet` scratch; its storage address is then kept for comparison.
    reverb.process (block, 0.5f, 0.5f, 512);
    const float* storage = reverb.wet.getReadPointer (0);
    for (int n : { tezmo::FxEngine::maxPreparedBlock, 64, 1, 4097 })
    {
        // Each of these lengths must reuse the same storage, only changing the reported sample
        // count.
        reverb.process (block, 0.5f, 0.5f, n);
        EXPECT_EQ (reverb.wet.getNumSamples(), n);
        EXPECT_EQ (reverb.wet.getReadPointer (0), storage) << "reallocated for " << n;
    }
}

//==============================================================================
// Feedback or decay that runs away must not leave the line broken for good.
TEST (DelayReverbTest, RunawayLinesRecover)
{
    // Feedback or decay of 2, infinity and NaN each get their own fresh states.
    for (float runaway : { 2.0f, kInf, kNaN })
    {
        SCOPED_TRACE (runaway);

        // Delay: a second of noise at the runaway feedback, then a clean lap at feedback 0.
        DelayState delay;
        auto l = noise (44100, 5), r = noise (44100, 6);
        runInBlocks (l, r, 512, [&] (auto& b, int n) { delay.process (b, 0.001f, 0.001f, runaway, 1.0f, n); });
        EXPECT_TRUE (allFinite (l) && allFinite (r));
        Signal quietL (90000, 0.0f), quietR (90000, 0.0f);
        // 90000 frames is more than one 88200 lap, so every slot of the line is written again at
        // feedback 0.
        runInBlocks (quietL, quietR, 512, [&] (auto& b, int n) { delay.process (b, 0.001f, 0.001f, 0.0f, 1.0f, n); });
        EXPECT_TRUE (allFinite (quietL) && allFinite (quietR));

        // Now it behaves exactly like a fresh line.
        DelayState fresh;
        // Both lines read and write the same slots only when their indices match, so only the
        // buffer contents can make the outputs differ.
        fresh.writeIndex = delay.writeIndex;
        auto al = impulse (3000), ar = impulse (3000, 7);
        auto bl = al, br = ar;
        runInBlocks (al, ar, 512, [&] (auto& b, int n) { delay.process (b, 0.01f, 0.02f, 0.5f, 0.5f, n); });
        runInBlocks (bl, br, 512, [&] (auto& b, int n) { fresh.process (b, 0.01f, 0.02f, 0.5f, 0.5f, n); });
        EXPECT_EQ (al, bl);
        EXPECT_EQ (ar, br);
        // Mix 0.5 on a 0.01 s echo of the unit impulse gives 0.5 at sample 440.
        EXPECT_FLOAT_EQ (al[440], 0.5f);

        // Reverb: the same at the runaway decay, then silence at decay 0 until even the allpasses,
        // which halve what they hold each lap, have let the largest float die away.
        ReverbState reverb;
        reverb.prepare();
        auto rl = noise (44100, 7), rr = noise (44100, 8);
        runInBlocks (rl, rr, 512, [&] (auto& b, int n) { reverb.process (b, 1.0f, runaway, n); });
        EXPECT_TRUE (allFinite (rl) && allFinite (rr));
        Signal ql (88200, 0.0f), qr (88200, 0.0f);
        runInBlocks (ql, qr, 512, [&] (auto& b, int n) { reverb.process (b, 1.0f, 0.0f, n); });

        ReverbState freshReverb;
        freshReverb.prepare();
        // The comb and allpass positions are copied for the same reason the delay's `writeIndex`
        // is.
        freshReverb.combIndex = reverb.combIndex;
        freshReverb.allpassIndex = reverb.allpassIndex;
        auto xl = impulse (3000), xr = impulse (3000, 11);
        auto yl = xl, yr = xr;
        runInBlocks (xl, xr, 512, [&] (auto& b, int n) { reverb.process (b, 0.5f, 0.5f, n); });
        runInBlocks (yl, yr, 512, [&] (auto& b, int n) { freshReverb.process (b, 0.5f, 0.5f, n); });
        EXPECT_EQ (xl, yl);
        EXPECT_EQ (xr, yr);
    }
}

//==============================================================================
namespace
{
    /** An engine whose time budget never runs out and whose soundboard plays one impulse. */
    struct EngineWithSoundboard
    {
        // The engine's clock is fixed at 0.
        tezmo::FxEngine engine;
        int blocksRendered = 0;

        EngineWithSoundboard()
        {
            engine.setClockForTesting ([] { return 0.0; });
            // The soundboard source writes into the side buffer only on its first call, 0.8 at
            // frame 10 on the left and -0.6 at frame 20 on the right; every later block stays
            // silent.
            engine.postFxSource = [this] (juce::AudioBuffer<float>& side, int)
            {
                if (blocksRendered++ == 0)
                {
                    side.setSample (0, 10, 0.8f);
                    side.setSample (1, 20, -0.6f);
                }
            };
        }

        // The mic input is silent, so anything in the output comes from the soundboard path.
        juce::AudioBuffer<float> run (int n)
        {
            juce::AudioBuffer<float> mic (2, n), work;
            mic.clear();
            engine.processBlock (mic, work, n);
            return work;
        }
    };
}

TEST (DelayReverbTest, SoundboardSendAndMainReverbShareOneState)
{
    constexpr int n = 512;
    EngineWithSoundboard rig;
    rig.engine.params.soundboardReverbSend = 0.6f;
    rig.engine.params.reverbMix = 0.4f;
    rig.engine.params.reverbDecay = 0.7f;

    // Reference: one state, the send pass first and the main pass over its result.
    ReverbState reference;
    reference.prepare();
    for (int block = 0; block < 6; ++block)
    {
        SCOPED_TRACE (block);
        juce::AudioBuffer<float> expected (2, n);
        expected.clear();
        if (block == 0)
        {
            expected.setSample (0, 10, 0.8f);
            expected.setSample (1, 20, -0.6f);
        }
        reference.process (expected, 0.6f * 0.5f, 0.5f, n);
        reference.process (expected, 0.4f, 0.7f, n);

        const auto out = rig.run (n);
        EXPECT_TRUE (bufferEquals (out, expected));
    }
}

TEST (DelayReverbTest, MainReverbStartsWithTheSoundboardTail)
{
    constexpr int n = 512;
    // One block with the given send fills the shared reverb state; then the send is switched off
    // and the main reverb is set fully wet.
    auto tailAfterSend = [] (float send)
    {
        EngineWithSoundboard rig;
        rig.engine.params.soundboardReverbSend = send;
        rig.run (n);
        rig.engine.params.soundboardReverbSend = 0.0f;
        rig.engine.params.reverbMix = 1.0f;
        // Long enough for the combs to come round.
        const auto out = rig.run (4 * n);
        return out.getMagnitude (0, 4 * n);
    };

    EXPECT_GT (tailAfterSend (1.0f), 0.01f);
    // With no send and a silent mic there is nothing to reverberate, so the output is exactly
    // zero.
    EXPECT_EQ (tailAfterSend (0.0f), 0.0f);
}
