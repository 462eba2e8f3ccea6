#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Audio/Effects/ModulationEffects.h"
#include "Audio/FxEngine.h"
#include "TestSignals.h"

using namespace tezmo::fx;
namespace test = tezmo::test;

namespace
{

constexpr float halfPi = 1.5707964f;

/** Centre of mass and total weight of channel c of an impulse response, and whether every
    nonzero tap lies inside [lo, hi]; `skip` leaves out one sample (the dry impulse). */
struct Response
{
    double centre = 0.0, weight = 0.0;
    bool confined = true;
};

Response measure (const juce::AudioBuffer<float>& out, int c, int lo, int hi, int skip = -1)
{
    Response r;
    double moment = 0.0;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const float v = out.getSample (c, i);
        if (i == skip || std::abs (v) < 1.0e-6f)
            continue;
        r.confined = r.confined && i >= lo && i <= hi;
        r.weight += v;
        moment += v * (double) i;
    }
    r.centre = r.weight != 0.0 ? moment / r.weight : -1.0;
    return r;
}

/** One effect behind a common face: a fresh state, and a process call either switched on with
    the given settings or switched off by its own mix (vibrato: depth). */
struct Effect
{
    const char* name;
    std::function<void (juce::AudioBuffer<float>&, int, bool on)> process;
};

std::vector<Effect> everyEffect()
{
    auto chorus = std::make_shared<ChorusState>();
    auto flanger = std::make_shared<FlangerState>();
    auto vibrato = std::make_shared<VibratoState>();
    auto autoWah = std::make_shared<AutoWahState>();
    auto doubler = std::make_shared<DoublerState>();
    return {
        { "chorus", [chorus] (auto& b, int n, bool on) { chorus->process (b, 1.3f, 0.7f, on ? 0.6f : 0.0f, n); } },
        { "flanger", [flanger] (auto& b, int n, bool on) { flanger->process (b, 2.1f, 0.5f, 0.7f, on ? 0.8f : -0.5f, n); } },
        { "vibrato", [vibrato] (auto& b, int n, bool on) { vibrato->process (b, 6.0f, on ? 0.8f : 0.0f, n); } },
        { "auto-wah", [autoWah] (auto& b, int n, bool on) { autoWah->process (b, 1.5f, 3.0f, 0.8f, on ? 0.9f : 0.0f, n); } },
        { "doubler", [doubler] (auto& b, int n, bool on) { doubler->process (b, 25.0f, 12.0f, on ? 1.0f : 0.0f, n); } },
    };
}

/** A smooth test signal: a one-sample change of a modulated delay moves it only a little. */
juce::AudioBuffer<float> smoothSignal (int frames)
{
    auto s = test::sine (2, frames, 90.0f, 0.5f);
    s.applyGain (1, 0, frames, -1.0f);
    return s;
}

} // namespace

TEST (ModulationEffects, ChorusDelaysAnImpulseBySweepPosition)
{
    // At rate 0 the LFO stands at sin (phase): the delay is trunc ((lfo + 1) / 2 * (depth * 20 + 10) ms), at least 1.
    struct Case { float phase, depth, mix; int delay; };
    const Case cases[] = { { 0.0f, 0.0f, 1.0f, 220 }, { halfPi, 0.0f, 1.0f, 441 }, { 0.0f, 1.0f, 1.0f, 661 },
                           { halfPi, 1.0f, 1.0f, 1323 }, { -halfPi, 1.0f, 1.0f, 1 }, { 0.0f, 0.0f, 0.25f, 220 } };
    for (const auto& c : cases)
    {
        ChorusState chorus;
        chorus.phase = c.phase;
        auto buffer = test::impulse (2, 2000);
        chorus.process (buffer, 0.0f, c.depth, c.mix, 2000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2000; ++i)
            {
                const float expected = (i == 0 ? 1.0f - c.mix : 0.0f) + (i == c.delay ? c.mix : 0.0f);
                ASSERT_FLOAT_EQ (buffer.getSample (ch, i), expected) << c.phase << " " << c.depth << " at " << i;
            }
    }
}

TEST (ModulationEffects, FlangerEchoesDecayByTheFeedback)
{
    // Depth 0.5 at rest: 88 samples. A block longer than the 441-sample ring is one call.
    for (const float feedback : { 0.0f, 0.5f, 0.9f })
    {
        FlangerState flanger;
        auto buffer = test::impulse (2, 1024);
        flanger.process (buffer, 0.0f, 0.5f, feedback, 1.0f, 1024);
        for (int i = 0; i < 1024; ++i)
        {
            const float expected = (i > 0 && i % 88 == 0) ? std::pow (feedback, (float) (i / 88 - 1)) : 0.0f;
            ASSERT_NEAR (buffer.getSample (0, i), expected, 1.0e-6f) << feedback << " at " << i;
            ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
        }
        EXPECT_EQ (flanger.writeIndex, 1024 % 441);
    }
}

TEST (ModulationEffects, VibratoDelaySwingsAroundFiveMilliseconds)
{
    // Delay (5 + 4 * depth * lfo) ms, read between two slots; a negative delay reads the ring's
    // oldest content, about 50 ms back.
    struct Case { float phase, depth; double delay; };
    const Case cases[] = { { 0.0f, 0.5f, 220.5 }, { halfPi, 1.0f, 396.9 }, { -halfPi, 1.0f, 44.1 },
                           { -halfPi, 2.0f, 2205.0 - 132.3 } };
    for (const auto& c : cases)
    {
        VibratoState vibrato;
        vibrato.phase = c.phase;
        auto buffer = test::impulse (2, 2200);
        vibrato.process (buffer, 0.0f, c.depth, 2200);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto r = measure (buffer, ch, (int) std::floor (c.delay), (int) std::ceil (c.delay));
            EXPECT_TRUE (r.confined) << c.delay;
            EXPECT_NEAR (r.weight, 1.0, 1.0e-5) << c.delay;
            EXPECT_NEAR (r.centre, c.delay, 1.0e-3) << c.delay;
        }
    }
}

TEST (ModulationEffects, DoublerWithoutDetuneIsTwoTapsSixMillisecondsApart)
{
    // Left (delay + 3) ms, right (delay - 3) ms, each at half the mix; below 3 ms the right tap
    // reads the oldest content of the 80 ms ring.
    struct Case { float delayMs, mix; double left, right; };
    const Case cases[] = { { 18.0f, 1.0f, 926.1, 661.5 }, { 40.0f, 0.5f, 1896.3, 1631.7 }, { 1.0f, 1.0f, 176.4, 3528.0 - 88.2 } };
    for (const auto& c : cases)
    {
        DoublerState doubler;
        auto buffer = test::impulse (2, 3528);
        doubler.process (buffer, 0.0f, c.delayMs, c.mix, 3528);
        const double taps[2] = { c.left, c.right };
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 0), 1.0f - c.mix * 0.5f);
            const auto r = measure (buffer, ch, (int) std::floor (taps[ch]), (int) std::ceil (taps[ch]), 0);
            EXPECT_TRUE (r.confined) << c.delayMs << " channel " << ch;
            EXPECT_NEAR (r.weight, c.mix * 0.5, 1.0e-5) << c.delayMs << " channel " << ch;
            EXPECT_NEAR (r.centre, taps[ch], 2.0e-3) << c.delayMs << " channel " << ch;
        }
        EXPECT_EQ (doubler.driftLeft, 0.0f);
        EXPECT_EQ (doubler.driftRight, 0.0f);
    }
}

TEST (ModulationEffects, DoublerDriftsWrapAndKeepTheirSign)
{
    // A whole octave of detune moves each tap by up to a sample per sample: over ten seconds the
    // drifts pass the ring length many times and must wrap rather than grow.
    DoublerState doubler;
    auto buffer = test::noise (2, 441000, 4);
    doubler.process (buffer, 1200.0f, 18.0f, 1.0f, 441000);
    EXPECT_GT (doubler.driftLeft, 0.0f);
    EXPECT_LT (doubler.driftLeft, 3528.0f);
    EXPECT_LT (doubler.driftRight, 0.0f);
    EXPECT_GT (doubler.driftRight, -3528.0f);
    EXPECT_LE (buffer.getMagnitude (0, 441000), 1.0f);
}

TEST (ModulationEffects, AutoWahOpensWithTheEnvelopeAndTheSweep)
{
    // The resonator's centre rises with the envelope (times sensitivity) and with the LFO (times
    // depth); a 2 kHz probe passes far better through the opened filter than through the closed one.
    struct Setting { float sensitivity, phase, depth, amplitude; };
    struct Case { const char* what; Setting closed, open; };
    const Case cases[] = {
        { "lfo from bottom to top", { 0.0f, -halfPi, 1.0f, 0.1f }, { 0.0f, halfPi, 1.0f, 0.1f } },
        { "depth at mid sweep", { 0.0f, 0.0f, 0.0f, 0.1f }, { 0.0f, 0.0f, 1.0f, 0.1f } },
        { "loud input", { 2.0f, 0.0f, 0.0f, 0.01f }, { 2.0f, 0.0f, 0.0f, 0.5f } },
    };
    const auto gainAt2k = [] (const Setting& s)
    {
        AutoWahState wah;
        wah.phase = s.phase;
        auto buffer = test::sine (2, 8820, 2000.0f, s.amplitude);
        wah.process (buffer, s.sensitivity, 0.0f, s.depth, 1.0f, 8820);
        return test::rms (buffer, 0, 4410, 8820) / s.amplitude;
    };
    for (const auto& c : cases)
    {
        const float closed = gainAt2k (c.closed), open = gainAt2k (c.open);
        EXPECT_GT (open, 2.0f * closed) << c.what;
    }
}

TEST (ModulationEffects, AutoWahStaysBoundedOnFullScaleNoise)
{
    // Ten seconds of full-scale noise. With the centre at 400 Hz or above the resonator's impulse
    // response sums to at most about 13.5 in magnitude, which bounds its output for inputs
    // within +-1. Rates of either sign, also far beyond the rack, keep the phase within one turn.
    struct Case { float sensitivity, rate, depth; };
    const Case cases[] = { { 1.0f, 0.5f, 0.3f }, { 2.0f, 0.5f, 1.0f }, { 0.0f, -3.0f, 1.0f }, { 2.0f, 1.0e5f, 1.0f }, { 1.0f, -1.0e5f, 0.3f } };
    const auto noise = test::noise (2, 441000, 21, 1.0f);
    for (const auto& c : cases)
    {
        AutoWahState wah;
        auto buffer = test::copyOf (noise);
        wah.process (buffer, c.sensitivity, c.rate, c.depth, 1.0f, 441000);
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 441000; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << c.rate;
                peak = juce::jmax (peak, std::abs (buffer.getSample (ch, i)));
            }
        EXPECT_LT (peak, 13.5f) << c.rate;
        EXPECT_GE (wah.phase, 0.0f) << c.rate;
        EXPECT_LE (wah.phase, 6.2831855f) << c.rate;
    }
}

TEST (ModulationEffects, OffLeavesTheBlockAndTheStateUntouched)
{
    const auto first = test::noise (2, 3000, 1);
    const auto second = test::noise (2, 3000, 2);
    auto withOff = everyEffect();
    auto fresh = everyEffect();
    for (size_t k = 0; k < withOff.size(); ++k)
    {
        auto block = test::copyOf (first);
        withOff[k].process (block, 3000, false);
        EXPECT_TRUE (test::identical (block, first)) << withOff[k].name;

        // The effect resumes as if the switched-off block never happened.
        auto a = test::copyOf (second), b = test::copyOf (second);
        withOff[k].process (a, 3000, true);
        fresh[k].process (b, 3000, true);
        EXPECT_TRUE (test::identical (a, b)) << withOff[k].name;
        EXPECT_FALSE (test::identical (a, second)) << withOff[k].name;
    }
}

TEST (ModulationEffects, SameOutputInOneBlockOrSeveral)
{
    const auto signal = smoothSignal (44100);
    auto whole = everyEffect();
    auto split = everyEffect();
    for (size_t k = 0; k < whole.size(); ++k)
    {
        auto expected = test::copyOf (signal);
        whole[k].process (expected, 44100, true);
        const auto blocked = test::inBlocks (signal, { 1, 512, 441, 37, 4000, 2205 }, [&] (juce::AudioBuffer<float>& b, int n)
        {
            split[k].process (b, n, true);
        });

        // The LFO phase is carried in single precision, so a whole-sample delay may flip by one
        // sample at a rounding edge; anything else would show as a large difference.
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 44100; ++i)
                worst = juce::jmax (worst, std::abs (blocked.getSample (ch, i) - expected.getSample (ch, i)));
        EXPECT_LT (worst, 0.02f) << whole[k].name;
    }
}

TEST (ModulationEffects, HugeSettingsStayInsideTheRings)
{
    // Values a hand-edited preset can hold: every read must still come from the ring, so with
    // samples within +-1 in the ring (no feedback) the output stays within +-1. Each case first
    // fills the ring at an ordinary setting.
    constexpr float huge = 1.0e30f;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    using Run = std::function<void (juce::AudioBuffer<float>&, int)>;
    struct Case { const char* name; Run run; };
    const Case cases[] = {
        { "chorus depth", [] (auto& b, int n) {
              ChorusState s;
              s.process (b, 1.0f, 0.5f, 1.0f, n);
              s.process (b, 1.0f, huge, 1.0f, n);
              s.process (b, huge, -huge, 1.0f, n); } },
        { "flanger depth and rate", [] (auto& b, int n) {
              FlangerState s;
              s.process (b, 0.3f, 0.5f, 0.0f, 1.0f, n);
              s.process (b, 0.3f, huge, 0.0f, 1.0f, n);
              s.process (b, nan, 0.5f, 0.0f, 1.0f, n); } },
        { "vibrato depth and rate", [] (auto& b, int n) {
              VibratoState s;
              s.process (b, 5.0f, 0.5f, n);
              s.process (b, 5.0f, huge, n);
              s.process (b, huge, inf, n);
              s.process (b, nan, 0.5f, n); } },
        { "doubler delay", [] (auto& b, int n) {
              DoublerState s;
              s.process (b, 12.0f, 18.0f, 1.0f, n);
              s.process (b, 12.0f, huge, 1.0f, n);
              s.process (b, 12.0f, -huge, 1.0f, n); } },
        { "doubler detune", [] (auto& b, int n) {
              DoublerState s;
              s.process (b, 12.0f, 18.0f, 1.0f, n);
              s.process (b, huge, 18.0f, 1.0f, n);
              s.process (b, nan, inf, 1.0f, n);
              s.process (b, 12.0f, 18.0f, 1.0f, n); } },
    };
    for (const auto& c : cases)
    {
        auto buffer = test::noise (2, 4000, 3);
        c.run (buffer, 4000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4000; ++i)
            {
                const float v = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 1.0f) << c.name << " " << i << " " << v;
            }
    }
}

TEST (ModulationEffects, ChainRunsThemAfterThePitchShifter)
{
    // At rest every effect here is a fixed delay after the shifter's 661 samples.
    struct Case { const char* name; std::function<void (tezmo::FxParams&)> set; double delay; };
    const Case cases[] = {
        { "chorus", [] (auto& p) { p.chorusRate = 0.0f; p.chorusDepth = 0.0f; p.chorusMix = 1.0f; }, 661.0 + 220.0 },
        { "vibrato", [] (auto& p) { p.vibratoRate = 0.0f; p.vibratoDepth = 0.5f; }, 661.0 + 220.5 },
        { "flanger", [] (auto& p) { p.flangerRate = 0.0f; p.flangerFeedback = 0.0f; p.flangerMix = 1.0f; }, 661.0 + 88.0 },
    };
    for (const auto& c : cases)
    {
        tezmo::FxEngine engine;
        engine.setClockForTesting ([] { return 0.0; });
        c.set (engine.params);
        const auto input = test::impulse (2, 2048, 0, 0.5f);
        juce::AudioBuffer<float> work;
        engine.processBlock (input, work, 2048);
        const auto r = measure (work, 0, (int) std::floor (c.delay), (int) std::ceil (c.delay));
        EXPECT_TRUE (r.confined) << c.name;
        EXPECT_NEAR (r.centre, c.delay, 1.0e-3) << c.name;
        EXPECT_NEAR (r.weight, 0.5, 1.0e-5) << c.name;
    }
}
