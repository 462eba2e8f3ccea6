/*
 * Tests the six experimental voice effects of ExperimentalState, the RezaVedurState placement
 * stage, and where FxEngine runs both in its chain. ExpSettings gathers the sixteen positional
 * arguments of process so each test sets only the effects it needs, and processed and placed run a
 * copy of the input through a fresh state. The tests pin exact outputs and phases, rate floors,
 * the all-off path leaving block and state alone, equal results whether a signal is processed
 * whole or in blocks, mirror symmetry of placement, and recovery from non-finite input.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Audio/FxEngine.h"
#include "TestSignals.h"

using tezmo::FxEngine;
using Exp = tezmo::fx::ExperimentalState;
using Reza = tezmo::fx::RezaVedurState;
namespace test = tezmo::test;

namespace
{
    // Every effect defaults to off, so ExpSettings {} means all six off, which the idle test
    // relies on.
    struct ExpSettings
    {
        bool deEss = false;      float deEssAmount = 0.5f;
        bool autoLevel = false;  float autoLevelAmount = 0.7f;
        bool underwater = false; float underwaterAmount = 0.7f;
        bool presence = false;   float presenceAmount = 0.5f;
        bool radio = false;      float radioRate = 0.3f, radioAmount = 0.7f;
        bool pump = false;       float pumpRate = 2.0f, pumpDepth = 0.6f;
    };

    // Forwards the fields in the fixed order process expects: each enable flag followed by its
    // amounts.
    void run (Exp& state, juce::AudioBuffer<float>& b, int n, const ExpSettings& s)
    {
        state.process (b, n, s.deEss, s.deEssAmount, s.autoLevel, s.autoLevelAmount, s.underwater,
                       s.underwaterAmount, s.presence, s.presenceAmount, s.radio, s.radioRate,
                       s.radioAmount, s.pump, s.pumpRate, s.pumpDepth);
    }

    // A new state per call keeps results from depending on earlier calls.
    juce::AudioBuffer<float> processed (const juce::AudioBuffer<float>& in, const ExpSettings& s)
    {
        Exp state;
        auto out = test::copyOf (in);
        run (state, out, out.getNumSamples(), s);
        return out;
    }

    juce::AudioBuffer<float> placed (const juce::AudioBuffer<float>& in, float azimuth, float width)
    {
        Reza state;
        auto out = test::copyOf (in);
        state.process (out, azimuth, width, out.getNumSamples());
        return out;
    }

    // Compares channels 0 and 1 from sample `from` on; b must be at least as long as a. A larger
    // `from` lets a test ignore the glide at the start.
    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
    {
        float d = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < a.getNumSamples(); ++i)
                d = std::max (d, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return d;
    }

    /** A mono voice: the same noise on both channels. */
    juce::AudioBuffer<float> monoNoise (int frames)
    {
        // One noise channel is copied to both sides, so left and right start out identical.
        auto b = test::noise (1, frames, 5, 0.5f);
        juce::AudioBuffer<float> out (2, frames);
        out.copyFrom (0, 0, b, 0, 0, frames);
        out.copyFrom (1, 0, b, 0, 0, frames);
        return out;
    }
}

TEST (ExperimentalEffects, PumpDepthsAndRateFloors)
{
    const auto one = test::constant (2, 8, 1.0f);
    struct Case { float depth; float first; };
    // Each case pairs a pump depth with the expected first output for a constant 1.0 input; depth
    // 0 leaves the sample at 1.0. Equal channels show the pump gain is shared.
    for (auto c : { Case { 0.6f, 0.400218f }, Case { 1.0f, 0.000363f }, Case { 0.0f, 1.0f } })
    {
        ExpSettings s;
        s.pump = true;
        s.pumpDepth = c.depth;
        const auto out = processed (one, s);
        EXPECT_NEAR (out.getSample (0, 0), c.first, 1.0e-6f) << c.depth;
        EXPECT_EQ (out.getSample (0, 0), out.getSample (1, 0));
    }

    // Rates below the floors run at the floor: the pump at 0.05 Hz, the radio sweep at 0.01 Hz.
    for (float rate : { 0.01f, 0.0f, -3.0f })
    {
        Exp state;
        auto b = test::constant (2, 100, 0.1f);
        ExpSettings s;
        s.pump = s.radio = true;
        s.pumpRate = rate;
        s.radioRate = rate;
        run (state, b, 100, s);
        // At the 0.05 Hz floor and 44100 Hz, 100 samples advance the pump phase by 100 * 0.05 /
        // 44100 ≈ 1.134e-4 cycles. The radio phase is in radians: 100 * 0.01 * 2π / 44100 ≈
        // 1.425e-4, checked only for zero and negative rates.
        EXPECT_NEAR (state.pumpPhase, 100 * 0.05f / 44100.0f, 1.0e-7f) << rate;
        if (rate <= 0.0f)
            EXPECT_NEAR (state.radioPhase, 100 * 0.01f * 6.2831853f / 44100.0f, 1.0e-8f) << rate;
    }
}

TEST (ExperimentalEffects, PresenceUnderwaterAndAllOff)
{
    ExpSettings presence;
    presence.presence = true;
    presence.presenceAmount = 0.5f;
    const auto lifted = processed (test::constant (2, 1, 1.0f), presence);
    EXPECT_NEAR (lifted.getSample (0, 0), 1.47892f, 1.0e-5f);
    EXPECT_NEAR (lifted.getSample (1, 0), 1.47892f, 1.0e-5f);

    // Underwater at amount 0 leaves the voice alone but its LFO runs on.
    const auto voice = test::noise (2, 1000, 3, 0.5f);
    Exp state;
    auto b = test::copyOf (voice);
    ExpSettings under;
    under.underwater = true;
    under.underwaterAmount = 0.0f;
    run (state, b, 1, under);
    // One sample moves the phase by 0.000035618967, and 1001 samples move it to about 0.035655,
    // while the audio stays bit-identical.
    EXPECT_FLOAT_EQ (state.underwaterPhase, 0.000035618967f);
    run (state, b, 1000, under);
    EXPECT_TRUE (test::identical (b, voice));
    EXPECT_NEAR (state.underwaterPhase, 1001 * 0.000035618967f, 1.0e-6f);

    // All six off: neither the block nor the state changes.
    Exp idle;
    // A non-zero filter value would show any write to state on the all-off path.
    idle.deEssLow[0] = 0.3f;
    auto untouched = test::copyOf (voice);
    run (idle, untouched, 1000, ExpSettings {});
    EXPECT_TRUE (test::identical (untouched, voice));
    EXPECT_EQ (idle.deEssLow[0], 0.3f);
    EXPECT_EQ (idle.autoLevelGain, 1.0f);
    EXPECT_EQ (idle.pumpPhase, 0.0f);
}

TEST (ExperimentalEffects, DeEsserTamesSibilanceOnlyAndAutoLevelRestsOnSilence)
{
    ExpSettings s;
    s.deEss = true;
    s.deEssAmount = 1.0f;
    const auto hiss = test::sine (2, 44100, 8000.0f, 0.5f);
    const auto tamed = processed (hiss, s);
    // An 8 kHz sine is compared from sample 4410 on, past the first tenth of a second, and should
    // be cut to about a quarter of its RMS.
    const float ratio = test::rms (tamed, 0, 4410, 44100) / test::rms (hiss, 0, 4410, 44100);
    EXPECT_NEAR (ratio, 0.25f, 0.05f);

    const auto hum = test::sine (2, 44100, 100.0f, 0.5f);
    // A 100 Hz hum must pass through the de-esser within 1e-6.
    EXPECT_LT (maxDifference (processed (hum, s), hum), 1.0e-6f);

    Exp state;
    // The envelope and gain are preset high, so one second of silence must bring the envelope
    // below 1e-4 and the gain back to unity rather than leaving silence boosted.
    state.autoLevelGain = 2.5f;
    state.autoLevelEnvelope = 0.05f;
    auto silence = test::constant (2, 44100, 0.0f);
    ExpSettings level;
    level.autoLevel = true;
    run (state, silence, 44100, level);
    EXPECT_LT (state.autoLevelEnvelope, 0.0001f);
    EXPECT_NEAR (state.autoLevelGain, 1.0f, 1.0e-3f);
}

TEST (ExperimentalEffects, EveryStageGivesTheSameOutputInOneBlockOrMany)
{
    const auto voice = test::noise (2, 5000, 11, 0.4f);
    // Stages 0 to 5 each turn on one effect in the order of flags. Stage 6 runs placement at 40
    // degrees and width 0.9 instead, so every stage must carry its state across block edges to
    // within 1e-6.
    for (int stage = 0; stage < 7; ++stage)
    {
        ExpSettings s;
        bool* flags[] = { &s.deEss, &s.autoLevel, &s.underwater, &s.presence, &s.radio, &s.pump };
        if (stage < 6)
            *flags[stage] = true;

        auto whole = test::copyOf (voice);
        Exp a;
        Reza ra;
        auto step = [&] (Exp& e, Reza& r, juce::AudioBuffer<float>& b, int n)
        {
            if (stage < 6)
                run (e, b, n, s);
            else
                r.process (b, 40.0f, 0.9f, n);
        };
        step (a, ra, whole, 5000);

        Exp b;
        Reza rb;
        const auto split = test::inBlocks (voice, { 1, 300, 17, 1024 }, [&] (auto& block, int n) { step (b, rb, block, n); });
        EXPECT_LT (maxDifference (whole, split), 1.0e-6f) << stage;
    }
}

TEST (RezaVedur, PlacementMirrorsAndFoldsAngles)
{
    // Pins the default glide coefficient.
    EXPECT_NEAR (Reza().smoothing, 0.0045248791f, 1.0e-9f);

    const auto voice = monoNoise (20000);
    const auto right30 = placed (voice, 30.0f, 1.0f);
    const auto left30 = placed (voice, -30.0f, 1.0f);
    // Azimuths of +30 and -30 must be exact mirror images, compared sample by sample with no
    // tolerance.
    for (int i = 0; i < voice.getNumSamples(); ++i)
    {
        ASSERT_EQ (right30.getSample (0, i), left30.getSample (1, i)) << i;
        ASSERT_EQ (right30.getSample (1, i), left30.getSample (0, i)) << i;
    }

    // Once the glide has settled only the sine of the angle matters; beyond 180 acts as 180.
    EXPECT_LT (maxDifference (placed (voice, 150.0f, 1.0f), right30, 10000), 1.0e-3f);
    EXPECT_LT (maxDifference (placed (voice, 200.0f, 1.0f), placed (voice, 0.0f, 1.0f), 10000), 1.0e-3f);

    // Centred: both ears get sqrt(0.5) of the mono sum, undelayed.
    const auto centred = placed (voice, 0.0f, 0.8f);
    EXPECT_NEAR (centred.getSample (0, 123), voice.getSample (0, 123) * std::sqrt (0.5f), 1.0e-6f);
}

TEST (RezaVedur, WidthZeroNarrowsThenPassesTheInputUnchanged)
{
    Reza state;
    // A wide first block sets the stored width near 1, so the next block must glide down from it.
    auto stereo = test::noise (2, 20000, 8, 0.4f);   // different on each channel
    state.process (stereo, 60.0f, 1.0f, 20000);

    auto narrowing = test::noise (2, 2000, 9, 0.4f);
    const auto input = test::copyOf (narrowing);
    state.process (narrowing, 60.0f, 0.0f, 2000);
    // Still running: the image is the mono fold-down, drifting towards the centre.
    EXPECT_GT (maxDifference (narrowing, input), 0.01f);
    // By sample 1999 of the narrowing block the two channels are within 0.05 of each other.
    EXPECT_LT (std::abs (narrowing.getSample (0, 1999) - narrowing.getSample (1, 1999)), 0.05f);

    auto rest = test::noise (2, 44100, 10, 0.4f);
    state.process (rest, 60.0f, 0.0f, 44100);
    // After another second the width has settled below 1e-4. From then on the stage must return
    // its input bit for bit.
    ASSERT_LE (state.width, 0.0001f);
    auto after = test::noise (2, 500, 12, 0.4f);
    const auto expected = test::copyOf (after);
    state.process (after, 60.0f, 0.0f, 500);
    EXPECT_TRUE (test::identical (after, expected));
}

TEST (RezaVedur, RecoversFromANonFiniteBlock)
{
    Reza state;
    // A block of NaN must not poison the state: from sample 200 of the next block every output is
    // finite.
    auto bad = test::constant (2, 256, std::numeric_limits<float>::quiet_NaN());
    state.process (bad, 45.0f, 1.0f, 256);
    auto voice = monoNoise (1024);
    state.process (voice, 45.0f, 1.0f, 1024);
    for (int i = 200; i < 1024; ++i)
        ASSERT_TRUE (std::isfinite (voice.getSample (0, i)) && std::isfinite (voice.getSample (1, i))) << i;
}

TEST (FxEngine, ExperimentalAndPlacementSitAtTheirSteps)
{
    const auto silence = test::constant (2, 441, 0.0f);
    // Returns the RMS of channel 0 over the whole processed block, despite its name.
    auto meanLeft = [] (FxEngine& e, const juce::AudioBuffer<float>& in)
    {
        juce::AudioBuffer<float> work (2, in.getNumSamples());
        e.processBlock (in, work, in.getNumSamples());
        return test::rms (work, 0, 0, in.getNumSamples());
    };
    auto dc = [] (juce::AudioBuffer<float>& side, int n)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (side.getWritePointer (c), 0.1f, n);
    };

    // The pump works on the extra source (before it) but not on soundboard voices (after it).
    FxEngine extraPlain, extraPumped, boardPlain, boardPumped;
    // The extra source enters before the pump and the soundboard source after it. A depth-1 pump
    // therefore must halve the first but leave the second unchanged.
    extraPlain.extraSource = extraPumped.extraSource = dc;
    boardPlain.postFxSource = boardPumped.postFxSource = dc;
    for (auto* e : { &extraPumped, &boardPumped })
    {
        e->params.expPumpEnabled = true;
        e->params.expPumpDepth = 1.0f;
    }
    EXPECT_LT (meanLeft (extraPumped, silence), 0.5f * meanLeft (extraPlain, silence));
    EXPECT_FLOAT_EQ (meanLeft (boardPumped, silence), meanLeft (boardPlain, silence));

    // Placement sees the panned block: hard left, then folded to mono and centred.
    FxEngine engine;
    // Pan sends the soundboard DC hard left. Placement runs after it at azimuth 0 and folds it to
    // mono, so channel 1 must carry signal equal to channel 0 once five blocks have settled the
    // glide.
    engine.params.pan = -1.0f;
    engine.params.rezaVedurEnabled = true;
    engine.params.rezaVedurAzimuth = 0.0f;
    engine.postFxSource = dc;
    juce::AudioBuffer<float> work (2, 441);
    for (int b = 0; b < 5; ++b)
        engine.processBlock (silence, work, 441);
    EXPECT_GT (std::abs (work.getSample (1, 400)), 0.01f);
    EXPECT_NEAR (work.getSample (0, 400), work.getSample (1, 400), 1.0e-6f);
}
