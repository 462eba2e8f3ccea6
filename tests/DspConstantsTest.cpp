/*
 * These tests check the DSP helpers: millisecondsToSamples must be exact where the product is
 * exact, and must take float input without float rounding. advancePhase must wrap the phase within
 * one turn, keep the sign of a negative rate, and restart at 0 when the rate or the phase is NaN
 * or infinite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Audio/DspConstants.h"

namespace
{
// Used as bad rates and phases.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
}

TEST (DspConstants, MillisecondsToSamplesIsExactWhereTheProductIs)
{
    // 10 ms gives exactly 441 samples, 44.1 per millisecond.
    EXPECT_EQ (tezmo::millisecondsToSamples (10.0), 441.0);
    EXPECT_EQ (tezmo::millisecondsToSamples (1000.0), 44100.0);
    EXPECT_EQ (tezmo::millisecondsToSamples (0.0), 0.0);
    EXPECT_DOUBLE_EQ (tezmo::millisecondsToSamples (8.0f), 352.8);
    // A float slider value widens before the multiply: no float rounding of the product.
    EXPECT_EQ (std::trunc (tezmo::millisecondsToSamples (1.0e9f)), 44100000000.0);
}

TEST (DspConstants, AdvancePhaseStaysWithinOneTurnAndRecoversFromBadRates)
{
    struct Case { const char* what; float phase, increment; int frames; float expected; };
    // At one hundredth of a turn per frame, 150 frames is 1.5 turns, which wraps to half a turn
    // (minus half for the negative rate).
    const float step = tezmo::phaseIncrement (441.0f);   // 1/100 turn per frame
    const Case cases[] = {
        { "no frames", 1.0f, step, 0, 1.0f },
        { "half a turn", 0.0f, step, 50, 0.5f * tezmo::twoPi },
        { "past one turn", 0.0f, step, 150, 0.5f * tezmo::twoPi },
        { "negative rate keeps its sign", 0.0f, -step, 150, -0.5f * tezmo::twoPi },
        { "NaN rate restarts at 0", 1.0f, notANumber, 10, 0.0f },
        { "infinite rate restarts at 0", 1.0f, infinity, 10, 0.0f },
        { "NaN phase restarts at 0", notANumber, step, 10, 0.0f },
    };
    // Compared within 1e-4 to allow for float rounding over many steps.
    for (const auto& c : cases)
        EXPECT_NEAR (tezmo::advancePhase (c.phase, c.increment, c.frames), c.expected, 1.0e-4f) << c.what;
}
