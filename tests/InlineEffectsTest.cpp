/*
 * Tests the FxEngine effect stages on two-channel buffers at 44.1 kHz. Every engine comes from
 * makeEngine with a fixed random seed, so stages that draw random numbers repeat exactly. Stages
 * are wrapped as Stage callables and run either in one call or over consecutive views of the same
 * buffer in cycling block sizes. This checks that phase, envelope and window state carry across
 * block boundaries. Expected values are worked out from the stage parameters, and several tests
 * read the engine's public state fields directly. The last test switches on params one at a time
 * for processBlock and uses a test clock to see which stages run.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "Audio/FxEngine.h"

using tezmo::FxEngine;
using Buffer = juce::AudioBuffer<float>;

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// Used as out-of-range parameters to check that stages still give defined output.
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

std::unique_ptr<FxEngine> makeEngine()
{
    auto engine = std::make_unique<FxEngine>();
    // Same seed for every engine, so two engines make the same random micro freeze choices; the
    // block-split test depends on this.
    engine->seedRandomGenerators (1234);
    return engine;
}

// Channel is the outer loop, so a stateful value callback, such as the seeded noise below, is
// called for all of channel 0 before channel 1.
Buffer filled (int n, const std::function<float (int channel, int frame)>& value)
{
    Buffer b (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, value (c, i));
    return b;
}

Buffer constant (int n, float v) { return filled (n, [v] (int, int) { return v; }); }

// The same sine on both channels, counting 44100 frames per second; for example, 441 Hz has a
// 100-frame period.
Buffer sine (int n, double hz, float amplitude)
{
    return filled (n, [=] (int, int i) { return amplitude * (float) std::sin (twoPi * hz * i / 44100.0); });
}

/** Peak amplitude of a steady sine, from its RMS over [start, start + length). */
float sineAmplitude (const Buffer& b, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    // For a sine of peak A the mean square is A²/2, so sqrt(2 * sum / length) gives A back:
    // exactly over whole periods, closely otherwise.
    return (float) std::sqrt (2.0 * sum / length);
}

using Stage = std::function<void (FxEngine&, Buffer&, int)>;

/** Runs a stage over the buffer in consecutive blocks of the given (cycling) sizes. */
void runInBlocks (FxEngine& engine, Buffer& b, const Stage& stage, std::initializer_list<int> sizes)
{
    const int total = b.getNumSamples();
    int start = 0;
    // The size iterator wraps to the first size after the last. For example, 8820 frames with
    // {1000, 7} run as 1000, 7, 1000, 7, and so on, and the final block is cut to what remains.
    for (auto it = sizes.begin(); start < total; ++it)
    {
        if (it == sizes.end())
            it = sizes.begin();
        const int len = juce::jmin (*it, total - start);
        // The view points into b's channel data from start onward, so the stage writes straight
        // into b; one block affects the next only through engine state.
        Buffer view (b.getArrayOfWritePointers(), 2, start, len);
        stage (engine, view, len);
        start += len;
    }
}

// One call over the whole buffer, the reference for the block-split runs.
void runOnce (FxEngine& engine, Buffer& b, const Stage& stage) { stage (engine, b, b.getNumSamples()); }
} // namespace

TEST (InlineEffects, StatelessStagesMapKnownSamples)
{
    // Each factory returns a Stage that captures its parameter by value.
    const auto gate = [] (float t) { return [t] (FxEngine& e, Buffer& b, int n) { e.processNoiseGate (b, n, t); }; };
    const auto distort = [] (float d) { return [d] (FxEngine& e, Buffer& b, int n) { e.processDistortion (b, n, d); }; };
    const auto crush = [] (float bits) { return [bits] (FxEngine& e, Buffer& b, int n) { e.processBitcrush (b, n, bits); }; };

    struct Case { const char* what; Stage stage; float in, out; };
    // The gate scales a sample under the threshold by sample / threshold: 0.05 / 0.1 gives 0.025.
    // With a threshold of 1e-12 the divisor becomes 1e-9, so 1e-13 * 1e-13 / 1e-9 = 1e-17. For
    // bitcrush, 3.9 bits truncates to 3, a step of 1/8, so 0.32 rounds to 0.375; both 1.9 and 0.5
    // give a step of 0.5.
    const Case cases[] = {
        { "gate halves a sample at half the threshold", gate (0.1f), 0.05f, 0.025f },
        { "gate keeps the sign", gate (0.1f), -0.05f, -0.025f },
        { "gate passes the threshold itself", gate (0.1f), 0.1f, 0.1f },
        { "gate passes louder samples", gate (0.1f), -0.5f, -0.5f },
        { "gate divides by at least 1e-9", gate (1.0e-12f), 1.0e-13f, 1.0e-17f },
        { "distortion 1 on full scale", distort (1.0f), 1.0f, 1.5f / 11.0f * std::tanh (11.0f) },
        { "distortion 1 is odd", distort (1.0f), -1.0f, -1.5f / 11.0f * std::tanh (11.0f) },
        { "distortion 0.5", distort (0.5f), 0.1f, 1.25f / 6.0f * std::tanh (0.6f) },
        { "bitcrush 16 keeps 65536 levels", crush (16.0f), 0.3f, std::round (0.3f * 65536.0f) / 65536.0f },
        { "bitcrush 0.5 rounds down to a multiple of 0.5", crush (0.5f), 0.2f, 0.0f },
        { "bitcrush rounds halves away from zero", crush (0.5f), 0.25f, 0.5f },
        { "bitcrush rounds negative halves away from zero", crush (0.5f), -0.25f, -0.5f },
        { "bitcrush 1.9 still has one bit", crush (1.9f), 0.76f, 1.0f },
        { "bitcrush 3.9 truncates to 3 bits", crush (3.9f), 0.32f, 0.375f },
        { "bitcrush 40 is transparent to a float", crush (40.0f), 0.3f, 0.3f },
        { "bitcrush beyond any integer", crush (1.0e30f), 0.3f, 0.3f },
        { "bitcrush infinite", crush (infinity), -0.7f, -0.7f },
    };

    auto engine = makeEngine();
    for (const auto& c : cases)
    {
        auto b = constant (4, c.in);
        runOnce (*engine, b, c.stage);
        // The tolerance is relative to the expected value, so a case expecting 0 must match
        // exactly.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (b.getSample (ch, 3), c.out, 2.0e-6f * std::abs (c.out)) << c.what;
    }
}

TEST (InlineEffects, CompressorFollowsTheBlockPeak)
{
    auto engine = makeEngine();

    // A constant 1.0 drives the envelope to 1 and the gain to 1 / (3 * 0.3 / 0.7 + 1).
    auto loud = constant (44100, 1.0f);
    engine->processCompressor (loud, 44100, 0.7f, 4.0f, 0.01f, 0.1f);
    // (A float one-pole settles a few ulps of its step short of the target.)
    EXPECT_NEAR (engine->compEnvelope, 1.0f, 5.0e-5f);
    // With the settled envelope at 1, the formula above gives 1 / (0.9 / 0.7 + 1) = 0.4375 on both
    // channels.
    EXPECT_NEAR (loud.getSample (0, 44099), 0.4375f, 5.0e-5f);
    EXPECT_NEAR (loud.getSample (1, 44099), 0.4375f, 5.0e-5f);

    // After one release time of silence the envelope has fallen to 1/e.
    auto quiet = constant (4410, 0.0f);
    // 4410 frames at 44100 Hz is exactly the 0.1 s release passed in.
    engine->processCompressor (quiet, 4410, 0.7f, 4.0f, 0.01f, 0.1f);
    EXPECT_NEAR (engine->compEnvelope, std::exp (-1.0f), 1.0e-3f);

    // Below the threshold the signal passes untouched; the louder channel sets the envelope.
    auto fresh = makeEngine();
    // The envelope follows the larger magnitude across both channels, 0.6. That is still under
    // 0.7, so the samples must come out bit for bit unchanged.
    auto belowThreshold = filled (44100, [] (int c, int) { return c == 0 ? 0.5f : -0.6f; });
    fresh->processCompressor (belowThreshold, 44100, 0.7f, 4.0f, 0.01f, 0.1f);
    EXPECT_NEAR (fresh->compEnvelope, 0.6f, 5.0e-5f);
    EXPECT_EQ (belowThreshold.getSample (0, 44099), 0.5f);
    EXPECT_EQ (belowThreshold.getSample (1, 44099), -0.6f);

    // Zero threshold and zero time constants stay finite and still reduce.
    auto guarded = makeEngine();
    auto b = constant (64, 0.5f);
    // A threshold of 0 with zero attack and release must still give a positive, finite output
    // under 0.001 for an input of 0.5.
    guarded->processCompressor (b, 64, 0.0f, 4.0f, 0.0f, 0.0f);
    EXPECT_TRUE (std::isfinite (b.getSample (0, 63)));
    EXPECT_GT (b.getSample (0, 63), 0.0f);
    EXPECT_LT (b.getSample (0, 63), 0.001f);
}

TEST (InlineEffects, TremoloGainFollowsTheRunningFrameCount)
{
    auto engine = makeEngine();
    auto b = constant (8820, 1.0f);
    // 5 Hz is an 8820-frame period; blocks of 1000 and 7 do not line up with it, so the gain must
    // follow the running count.
    runInBlocks (*engine, b, [] (FxEngine& e, Buffer& x, int n) { e.processTremolo (x, n, 5.0f, 1.0f); }, { 1000, 7 });

    // The count advances by every frame processed, 8820 in all.
    EXPECT_EQ (engine->tremoloSampleCount, 8820);
    // Gain is 0.5 at phase 0, 0 at a quarter period, 0.5 at half and 1 at three quarters; these
    // points fit 1 - depth * (1 + sin) / 2.
    const std::pair<int, float> expected[] = { { 0, 0.5f }, { 2205, 0.0f }, { 4410, 0.5f }, { 6615, 1.0f } };
    for (auto [frame, gain] : expected)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (b.getSample (ch, frame), gain, 1.0e-5f) << "frame " << frame;

    // Ten hours in, the phase is still exact to the sample.
    auto late = makeEngine();
    // 44100 * 3600 * 10 frames is 180000 whole periods of 8820, so this block must start at phase
    // 0, just like a fresh engine.
    late->tremoloSampleCount = (juce::int64) 44100 * 3600 * 10;
    auto c = constant (2206, 1.0f);
    late->processTremolo (c, 2206, 5.0f, 1.0f);
    EXPECT_NEAR (c.getSample (0, 0), 0.5f, 1.0e-5f);
    EXPECT_NEAR (c.getSample (0, 2205), 0.0f, 1.0e-5f);

    // Half depth swings between 0.5 and 1.
    auto half = makeEngine();
    auto d = constant (6616, 1.0f);
    // Depth 0.5 in the same formula gives 0.5 at a quarter period and 1 at three quarters.
    half->processTremolo (d, 6616, 5.0f, 0.5f);
    EXPECT_NEAR (d.getSample (0, 2205), 0.5f, 1.0e-5f);
    EXPECT_NEAR (d.getSample (0, 6615), 1.0f, 1.0e-5f);
}

TEST (InlineEffects, RingModulatorCarrierContinuesAcrossBlocks)
{
    for (float mix : { 1.0f, 0.5f })
    {
        auto engine = makeEngine();
        auto b = constant (4410, 1.0f);
        // 441 Hz is a 100-frame carrier period, and blocks of 37, 100 and 1 keep moving where each
        // block starts within it.
        runInBlocks (*engine, b, [mix] (FxEngine& e, Buffer& x, int n) { e.processRingMod (x, n, 441.0f, mix); }, { 37, 100, 1 });

        for (int i = 0; i < 4410; ++i)
        {
            const float carrier = (float) std::sin (twoPi * i / 100.0);
            // A constant input of 1 comes out as the dry part (1 - mix) plus mix times a carrier
            // that starts at phase 0; ASSERT stops at the first wrong frame.
            ASSERT_NEAR (b.getSample (0, i), 1.0f - mix + mix * carrier, 2.0e-4f) << "mix " << mix << " frame " << i;
            ASSERT_NEAR (b.getSample (1, i), 1.0f - mix + mix * carrier, 2.0e-4f) << "mix " << mix << " frame " << i;
        }
        // The stored phase stays wrapped into [0, 2*pi); 6.2831855f is 2*pi as a float.
        EXPECT_GE (engine->ringModPhase, 0.0f);
        EXPECT_LT (engine->ringModPhase, 6.2831855f);
    }
}

TEST (InlineEffects, MicroFreezeHoldsTheFirstSampleOfEachWindow)
{
    // Channel 0 rises by 0.001 per frame and channel 1 is its negative, so every frame has its own
    // value and a held frame is easy to spot.
    const auto ramp = [] (int n) { return filled (n, [] (int c, int i) { return (c == 0 ? 1.0f : -1.0f) * (float) i * 0.001f; }); };
    const auto freeze = [] (bool on, float holdMs, float density, float mix)
    {
        return [=] (FxEngine& e, Buffer& b, int n) { e.processMicroFreeze (b, n, on, holdMs, density, mix); };
    };

    // Windows of the given length (hold 1 ms is 44 frames, never under 2, huge holds saturate).
    struct Case { const char* what; float holdMs; int window; };
    // The window is hold times 44.1 frames, truncated: 1 ms gives 44.1 → 44, and 8 ms gives 352.8
    // → 352. A window of 1000000 is longer than the 1000-frame buffer, so every frame holds frame
    // 0.
    const Case cases[] = {
        { "1 ms", 1.0f, 44 },
        { "8 ms", 8.0f, 352 },
        { "10 ms", 10.0f, 441 },
        { "0 ms", 0.0f, 2 },
        { "negative", -5.0f, 2 },
        { "not a number", notANumber, 2 },
        { "huge", 1.0e30f, 1000000 },
        { "infinite", infinity, 1000000 },
    };
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        auto b = ramp (1000);
        auto in = ramp (1000);
        // Density 1 and mix 1 freeze every window fully, while the odd block sizes split windows
        // across calls.
        runInBlocks (*engine, b, freeze (true, c.holdMs, 1.0f, 1.0f), { 30, 1, 250 });
        for (int i = 0; i < 1000; ++i)
        {
            // Start of the window that holds i; for example, i = 50 with a 44-frame window gives
            // 44.
            const int first = (i / c.window) * c.window;
            ASSERT_EQ (b.getSample (0, i), in.getSample (0, first)) << c.what << " frame " << i;
            ASSERT_EQ (b.getSample (1, i), in.getSample (1, first)) << c.what << " frame " << i;
        }
    }

    // Mix blends the held sample with the live one; density 0 never freezes.
    {
        auto engine = makeEngine();
        auto b = ramp (100);
        engine->processMicroFreeze (b, 100, true, 1.0f, 1.0f, 0.5f);
        // Frame 43 is still in the first window: the held value is frame 0 (0), the live one
        // 0.043, and half mix gives 0.5 * 0.043. Frame 50 lies in the window that starts at 44, so
        // it holds 0.044.
        EXPECT_FLOAT_EQ (b.getSample (0, 43), 0.5f * 0.043f);
        EXPECT_FLOAT_EQ (b.getSample (0, 50), 0.5f * 0.050f + 0.5f * 0.044f);
        EXPECT_FLOAT_EQ (b.getSample (1, 50), -0.5f * 0.050f - 0.5f * 0.044f);

        auto never = makeEngine();
        auto c = ramp (2000);
        // With density 0 the ramp comes out unchanged, frame for frame.
        never->processMicroFreeze (c, 2000, true, 1.0f, 0.0f, 1.0f);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (c.getSample (0, i), (float) i * 0.001f);
    }

    // Density 0.5 freezes about half of the windows.
    {
        auto engine = makeEngine();
        // 2000 windows of 44 frames each. On the ramp, a window's second frame equals its first
        // only if the window was frozen.
        auto b = ramp (44 * 2000);
        engine->processMicroFreeze (b, b.getNumSamples(), true, 1.0f, 0.5f, 1.0f);
        int frozen = 0;
        for (int w = 0; w < 2000; ++w)
            frozen += b.getSample (0, w * 44 + 1) == b.getSample (0, w * 44) ? 1 : 0;
        // With the fixed seed the count repeats from run to run; the bounds allow 150 either side
        // of 1000.
        EXPECT_GT (frozen, 850);
        EXPECT_LT (frozen, 1150);
    }

    // Switched off (or at mix 0) it leaves the block alone and forgets its window, so switching
    // on again starts a fresh window at the first frame.
    for (auto [on, mix] : { std::pair { false, 1.0f }, std::pair { true, 0.0f } })
    {
        auto engine = makeEngine();
        auto b = ramp (100);
        engine->processMicroFreeze (b, 10, true, 1.0f, 1.0f, 1.0f);
        // After 10 frames of a 44-frame window, 34 remain.
        ASSERT_EQ (engine->microFreezeCountdown, 34);

        auto untouched = ramp (100);
        engine->processMicroFreeze (untouched, 100, on, 1.0f, 1.0f, mix);
        // The call that leaves the block alone also clears the countdown.
        EXPECT_EQ (engine->microFreezeCountdown, 0);
        EXPECT_EQ (untouched.getSample (0, 99), 99.0f * 0.001f);

        auto again = ramp (100);
        engine->processMicroFreeze (again, 100, true, 1.0f, 1.0f, 1.0f);
        // Frame 43 holds frame 0 and frame 44 starts a new window, so the window restarted at
        // frame 0 of this call.
        EXPECT_EQ (again.getSample (0, 43), 0.0f);
        EXPECT_EQ (again.getSample (0, 44), 44.0f * 0.001f);
    }
}

TEST (InlineEffects, PhaserWithoutSweepIsAFirstOrderAllpassMix)
{
    // Depth 0 parks the break frequency at 200 Hz: half dry plus half all-pass passes DC,
    // leaves a 200 Hz tone at cos(45 degrees) and all but cancels the top of the band.
    struct Case { double hz; float amplitude; float tolerance; };
    const Case cases[] = { { 200.0, 0.70710678f, 0.003f }, { 20000.0, 0.0f, 0.01f } };
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        auto b = sine (44100, c.hz, 1.0f);
        engine->processPhaser (b, 44100, 1.0f, 0.0f, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (sineAmplitude (b, ch, 22050, 22050), c.amplitude, c.tolerance) << c.hz << " Hz";
    }

    auto engine = makeEngine();
    auto dc = constant (4410, 1.0f);
    engine->processPhaser (dc, 4410, 2.0f, 1.0f, 1.0f);
    EXPECT_NEAR (dc.getSample (0, 4409), 1.0f, 0.05f);   // swept, the all-pass still passes DC
    // After 4410 frames at 2 Hz the phase has advanced 2*pi * 2 * 0.1 = 0.4*pi, wrapped into [0,
    // 2*pi).
    EXPECT_NEAR (engine->phaserPhase, (float) std::fmod (twoPi * 2.0 * 4410 / 44100.0, twoPi), 1.0e-4f);
}

TEST (InlineEffects, TelephoneKeepsTheVoiceBand)
{
    auto engine = makeEngine();
    auto dc = constant (1000, 1.0f);
    engine->processTelephone (dc, 1000, 1.0f);
    EXPECT_GT (dc.getSample (0, 0), 0.1f);
    // DC gets through at the first frame but is filtered out by frame 999 on both channels.
    EXPECT_NEAR (dc.getSample (0, 999), 0.0f, 1.0e-5f);
    EXPECT_NEAR (dc.getSample (1, 999), 0.0f, 1.0e-5f);

    const auto level = [] (double hz)
    {
        auto e = makeEngine();
        auto b = sine (44100, hz, 0.05f);
        e->processTelephone (b, 44100, 1.0f);
        // Amplitude of a 0.05 tone after the stage, over the second half-second.
        return sineAmplitude (b, 0, 22050, 22050);
    };
    const float low = level (50.0), mid = level (1000.0), high = level (12000.0);
    EXPECT_GT (mid, 0.15f);   // gained up by the saturator's drive
    // 1 kHz must be more than three times the 50 Hz level and more than twice the 12 kHz level.
    EXPECT_GT (mid, 3.0f * low);
    EXPECT_GT (mid, 2.0f * high);

    // Mix 0.5 keeps half of the dry signal.
    auto half = makeEngine();
    auto b = constant (1000, 1.0f);
    half->processTelephone (b, 1000, 0.5f);
    // The wet part of DC is gone by frame 999, leaving half of the dry 1.0.
    EXPECT_NEAR (b.getSample (0, 999), 0.5f, 1.0e-5f);
}

TEST (InlineEffects, LoudMicStagesLimitWithoutInverting)
{
    auto engine = makeEngine();
    auto b = constant (8, 1.0f);
    engine->processLoudMicPre (b, 8, 0.95f, 0.05f, 1.0f, 1.0f);
    EXPECT_NEAR (b.getSample (0, 0), 0.6640368f, 1.0e-6f);
    // The post stage runs on the pre stage's output, so the second value includes both; a constant
    // input gives the same value on every frame and channel.
    engine->processLoudMicPost (b, 8, 0.95f, 0.05f);
    EXPECT_NEAR (b.getSample (0, 0), 0.5650429f, 1.0e-6f);
    EXPECT_NEAR (b.getSample (1, 7), 0.5650429f, 1.0e-6f);

    // Gains: a factor of 0 or below is -100 dB, not silence; factors multiply around the limiter.
    struct Gains { float pre, post, out; };
    // Pre factors of 0 and -1 must give the same output, the -100 dB floor; 2 and 0.5 give 0.5 *
    // tanh(1.6).
    for (const auto& g : { Gains { 0.0f, 1.0f, std::tanh (0.8e-5f) }, Gains { -1.0f, 1.0f, std::tanh (0.8e-5f) },
                           Gains { 2.0f, 0.5f, 0.5f * std::tanh (1.6f) } })
    {
        auto x = constant (4, 1.0f);
        engine->processLoudMicPre (x, 4, 0.95f, 0.05f, g.pre, g.post);
        EXPECT_NEAR (x.getSample (0, 3), g.out, 1.0e-4f * g.out) << g.pre << " / " << g.post;
    }

    // Ceilings at or below zero (headroom above the threshold, or hand-edited values) keep
    // the output finite, small and of the input's sign.
    struct Limits { float threshold, headroom; };
    // Ceilings of threshold minus headroom at zero, below zero, or with a NaN threshold.
    for (const auto& l : { Limits { 0.1f, 0.3f }, Limits { 0.0f, 0.0f }, Limits { -0.5f, 0.2f }, Limits { 0.3f, 0.3f }, Limits { notANumber, 0.1f } })
    {
        for (float in : { 1.0f, -1.0f, 0.25f, -0.0001f })
        {
            auto pre = constant (2, in);
            engine->processLoudMicPre (pre, 2, l.threshold, l.headroom, 1.0f, 1.0f);
            auto post = constant (2, in);
            engine->processLoudMicPost (post, 2, l.threshold, l.headroom);
            for (const auto* out : { &pre, &post })
            {
                const float y = out->getSample (0, 1);
                EXPECT_TRUE (std::isfinite (y)) << l.threshold << " / " << l.headroom << " in " << in;
                // The sign must survive: a positive input gives a positive output and a negative
                // one a negative output, down to -0.0001.
                EXPECT_EQ (std::signbit (y), std::signbit (in)) << l.threshold << " / " << l.headroom << " in " << in;
                EXPECT_GT (std::abs (y), 0.0f);
            }
            // When the ceiling is under 0.001 the post stage must stay within 0.001. A NaN
            // threshold makes this comparison false, so that case checks only the three
            // expectations above.
            if (l.threshold - l.headroom < 0.001f)
                EXPECT_LE (std::abs (post.getSample (0, 1)), 0.001f);
        }
    }
}

TEST (InlineEffects, AutoPanSweepsBetweenTheChannels)
{
    auto engine = makeEngine();
    auto b = constant (8820, 1.0f);
    // 5 Hz again, an 8820-frame period, run in blocks of 512 and 3.
    runInBlocks (*engine, b, [] (FxEngine& e, Buffer& x, int n) { e.processAutoPan (x, n, 5.0f, 1.0f); }, { 512, 3 });

    struct Point { int frame; float left, right; };
    // At phase 0 and at half a period both sides sit at cos(pi/4) = 0.7071, equal power. At a
    // quarter period everything is on the right, at three quarters everything is on the left.
    for (const auto& p : { Point { 0, 0.70710678f, 0.70710678f }, Point { 2205, 0.0f, 1.0f },
                           Point { 4410, 0.70710678f, 0.70710678f }, Point { 6615, 1.0f, 0.0f } })
    {
        EXPECT_NEAR (b.getSample (0, p.frame), p.left, 1.0e-3f) << "frame " << p.frame;
        EXPECT_NEAR (b.getSample (1, p.frame), p.right, 1.0e-3f) << "frame " << p.frame;
    }

    // Half depth never leaves either side silent.
    auto half = makeEngine();
    auto c = constant (6616, 1.0f);
    half->processAutoPan (c, 6616, 5.0f, 0.5f);
    // At half depth the pan angle reaches only 0.75 or 0.25 of pi/2, so the quieter side keeps
    // about 0.38.
    EXPECT_NEAR (c.getSample (0, 2205), std::cos (0.75f * 1.5707964f), 1.0e-3f);
    EXPECT_NEAR (c.getSample (1, 6615), std::sin (0.25f * 1.5707964f), 1.0e-3f);
}

TEST (InlineEffects, EveryStageGivesTheSameOutputInOneBlockOrSeveral)
{
    struct Case { const char* name; Stage stage; };
    const Case cases[] = {
        { "noise gate", [] (FxEngine& e, Buffer& b, int n) { e.processNoiseGate (b, n, 0.2f); } },
        { "compressor", [] (FxEngine& e, Buffer& b, int n) { e.processCompressor (b, n, 0.3f, 6.0f, 0.002f, 0.05f); } },
        { "distortion", [] (FxEngine& e, Buffer& b, int n) { e.processDistortion (b, n, 0.7f); } },
        { "bitcrush", [] (FxEngine& e, Buffer& b, int n) { e.processBitcrush (b, n, 5.0f); } },
        { "tremolo", [] (FxEngine& e, Buffer& b, int n) { e.processTremolo (b, n, 7.0f, 0.8f); } },
        { "ring modulator", [] (FxEngine& e, Buffer& b, int n) { e.processRingMod (b, n, 30.0f, 0.6f); } },
        { "micro freeze", [] (FxEngine& e, Buffer& b, int n) { e.processMicroFreeze (b, n, true, 3.0f, 0.5f, 0.8f); } },
        { "phaser", [] (FxEngine& e, Buffer& b, int n) { e.processPhaser (b, n, 3.0f, 0.7f, 0.6f); } },
        { "telephone", [] (FxEngine& e, Buffer& b, int n) { e.processTelephone (b, n, 0.8f); } },
        { "loud mic pre", [] (FxEngine& e, Buffer& b, int n) { e.processLoudMicPre (b, n, 0.6f, 0.1f, 1.5f, 0.8f); } },
        { "auto-pan", [] (FxEngine& e, Buffer& b, int n) { e.processAutoPan (b, n, 4.0f, 0.9f); } },
        { "loud mic post", [] (FxEngine& e, Buffer& b, int n) { e.processLoudMicPost (b, n, 0.6f, 0.1f); } },
    };

    juce::Random random (99);
    // Channels at 220 and 330 Hz, loud for 2000 of every 3000 frames and at 0.05 for the rest,
    // plus seeded noise; the level drops exercise the gate and the envelope followers.
    const auto signal = filled (9000, [&random] (int c, int i)
    {
        return 0.6f * (float) std::sin (twoPi * (c == 0 ? 220.0 : 330.0) * i / 44100.0) * (i % 3000 < 2000 ? 1.0f : 0.05f)
             + 0.2f * (random.nextFloat() - 0.5f);
    });

    for (const auto& c : cases)
    {
        auto whole = makeEngine();
        auto split = makeEngine();
        // Both copies start from the same signal, and both engines share a seed, so their random
        // draws match.
        Buffer a (signal), b (signal);
        runOnce (*whole, a, c.stage);
        // Block sizes from 1 to 2048, cycling, so blocks start at many different offsets.
        runInBlocks (*split, b, c.stage, { 1, 17, 256, 999, 64, 3, 2048 });
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 9000; ++i)
                worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        // The largest difference across both channels must stay under 2e-4.
        EXPECT_LT (worst, 2.0e-4f) << c.name;
    }
}

TEST (InlineEffects, ChainRunsEachStageOnlyWhenSwitchedOn)
{
    // Checked through the state each stage keeps, so the pitch shifter's latency does not matter.
    struct Case
    {
        const char* name;
        // Sets only the params that switch one stage on.
        std::function<void (tezmo::FxParams&)> switchOn;
        // Reads state that only that stage changes.
        std::function<bool (const FxEngine&)> ran;
        // Marks stages expected not to run when the test clock jumps by 1000 between reads.
        bool needsTime;
    };
    const Case cases[] = {
        { "compressor", [] (auto& p) { p.compRatio = 4.0f; }, [] (auto& e) { return e.compEnvelope > 0.0f; }, false },
        { "tremolo", [] (auto& p) { p.tremoloDepth = 0.5f; }, [] (auto& e) { return e.tremoloSampleCount == 512; }, false },
        { "ring modulator", [] (auto& p) { p.ringModMix = 0.5f; }, [] (auto& e) { return e.ringModPhase != 0.0f; }, false },
        { "micro freeze", [] (auto& p) { p.microFreezeEnabled = true; p.microFreezeMix = 0.5f; },
          [] (auto& e) { return e.microFreezeCountdown != 0; }, false },
        { "phaser", [] (auto& p) { p.phaserMix = 0.5f; }, [] (auto& e) { return e.phaserPhase != 0.0f; }, true },
        { "telephone", [] (auto& p) { p.telephoneMix = 0.5f; }, [] (auto& e) { return e.telephoneLowLeft != 0.0f; }, true },
        { "auto-pan", [] (auto& p) { p.autoPanDepth = 0.5f; }, [] (auto& e) { return e.autoPanPhase != 0.0f; }, false },
    };

    const auto input = sine (512, 300.0, 0.5f);
    Buffer out;
    for (const auto& c : cases)
    {
        for (bool late : { false, true })
        {
            auto off = makeEngine();
            // A compRatio of 1 keeps the compressor off unless a case sets it.
            off->params.compRatio = 1.0f;
            double clock = 0.0;
            // The clock gives the same time on every read, or jumps by 1000 on each read when
            // late.
            off->setClockForTesting ([&clock, late] { const double t = clock; clock += late ? 1000.0 : 0.0; return t; });
            off->processBlock (input, out, 512);
            EXPECT_FALSE (c.ran (*off)) << c.name << " ran while off";

            auto on = makeEngine();
            on->params.compRatio = 1.0f;
            c.switchOn (on->params);
            on->setClockForTesting ([&clock, late] { const double t = clock; clock += late ? 1000.0 : 0.0; return t; });
            on->processBlock (input, out, 512);
            // Every stage must run once switched on, except that the phaser and telephone must not
            // run in a late block.
            EXPECT_EQ (c.ran (*on), ! (late && c.needsTime)) << c.name << (late ? " (late block)" : "");
        }
    }

    // Loud Mic: a far too loud voice comes out below the post-stage ceiling instead of clipped at 1.
    for (bool loudMic : { false, true })
    {
        auto engine = makeEngine();
        engine->params.compRatio = 1.0f;
        engine->params.loudMicBypass = loudMic;
        engine->setClockForTesting ([] { return 0.0; });
        // Four times full scale at 441 Hz; over 20 blocks the test keeps the highest peak seen.
        const auto hot = sine (512, 441.0, 4.0f);
        float peak = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            engine->processBlock (hot, out, 512);
            // peakLeft is atomic and is read with load().
            peak = juce::jmax (peak, engine->peakLeft.load());
        }
        if (loudMic)
        {
            // With loudMicBypass set, the peak must land between 0.3 and 0.9.
            EXPECT_LT (peak, 0.9f);
            EXPECT_GT (peak, 0.3f);
        }
        else
        {
            // Without it, the peak must be exactly 1.0.
            EXPECT_EQ (peak, 1.0f);
        }
    }
}
