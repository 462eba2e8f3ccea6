#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Audio/DeviceCallback.h"
#include "Audio/SampleRateBoundary.h"
#include "AllocationCounter.h"
#include "TestSignals.h"

using Buffer = juce::AudioBuffer<float>;
using tezmo::DeviceRateBoundary;

namespace
{
    double measuredFrequency (const std::vector<float>& x, double rate)
    {
        return tezmo::test::measuredFrequency (x.data(), x.size(), rate);
    }

    double sineAt (double hz, double rate, juce::int64 frame, int channel)
    {
        // The channels differ in phase, so a swapped or merged channel would show.
        return 0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * (double) frame / rate + channel * 1.0);
    }

    /** Runs a tone through the boundary with the engine side copying its input to its output, for
        the given number of device frames in blocks of blockFrames. Returns both device-rate
        output channels and the engine-rate frames seen. */
    struct RoundTrip
    {
        std::vector<float> out[2];
        juce::int64 engineFrames = 0;
        int longestEngineBlock = 0;
    };

    RoundTrip roundTrip (DeviceRateBoundary& boundary, double rate, int blockFrames, int totalFrames, double hz)
    {
        RoundTrip result;
        Buffer engineSide (2, boundary.getMaxEngineBlock());
        auto& in = boundary.getDeviceInput();
        auto& out = boundary.getDeviceOutput();
        for (juce::int64 done = 0; done < totalFrames; done += blockFrames)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockFrames; ++i)
                    in.setSample (c, i, (float) sineAt (hz, rate, done + i, c));
            const int m = boundary.captureToEngine (in, blockFrames, engineSide);
            result.engineFrames += m;
            result.longestEngineBlock = juce::jmax (result.longestEngineBlock, m);
            boundary.playFromEngine (engineSide, m, out, blockFrames);
            for (int c = 0; c < 2; ++c)
                result.out[c].insert (result.out[c].end(), out.getReadPointer (c), out.getReadPointer (c) + blockFrames);
        }
        return result;
    }

    std::vector<float> tail (const std::vector<float>& x, size_t skip) { return { x.begin() + (long) skip, x.end() }; }
}

TEST (SampleRateBoundary, EngineRateDevicePassesStraightThrough)
{
    for (double rate : { 44100.0, 0.0 })
    {
        DeviceRateBoundary boundary;
        EXPECT_TRUE (boundary.prepare (rate, 512).isEmpty());
        EXPECT_FALSE (boundary.isResampling()) << rate;
        EXPECT_EQ (boundary.getMaxEngineBlock(), 512);
    }
}

TEST (SampleRateBoundary, ToneComesBackAtItsPitchWithAFixedDelayAndNoGap)
{
    struct Case { double rate; int block; };
    const Case cases[] = { { 48000.0, 512 }, { 48000.0, 64 }, { 48000.0, 1024 }, { 96000.0, 256 },
                           { 32000.0, 512 }, { 22050.0, 128 }, { 88200.0, 333 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.block);
        DeviceRateBoundary boundary;
        ASSERT_TRUE (boundary.prepare (c.rate, c.block).isEmpty());
        ASSERT_TRUE (boundary.isResampling());

        const int frames = (int) c.rate * 2;
        const auto trip = roundTrip (boundary, c.rate, c.block, frames, 220.0);

        // The engine ran at 44100 Hz: its frames stand to the device's as the rates do.
        const double engineSeconds = (double) trip.engineFrames / 44100.0;
        EXPECT_NEAR (engineSeconds, (double) trip.out[0].size() / c.rate, 0.01);
        EXPECT_LE (trip.longestEngineBlock, boundary.getMaxEngineBlock());

        EXPECT_EQ (boundary.getUnderruns(), 0);
        // A small delay: at most the store's silence and a few milliseconds of filtering.
        EXPECT_LT (boundary.getPrimedFrames(), (int) (0.01 * c.rate) + c.block);

        // Past the start, each output channel is its own input at a fixed delay.
        const size_t settle = (size_t) (0.1 * c.rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (measuredFrequency (tail (trip.out[ch], settle), c.rate), 220.0, 0.05) << "channel " << ch;

            int bestDelay = 0;
            double bestError = 1.0e9;
            for (int d = 0; d < (int) (0.05 * c.rate); ++d)
            {
                double error = 0.0;
                for (size_t i = settle; i < settle + 2000; ++i)
                    error += std::pow (trip.out[ch][i] - sineAt (220.0, c.rate, (juce::int64) i - d, ch), 2.0);
                if (error < bestError)
                {
                    bestError = error;
                    bestDelay = d;
                }
            }
            double worst = 0.0;
            for (size_t i = settle; i < trip.out[ch].size(); ++i)
                worst = std::max (worst, std::abs (trip.out[ch][i] - sineAt (220.0, c.rate, (juce::int64) i - bestDelay, ch)));
            EXPECT_LT (worst, 0.01) << "channel " << ch << " delay " << bestDelay;
        }
    }
}

TEST (SampleRateBoundary, RunningAllocatesNothing)
{
    DeviceRateBoundary boundary;
    ASSERT_TRUE (boundary.prepare (48000.0, 512).isEmpty());
    Buffer engineSide (2, boundary.getMaxEngineBlock());
    engineSide.clear();
    boundary.getDeviceInput().clear();

    tezmo::test::AllocationCounter counter;
    for (int k = 0; k < 400; ++k)
    {
        const int block = k % 3 == 0 ? 512 : 200;
        const int m = boundary.captureToEngine (boundary.getDeviceInput(), block, engineSide);
        boundary.playFromEngine (engineSide, m, boundary.getDeviceOutput(), block);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (SampleRateBoundary, DeviceBlockAt48000RunsTheEngineAt44100)
{
    // A 440 Hz tone made by the engine at 44100 Hz (as a soundboard sound is) measures 440 Hz
    // at a device running at 48000 Hz, on every output; the microphone goes through the engine
    // at its own pitch too. Device blocks longer than prepared are handled in pieces.
    tezmo::FxEngine engine;
    tezmo::DeviceRateBoundary boundary;
    ASSERT_TRUE (boundary.prepare (48000.0, 512).isEmpty());
    engine.prepare (boundary.getMaxEngineBlock());
    Buffer inputBuffer (2, boundary.getMaxEngineBlock()), workBuffer (2, boundary.getMaxEngineBlock());
    std::atomic<bool> running { true };
    tezmo::AudioThreadShared<Buffer> startupSound;
    std::atomic<int> startupPosition { 0 };
    std::atomic<bool> startupPlaying { false };

    juce::int64 engineFrame = 0;
    engine.postFxSource = [&engineFrame] (Buffer& side, int n)
    {
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                side.setSample (c, i, (float) sineAt (440.0, 44100.0, engineFrame + i, 0));
        engineFrame += n;
    };

    std::vector<float> outputs[3];
    Buffer device (3, 1536);
    juce::int64 deviceFrame = 0;
    bool allocated = false;
    for (int k = 0; k < 100; ++k)
    {
        const int n = k % 10 == 9 ? 1536 : 512;
        device.clear();   // a silent microphone: only the engine's tone comes out
        tezmo::DeviceBlockContext context { engine, inputBuffer, workBuffer, running, startupSound,
                                            startupPosition, startupPlaying, nullptr, 1, 3, &boundary };
        {
            tezmo::test::AllocationCounter counter;
            tezmo::processDeviceBlock (context, juce::AudioSourceChannelInfo (&device, 0, n));
            allocated = allocated || (k > 2 && counter.count() != 0);
        }
        for (int c = 0; c < 3; ++c)
            outputs[c].insert (outputs[c].end(), device.getReadPointer (c), device.getReadPointer (c) + n);
        deviceFrame += n;
    }
    EXPECT_FALSE (allocated);
    EXPECT_NEAR ((double) engineFrame / 44100.0, (double) deviceFrame / 48000.0, 0.01);
    EXPECT_EQ (boundary.getUnderruns(), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR (measuredFrequency (tail (outputs[c], 4800), 48000.0), 440.0, 0.05) << "output " << c;
}

TEST (SampleRateBoundary, DeviceAt44100KeepsTheChainsOwnLatency)
{
    // Nothing resampled at 44100 Hz: a click on the microphone comes out after the pitch
    // shifter's 661 frames at pitch 0, and nothing earlier.
    tezmo::FxEngine engine;
    tezmo::DeviceRateBoundary boundary;
    ASSERT_TRUE (boundary.prepare (44100.0, 512).isEmpty());
    ASSERT_FALSE (boundary.isResampling());
    Buffer inputBuffer (2, 512), workBuffer (2, 512);
    std::atomic<bool> running { true };
    tezmo::AudioThreadShared<Buffer> startupSound;
    std::atomic<int> startupPosition { 0 };
    std::atomic<bool> startupPlaying { false };

    std::vector<float> out;
    Buffer device (2, 512);
    for (int k = 0; k < 4; ++k)
    {
        device.clear();
        if (k == 0)
            device.setSample (0, 0, 0.5f);
        tezmo::DeviceBlockContext context { engine, inputBuffer, workBuffer, running, startupSound,
                                            startupPosition, startupPlaying, nullptr, 1, 2, &boundary };
        tezmo::processDeviceBlock (context, juce::AudioSourceChannelInfo (&device, 0, 512));
        out.insert (out.end(), device.getReadPointer (0), device.getReadPointer (0) + 512);
    }
    const auto loudest = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ (loudest - out.begin(), 661);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;
}
