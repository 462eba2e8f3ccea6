#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Audio/FxEngine.h"
#include "Audio/MonitorOutput.h"
#include "Audio/SystemAudioCapture.h"
#include "TestSignals.h"

// The monitor's and the capture's own sides, driven without devices: push/play for the monitor,
// capture/mixInto for the capture, as their device callbacks and the engine's hook call them.

using Buffer = juce::AudioBuffer<float>;

namespace
{
    /** A two-channel block whose frame i holds (start + i, -(start + i)) scaled down, so that
        every frame tells where it came from. */
    Buffer counting (int start, int n)
    {
        Buffer b (2, n);
        for (int i = 0; i < n; ++i)
        {
            b.setSample (0, i, (float) (start + i) * 1.0e-6f);
            b.setSample (1, i, -(float) (start + i) * 1.0e-6f);
        }
        return b;
    }

    int frameNumber (float left) { return juce::roundToInt (left * 1.0e6f); }

    Buffer play (tezmo::MonitorOutput& monitor, int outputs, int n, float fill = 9.0f)
    {
        Buffer out (outputs, n);
        for (int c = 0; c < outputs; ++c)
            juce::FloatVectorOperations::fill (out.getWritePointer (c), fill, n);
        monitor.play (out.getArrayOfWritePointers(), outputs, n);
        return out;
    }
}

TEST (MonitorOutput, PlaysQueuedFramesAtTheVolumeThenSilence)
{
    tezmo::MonitorOutput monitor;
    EXPECT_EQ (monitor.volume.load(), 1.0f);

    struct Case { float volume; int queued, asked, outputs; };
    const Case cases[] = {
        { 1.0f, 100, 256, 2 },  // underrun: the rest is silence
        { 1.5f, 300, 256, 2 },  // not clamped
        { 0.0f, 300, 256, 2 },  // silent, but the queue is still taken
        { 1.0f, 300, 256, 1 },  // one output: ring channel 0 only
        { 0.5f, 300, 256, 4 },  // extra outputs are silent over the whole block
    };

    for (const auto& c : cases)
    {
        tezmo::MonitorOutput m;
        m.volume = c.volume;
        const auto block = counting (1000, c.queued);
        m.push (block, c.queued);
        const auto out = play (m, c.outputs, c.asked);
        const int k = juce::jmin (c.queued, c.asked);
        EXPECT_EQ (m.getRing().getNumQueued(), c.queued - k);

        for (int ch = 0; ch < c.outputs; ++ch)
            for (int i = 0; i < c.asked; ++i)
            {
                const float expected = (ch < 2 && i < k) ? c.volume * block.getSample (ch, i) : 0.0f;
                ASSERT_EQ (out.getSample (ch, i), expected) << "volume " << c.volume << " outputs " << c.outputs
                                                            << " channel " << ch << " frame " << i;
            }
    }
}

TEST (MonitorOutput, RingHoldsAtMostOneFrameLessThanItsCapacity)
{
    tezmo::MonitorOutput monitor;
    const auto big = counting (0, 70000);
    monitor.push (big, 70000);
    EXPECT_EQ (monitor.getRing().getNumQueued(), 65535);

    // The frames that fit are the first ones, in order.
    const auto out = play (monitor, 2, 512);
    EXPECT_EQ (frameNumber (out.getSample (0, 0)), 0);
    EXPECT_EQ (frameNumber (out.getSample (0, 511)), 511);
}

TEST (MonitorOutput, StalledMonitorKeepsOnlyFourBlocksOfBacklog)
{
    tezmo::MonitorOutput monitor;
    constexpr int block = 512;
    for (int b = 0; b < 20; ++b)
        monitor.push (counting (b * block, block), block);

    // The monitor wakes: of the 20 blocks it plays only the newest (four older ones plus the
    // last: 2048 kept plus 512 written).
    const auto out = play (monitor, 2, 256);
    EXPECT_EQ (frameNumber (out.getSample (0, 0)), 15 * block);
    EXPECT_EQ (frameNumber (out.getSample (0, 255)), 15 * block + 255);
    EXPECT_EQ (monitor.getRing().getNumQueued(), 5 * block - 256);

    // One more block: again at most 2560 frames are left to play, the oldest go.
    monitor.push (counting (20 * block, block), block);
    const auto next = play (monitor, 2, 256);
    EXPECT_EQ (frameNumber (next.getSample (0, 0)), 16 * block);
    EXPECT_EQ (monitor.getRing().getNumQueued(), 5 * block - 256);
}

TEST (MonitorOutput, FramesQueuedBeforeACloseArePlayedAfterTheNextOpen)
{
    tezmo::MonitorOutput monitor;
    monitor.push (counting (7, 300), 300);
    // Its device stops, and another starts (no device: the engine's rate).
    monitor.audioDeviceStopped();
    monitor.audioDeviceAboutToStart (nullptr);
    const auto out = play (monitor, 2, 300);
    EXPECT_EQ (frameNumber (out.getSample (0, 0)), 7);
    EXPECT_EQ (frameNumber (out.getSample (0, 299)), 306);
}

TEST (MonitorOutput, ProducerAndConsumerThreadsKeepTheFramesInOrder)
{
    // The audio thread pushes blocks of 512 while the monitor thread plays blocks of 256 at
    // its own pace, with stalls: every frame played is newer than the one before (the backlog
    // limit only ever skips forward) and arrives whole (left and right from the same frame).
    tezmo::MonitorOutput monitor;
    constexpr int block = 512, blocks = 4000;
    std::atomic<bool> done { false };
    std::atomic<int> disorder { 0 }, torn { 0 }, played { 0 };

    std::thread consumer ([&]
    {
        Buffer out (2, 256);
        int last = -1, round = 0;
        while (! done.load() || monitor.getRing().getNumQueued() > 0)
        {
            monitor.play (out.getArrayOfWritePointers(), 2, 256);
            for (int i = 0; i < 256; ++i)
            {
                const float l = out.getSample (0, i), r = out.getSample (1, i);
                if (l == 0.0f && r == 0.0f)
                    continue;   // silence where nothing was queued
                const int f = frameNumber (l);
                if (frameNumber (-r) != f)
                    torn.fetch_add (1);
                if (f <= last)
                    disorder.fetch_add (1);
                last = f;
                played.fetch_add (1);
            }
            if (++round % 7 == 0)
                std::this_thread::yield();
        }
    });

    std::vector<Buffer> source;
    for (int b = 0; b < blocks; ++b)
        source.push_back (counting (1 + b * block, block));
    for (int b = 0; b < blocks; ++b)
    {
        monitor.push (source[(size_t) b], block);
        if (b % 3 == 0)
            std::this_thread::yield();
    }
    done = true;
    consumer.join();

    EXPECT_EQ (disorder.load(), 0);
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (played.load(), 0);
}

//==============================================================================
TEST (SystemAudioCapture, EngineTakesTheCapturedFramesEvenAtLevelZero)
{
    struct Case { float level; int inputs; };
    for (const auto& c : { Case { 0.0f, 2 }, Case { 0.5f, 2 }, Case { 0.5f, 1 } })
    {
        tezmo::SystemAudioCapture capture;
        tezmo::FxEngine engine, reference;
        for (auto* e : { &engine, &reference })
        {
            e->params.browserAudioVol = c.level;
            e->prepare (512);
            e->clearBlockHistory();
        }
        engine.systemAudioSource = [&capture] (Buffer& block, int n) { capture.mixInto (block, n); };

        // A tone on the left (and, for a stereo device, its negative on the right).
        auto tone = tezmo::test::sine (2, 1024, 440.0f, 0.5f);
        juce::FloatVectorOperations::negate (tone.getWritePointer (1), tone.getReadPointer (0), 1024);
        capture.active = true;
        capture.capture (tone.getArrayOfReadPointers(), c.inputs, 1024);
        ASSERT_EQ (capture.getRing().getNumQueued(), 1024);

        const auto silence = tezmo::test::constant (2, 512, 0.0f);
        Buffer out (2, 512), refOut (2, 512);
        for (int b = 0; b < 2; ++b)
        {
            engine.processBlock (silence, out, 512);
            reference.processBlock (silence, refOut, 512);
        }
        EXPECT_EQ (capture.getRing().getNumQueued(), 0) << "level " << c.level;

        if (c.level == 0.0f)
        {
            EXPECT_TRUE (tezmo::test::identical (out, refOut)) << "nothing is heard at level 0";
            continue;
        }
        EXPECT_GT (out.getRMSLevel (0, 0, 512), 0.05f);
        // A one-channel device is heard on both sides alike.
        const float rightSign = c.inputs == 1 ? 1.0f : -1.0f;
        EXPECT_NEAR (out.getSample (1, 100), rightSign * out.getSample (0, 100), 1.0e-6f) << "inputs " << c.inputs;
    }
}

TEST (SystemAudioCapture, InactiveCaptureLeavesTheRingAlone)
{
    tezmo::SystemAudioCapture capture;
    EXPECT_FALSE (capture.active.load());
    const auto tone = tezmo::test::sine (2, 256, 440.0f, 0.5f);
    capture.capture (tone.getArrayOfReadPointers(), 2, 256);

    Buffer block (2, 256);
    block.clear();
    capture.mixInto (block, 256);
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (capture.getRing().getNumQueued(), 256);

    // Frames beyond the ring's room are dropped: there is no backlog limit on this side.
    for (int k = 0; k < 600; ++k)
        capture.capture (tone.getArrayOfReadPointers(), 2, 256);
    EXPECT_EQ (capture.getRing().getNumQueued(), tezmo::SystemAudioCapture::ringFrames - 1);
}
