#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Audio/Effects/PitchShifter.h"
#include "AllocationCounter.h"
#include "TestSignals.h"

using tezmo::fx::PitchShiftState;
namespace test = tezmo::test;

namespace
{

juce::AudioBuffer<float> shift (PitchShiftState& state, const juce::AudioBuffer<float>& input, float semitones)
{
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    state.process (input, output, semitones, input.getNumSamples());
    return output;
}

/** Frequency of the strongest spectral peak of channel 0 over [start, start + 2^order), with
    parabolic interpolation between bins. */
double peakFrequency (const juce::AudioBuffer<float>& signal, int start, int order)
{
    const int size = 1 << order;
    std::vector<float> data ((size_t) size * 2, 0.0f);
    for (int i = 0; i < size; ++i)
    {
        const float hann = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) size);
        data[(size_t) i] = signal.getSample (0, start + i) * hann;
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

    int best = 1;
    for (int k = 2; k < size / 2 - 1; ++k)
        if (data[(size_t) k] > data[(size_t) best])
            best = k;
    const double a = data[(size_t) best - 1], b = data[(size_t) best], c = data[(size_t) best + 1];
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (best + offset) * 44100.0 / size;
}

} // namespace

TEST (PitchShifter, StartUpFollowsTheGrainWindowsThenDelaysBy661)
{
    auto input = test::noise (2, 3000, 11);
    input.copyFrom (1, 0, test::noise (1, 3000, 12), 0, 0, 3000);
    juce::AudioBuffer<float> out (2, 3000);

    PitchShiftState state;
    {
        // The ring exists before the first call, so the audio thread allocates nothing.
        test::AllocationCounter allocations;
        state.process (input, out, 0.0f, 3000);
        EXPECT_EQ (allocations.count(), 0u);
    }

    for (int c = 0; c < 2; ++c)
    {
        // First grain: the input itself under the rising half of the window; the second grain
        // reads slots not written yet and adds silence.
        for (int i = 0; i < 660; ++i)
        {
            const float window = 0.5f - 0.5f * std::cos ((float) i * 6.2831855f / 660.0f);
            ASSERT_FLOAT_EQ (out.getSample (c, i), input.getSample (c, i) * window) << c << " " << i;
        }
        EXPECT_EQ (out.getSample (c, 660), 0.0f);
        for (int i = 661; i < 3000; ++i)
            ASSERT_NEAR (out.getSample (c, i), input.getSample (c, i - 661), 1.0e-6f) << c << " " << i;
    }
}

TEST (PitchShifter, OutputPitchFollowsTheSemitoneRatio)
{
    // A grain restarts every 330 samples, which puts the output's spectral lines on a comb
    // 44100 / 330 Hz apart, anchored at the input frequency; the window centres the strongest
    // line on input * ratio. Each input is picked near 4000 / ratio so that a comb line falls on
    // the expected output, which then shows as the peak to within a few hertz (a semitone near
    // 4 kHz is about 240 Hz). Whole-hertz inputs keep the one-second-old content a grain reads
    // above a ratio of 2 in phase with the new.
    const double comb = 44100.0 / 330.0;
    for (const float semitones : { -24.0f, -19.0f, -12.0f, -7.0f, -1.0f, 0.0f, 1.0f, 5.0f, 12.0f, 17.0f, 24.0f })
    {
        const double ratio = std::pow (2.0, semitones / 12.0);
        const double around = std::round (4000.0 / ratio);
        double input = around, bestMiss = comb, bestScore = 1.0e9;
        for (double hz = around - 3000.0; hz <= around + 3000.0; hz += 1.0)
        {
            const double offset = hz * (ratio - 1.0);
            const double miss = std::abs (offset - comb * std::round (offset / comb));
            const double score = miss + 1.0e-4 * std::abs (hz - around);
            if (score < bestScore)
                bestScore = score, bestMiss = miss, input = hz;
        }

        PitchShiftState state;
        const auto out = shift (state, test::sine (2, 44100 * 2, (float) input, 0.5f), semitones);
        EXPECT_NEAR (peakFrequency (out, 44100, 15), input * ratio, bestMiss + 3.0) << semitones << " semitones";
    }
}

TEST (PitchShifter, OutOfRangeAndNaNSemitones)
{
    struct Case { float semitones; float behavesLike; };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = { { 30.0f, 24.0f }, { -100.0f, -24.0f }, { inf, 24.0f }, { -inf, -24.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 0.0f } };

    const auto input = test::noise (2, 6000, 5);
    for (const auto& c : cases)
    {
        PitchShiftState a, b;
        const auto out = shift (a, input, c.semitones);
        EXPECT_TRUE (test::identical (out, shift (b, input, c.behavesLike))) << c.semitones;
        for (const auto& g : a.grains)
            EXPECT_TRUE (std::isfinite (g.readPosition)) << c.semitones;
    }
}

TEST (PitchShifter, SameOutputInOneBlockOrSeveral)
{
    const auto input = test::noise (2, 50000, 9);
    for (const float semitones : { -9.5f, 7.0f, 24.0f })
    {
        PitchShiftState whole, split;
        const auto expected = shift (whole, input, semitones);

        juce::AudioBuffer<float> scratch (2, 4096);
        const auto blocked = test::inBlocks (input, { 1, 64, 441, 4096, 7, 1000 }, [&] (juce::AudioBuffer<float>& block, int n)
        {
            split.process (block, scratch, semitones, n);
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, scratch, c, 0, n);
        });
        EXPECT_TRUE (test::identical (blocked, expected)) << semitones;
    }
}
