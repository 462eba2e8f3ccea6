/*
 * Tests the gain, pan and three-band EQ helpers on synthetic buffers from `TestSignals`. It checks
 * known factors, bit-exact pass-through at neutral settings, and how the EQ bands are built from a
 * low-pass and a high-pass filter.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Audio/GainPanEq.h"
#include "TestSignals.h"

using namespace tezmo;

TEST (GainPanEq, GainInDecibels)
{
    struct Case { float db; float factor; };
    // Each factor is 10^(dB/20); for example -100 dB gives 1e-5 and 20 dB gives 10.
    const Case cases[] = { { 6.0f, 1.9952623f }, { -6.0f, 0.50118723f }, { -100.0f, 0.00001f }, { 20.0f, 10.0f } };
    for (const auto& c : cases)
    {
        auto buffer = test::constant (2, 64, 0.5f);
        applyGainDecibels (buffer, c.db, 64);
        EXPECT_NEAR (buffer.getSample (0, 10), 0.5f * c.factor, 0.5f * c.factor * 1.0e-6f) << c.db;
        EXPECT_NEAR (buffer.getSample (1, 63), 0.5f * c.factor, 0.5f * c.factor * 1.0e-6f) << c.db;
    }

    auto buffer = test::noise (2, 64, 3);
    const auto before = test::copyOf (buffer);
    applyGainDecibels (buffer, 0.0f, 64);
    // 0 dB leaves the samples bit-identical, not just close.
    EXPECT_TRUE (test::identical (buffer, before));
}

TEST (GainPanEq, ConstantPowerPan)
{
    struct Case { float pan; float left; float right; };
    // These values fit left = cos((pan + 1)·π/4) and right = sin(...). Pan 0.5 gives an angle of
    // 3π/8, so the channels read 0.3827 and 0.9239; pan -1 and pan 1 send everything to one side.
    const Case cases[] = { { 0.5f, 0.3826834f, 0.9238795f }, { 0.001f, 0.7065512f, 0.7076619f },
                           { -1.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        auto buffer = test::constant (2, 16, 1.0f);
        applyConstantPowerPan (buffer, c.pan, 16);
        EXPECT_NEAR (buffer.getSample (0, 5), c.left, 1.0e-6f) << c.pan;
        EXPECT_NEAR (buffer.getSample (1, 5), c.right, 1.0e-6f) << c.pan;
    }

    auto centred = test::noise (2, 16, 1);
    const auto before = test::copyOf (centred);
    applyConstantPowerPan (centred, 0.0f, 16);
    // Exactly 0 leaves the samples untouched, while 0.001 already scales both channels to about
    // 0.707.
    EXPECT_TRUE (test::identical (centred, before));

    auto mono = test::constant (1, 16, 1.0f);
    applyConstantPowerPan (mono, 0.5f, 16);
    // A one-channel buffer is not panned.
    EXPECT_EQ (mono.getSample (0, 3), 1.0f);
}

TEST (GainPanEq, EqSplitsIntoThreeBands)
{
    // With every band at 0 dB the step is skipped and the filters keep their state.
    EqState eq;
    eq.prepare();
    auto signal = test::sine (2, 4096, 1000.0f, 0.5f);
    const auto before = test::copyOf (signal);
    eq.process (signal, 4096, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE (test::identical (signal, before));

    // Cutting the middle band by 100 dB leaves low + high of the same filters, plus 1e-5 of the middle.
    EqState reference;
    reference.prepare();
    eq.process (signal, 4096, 0.0f, -100.0f, 0.0f);
    for (int i = 0; i < 4096; ++i)
    {
        const float x = before.getSample (0, i);
        const float low = reference.lowPass[0].processSample (x);
        const float high = reference.highPass[0].processSample (x);
        // The middle band is whatever the low and high filters leave over, scaled by 1e-5 at -100
        // dB.
        const float expected = low + high + (x - low - high) * 0.00001f;
        ASSERT_NEAR (signal.getSample (0, i), expected, 1.0e-5f) << i;
    }

    // Far from the split points each band gain acts on its own region.
    auto measureGain = [] (float hz, float lo, float mid, float hi)
    {
        EqState e;
        e.prepare();
        auto s = test::sine (2, 44100, hz, 0.5f);
        e.process (s, 44100, lo, mid, hi);
        // Dividing the output RMS by a 0.5-amplitude sine's RMS (0.5/√2) turns it into a linear
        // gain, so +6 dB should read about 1.995.
        return test::rms (s, 0, 22050, 44100) / (0.5f / std::sqrt (2.0f));
    };
    EXPECT_NEAR (measureGain (50.0f, 6.0f, 0.0f, 0.0f), 1.995f, 0.08f);
    EXPECT_LT (measureGain (1000.0f, 0.0f, -6.0f, 0.0f), 0.6f); // the middle band is cut where it dominates
    EXPECT_GT (measureGain (1000.0f, 0.0f, -6.0f, 0.0f), 0.3f);
    EXPECT_NEAR (measureGain (15000.0f, 0.0f, 0.0f, 6.0f), 1.995f, 0.08f);
}
