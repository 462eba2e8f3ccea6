/*
 * Tests that drive processDeviceBlock through a Harness holding the state a device callback shares
 * with the rest of the program: the effects engine, the recorder, the startup sound's buffer,
 * position and playing flag, the running flag and an optional monitor. Each test fills a device
 * buffer, runs one or more blocks, then checks the device block, inputBuffer (what the engine
 * hears) and workBuffer (the processed voice) sample by sample. The last tests check
 * AudioThreadShared: an object replaced while a reader holds it is kept until freeRetired, and
 * every destruction seen happens on the writer's thread.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Audio/AudioThreadShared.h"
#include "Audio/DeviceCallback.h"
#include "TestSignals.h"

using Buffer = juce::AudioBuffer<float>;

namespace
{
    // The main component's side of a device block, owned here.
    struct Harness
    {
        tezmo::FxEngine engine;
        tezmo::SoundboardEngine soundboard;
        // The recorder is given the soundboard by reference, so soundboard must stay declared
        // above it to be constructed first.
        tezmo::MicRecorder recorder { soundboard, juce::File::getCurrentWorkingDirectory().getChildFile ("recordings") };
        Buffer inputBuffer, workBuffer;
        std::atomic<bool> engineRunning { true };
        tezmo::AudioThreadShared<Buffer> startupSoundBuffer;
        std::atomic<int> startupSoundPosition { 0 };
        std::atomic<bool> startupSoundPlaying { false };
        tezmo::MonitorOutput* monitor = nullptr;
        std::atomic<bool> monitorEnabled { true };

        // A negative n means the rest of the buffer from start: a 4 x 576 buffer with start 64
        // gives a 512-frame block. The active channel counts go in with each call, so a test can
        // vary them per block.
        void run (Buffer& device, int activeInputs, int activeOutputs, int start = 0, int n = -1)
        {
            tezmo::DeviceBlockContext context { engine, inputBuffer, workBuffer, engineRunning,
                                                startupSoundBuffer, startupSoundPosition, startupSoundPlaying,
                                                &recorder, activeInputs, activeOutputs, nullptr,
                                                monitor, &monitorEnabled };
            // For example, a 128-frame device with the defaults gives start 0 and 128 - 0 = 128
            // frames.
            const juce::AudioSourceChannelInfo block (&device, start, n < 0 ? device.getNumSamples() - start : n);
            tezmo::processDeviceBlock (context, block);
        }
    };

    float rms (const Buffer& b, int channel, int start, int n)
    {
        return b.getRMSLevel (channel, start, n);
    }

    // Compares with exact float equality, so any gain or rounding makes channels differ. With n of
    // 0 it returns true.
    bool channelsEqual (const Buffer& a, int ca, const Buffer& b, int cb, int start, int n)
    {
        for (int i = 0; i < n; ++i)
            if (a.getSample (ca, start + i) != b.getSample (cb, start + i))
                return false;
        return true;
    }
}

TEST (AudioCallback, MicrophoneChannelsReachTheEngineByActiveInputCount)
{
    // The framework zero-fills the device block's channels beyond the active inputs, so the
    // active count, not the block's width, tells a mono microphone from a stereo one.
    struct Case
    {
        int deviceChannels, activeInputs;
        bool rightCarriesLeft; // else the right input is the device's channel 1
    };
    const Case cases[] = {
        { 2, 1, true },   // mono mic on a stereo output device
        { 1, 1, true },   // mono mic, mono output
        { 2, 2, false },
        { 4, 2, false },  // extra outputs never count as inputs
        { 2, 5, false },  // a count above the block's width is capped by it
    };

    constexpr int n = 256;
    for (const auto& c : cases)
    {
        Harness h;
        auto device = tezmo::test::noise (c.deviceChannels, n, 7, 0.3f);
        // Imitates the framework's zero-filling of channels beyond the active inputs. With { 2, 5
        // } the loop does not run at all.
        for (int ch = c.activeInputs; ch < c.deviceChannels; ++ch)
            device.clear (ch, 0, n);
        // Copied before the run because processing overwrites the device block with the output.
        const auto mic = tezmo::test::copyOf (device);

        h.run (device, c.activeInputs, 2);

        ASSERT_EQ (h.inputBuffer.getNumChannels(), 2);
        ASSERT_EQ (h.inputBuffer.getNumSamples(), n);
        EXPECT_TRUE (channelsEqual (h.inputBuffer, 0, mic, 0, 0, n)) << c.deviceChannels << "/" << c.activeInputs;
        // A mono microphone is duplicated into the engine's right channel; otherwise the right
        // input comes from device channel 1.
        const int expectedRight = c.rightCarriesLeft ? 0 : 1;
        EXPECT_TRUE (channelsEqual (h.inputBuffer, 1, mic, expectedRight, 0, n)) << c.deviceChannels << "/" << c.activeInputs;
    }
}

TEST (AudioCallback, DevicesWithoutInputsOrOutputsAreHandled)
{
    constexpr int n = 128;

    {   // no inputs: the engine hears silence even though the block holds old samples
        Harness h;
        auto device = tezmo::test::constant (2, n, 0.5f);
        h.run (device, 0, 2);
        EXPECT_EQ (h.inputBuffer.getMagnitude (0, n), 0.0f);
        // With no inputs the outputs are silent too, even though the block started at 0.5.
        EXPECT_EQ (device.getMagnitude (0, n), 0.0f);
    }
    {   // no outputs: the block's channels are the framework's copies of the inputs; nothing is written
        Harness h;
        auto device = tezmo::test::constant (2, n, 0.25f);
        h.startupSoundBuffer.set (std::make_shared<Buffer> (tezmo::test::constant (2, 4 * n, 1.0f)));
        h.startupSoundPlaying = true;
        h.run (device, 2, 0);
        // The startup sound is playing, yet with no outputs the block still holds exactly its 0.25
        // input copies.
        EXPECT_TRUE (tezmo::test::identical (device, tezmo::test::constant (2, n, 0.25f)));
        EXPECT_EQ (h.inputBuffer.getSample (1, 5), 0.25f);
    }
    {   // no channels at all
        Harness h;
        Buffer device (0, n);
        // A block with no channels still leaves the engine a silent input buffer sized to the
        // block.
        h.run (device, 0, 0);
        EXPECT_EQ (h.inputBuffer.getNumSamples(), n);
        EXPECT_EQ (h.inputBuffer.getMagnitude (0, n), 0.0f);
    }
    {   // an empty block
        Harness h;
        auto device = tezmo::test::constant (2, 64, 0.5f);
        // Start 0 and n 0 give an empty block, and the engine's input is resized to zero frames.
        h.run (device, 2, 2, 0, 0);
        EXPECT_EQ (h.inputBuffer.getNumSamples(), 0);
    }
}

TEST (AudioCallback, OutputsRepeatTheProcessedChannelsAndFallSilentWhenStopped)
{
    constexpr int n = 512, start = 64;
    Harness h;

    // Distinct left and right microphones, four output channels, a block that starts mid-buffer.
    Buffer device (4, start + n);
    device.clear();
    const auto left = tezmo::test::sine (1, n, 440.0f, 0.3f);
    const auto right = tezmo::test::noise (1, n, 3, 0.2f);

    for (int block = 0; block < 4; ++block) // let the chain's latency fill with signal
    {
        device.clear();
        device.copyFrom (0, start, left, 0, 0, n);
        device.copyFrom (1, start, right, 0, 0, n);
        h.run (device, 2, 4, start, n);
    }

    EXPECT_GT (rms (h.workBuffer, 0, 0, n), 0.05f);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (device.getSample (ch, start + i), h.workBuffer.getSample (juce::jmin (ch, 1), i)) << ch << " " << i;
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ (device.getMagnitude (ch, 0, start), 0.0f) << "frames before the block's start are left alone";
    // Left and right carry different signals, so the outputs were not mixed down to one channel.
    EXPECT_FALSE (channelsEqual (device, 0, device, 1, start, n));

    // Stopped: the chain keeps running (its meters move) but the device gets silence.
    h.engineRunning = false;
    // Reset so that the peak read below can come only from the stopped block.
    h.engine.peakLeft = 0.0f;
    device.clear();
    device.copyFrom (0, start, left, 0, 0, n);
    device.copyFrom (1, start, right, 0, 0, n);
    h.run (device, 2, 4, start, n);
    EXPECT_GT (h.engine.peakLeft.load(), 0.05f);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ (device.getMagnitude (ch, start, n), 0.0f) << ch;
}

TEST (AudioCallback, RecorderTakesTheDryMicrophoneWhileRecordingEvenWhenStopped)
{
    constexpr int n = 300;
    Harness h;
    h.engine.params.gain = 12.0f; // the processed voice differs from the dry one
    // Stopped: the device gets silence, but the recorder must still be fed.
    h.engineRunning = false;

    std::vector<Buffer> mics;
    for (int block = 0; block < 4; ++block)
    {
        if (block == 1) // the first block comes before the recording
            h.recorder.setRecording (true);
        auto device = tezmo::test::noise (2, n, 100 + block, 0.2f);
        device.clear (1, 0, n); // a mono microphone
        mics.push_back (tezmo::test::copyOf (device));
        // One active input: the mono microphone reaches both recorded channels, which the check
        // below compares with channel 0.
        h.run (device, 1, 2);
    }
    ASSERT_TRUE (h.recorder.isRecording());

    std::lock_guard<std::mutex> lock (h.soundboard.mutex);
    ASSERT_FALSE (h.soundboard.recordedBlocks.empty());
    const auto& recorded = h.soundboard.recordedBlocks.front();
    // Blocks 1 to 3 were recorded, so the first recorded block holds at least 3 * 300 = 900
    // frames.
    ASSERT_GE (recorded.getNumSamples(), 3 * n);
    for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (recorded.getSample (ch, k * n + i), mics[(size_t) k + 1].getSample (0, i)) << k << " " << ch << " " << i;
}

TEST (AudioCallback, StartupSoundPlaysOnceAtSeventyPercentOverItsBlocks)
{
    // 10000 / 512 is about 19.5, so block 19 starts at 9728, plays 272 frames and leaves the last
    // 240 silent.
    constexpr int n = 512, length = 10000;
    Harness h;
    auto sound = std::make_shared<Buffer> (tezmo::test::noise (2, length, 11, 0.5f));
    h.startupSoundBuffer.set (sound);
    h.startupSoundPosition = 0;
    h.startupSoundPlaying = true;

    Buffer device (2, n);
    int block = 0;
    for (; block < 25 && h.startupSoundPlaying.load(); ++block)
    {
        device.clear();
        h.run (device, 2, 2);

        const int from = block * n;
        const int k = juce::jmin (length - from, n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                // The sound is played at 0.7 gain over silence; frames past its end stay at zero.
                const float expected = i < k ? 0.7f * sound->getSample (ch, from + i) : 0.0f;
                ASSERT_FLOAT_EQ (device.getSample (ch, i), expected) << "block " << block << " frame " << i;
            }
        // Once the sound ends the position is not checked; while it plays it advances by exactly
        // one block.
        if (h.startupSoundPlaying.load())
            EXPECT_EQ (h.startupSoundPosition.load(), from + n);
    }
    EXPECT_EQ (block, 20); // 10000 frames in blocks of 512: the 20th block ends it
    EXPECT_FALSE (h.startupSoundPlaying.load());

    device.clear();
    h.run (device, 2, 2);
    EXPECT_EQ (device.getMagnitude (0, n), 0.0f);
}

TEST (AudioCallback, StartupSoundIsClampedWithTheVoice)
{
    constexpr int n = 512;
    Harness h;
    // A loud steady voice, below the compressor's threshold, plus a full-scale sound of both signs.
    Buffer device (2, n);
    // Warm-up blocks let the chain's latency fill, so workBuffer holds steady voice before the
    // sound starts.
    for (int block = 0; block < 4; ++block)
    {
        device = tezmo::test::constant (2, n, 0.6f);
        h.run (device, 2, 2);
    }

    auto sound = std::make_shared<Buffer> (2, 4 * n);
    for (int i = 0; i < sound->getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            sound->setSample (ch, i, (i / 8) % 2 == 0 ? 1.0f : -1.0f);
    h.startupSoundBuffer.set (sound);
    h.startupSoundPosition = 0;
    h.startupSoundPlaying = true;

    device = tezmo::test::constant (2, n, 0.6f);
    h.run (device, 2, 2);

    int clamped = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            // The device must hold the processed voice plus 0.7 times the sound, limited to the
            // range -1 to 1.
            const float sum = h.workBuffer.getSample (ch, i) + 0.7f * sound->getSample (ch, i);
            ASSERT_FLOAT_EQ (device.getSample (ch, i), juce::jlimit (-1.0f, 1.0f, sum));
            clamped += std::abs (sum) > 1.0f ? 1 : 0;
        }
    // Over 256 of the 1024 checked samples must really exceed full scale, so the clamp is
    // exercised and not merely passed.
    EXPECT_GT (clamped, n / 2);
}

TEST (AudioCallback, ReplacedSharedBufferIsFreedOnlyByTheWriterOnceNoLongerRead)
{
    struct Freed
    {
        std::mutex lock;
        std::vector<int> ids;
        std::vector<std::thread::id> threads;
    } freed;

    struct Tracked
    {
        Tracked (int i, Freed& f) : id (i), freed (f) {}
        ~Tracked()
        {
            std::lock_guard<std::mutex> g (freed.lock);
            freed.ids.push_back (id);
            freed.threads.push_back (std::this_thread::get_id());
        }
        int id;
        Freed& freed;
    };
    const auto freedIds = [&]
    {
        std::lock_guard<std::mutex> g (freed.lock);
        return freed.ids;
    };

    tezmo::AudioThreadShared<Tracked> shared;
    shared.set (std::make_shared<Tracked> (1, freed));

    std::atomic<bool> reading { false }, release { false };
    int seen = 0;
    // The reader keeps the scope from read() open across both replacements, pinning buffer 1.
    std::thread reader ([&]
    {
        auto scope = shared.read();
        seen = scope.get()->id;
        reading = true;
        while (! release.load())
            std::this_thread::yield();
        seen = scope.get()->id; // still readable after being replaced twice
    });
    while (! reading.load())
        std::this_thread::yield();

    shared.set (std::make_shared<Tracked> (2, freed));
    shared.set (std::make_shared<Tracked> (3, freed));
    // Buffer 2 was never read, so replacing it with 3 frees it at once; buffer 1 survives because
    // the reader holds it.
    EXPECT_EQ (freedIds(), std::vector<int> ({ 2 })) << "the buffer being read must be kept";

    release = true;
    reader.join();
    EXPECT_EQ (seen, 1);
    // Ending the reader's scope does not destroy buffer 1; only the writer does that.
    EXPECT_EQ (freedIds(), std::vector<int> ({ 2 })) << "the reader never frees";

    shared.freeRetired();
    // freeRetired releases buffer 1 now that no reader holds it.
    EXPECT_EQ (freedIds(), std::vector<int> ({ 2, 1 }));
    // Every destructor, including buffer 2's at replacement, ran on this writing thread.
    for (const auto& t : freed.threads)
        EXPECT_EQ (t, std::this_thread::get_id());
}

TEST (AudioCallback, SharedBufferSurvivesConstantReplacementWhileRead)
{
    // A reader that keeps summing the buffer while the writer replaces it thousands of times:
    // every buffer it sees must be whole (all samples equal to the buffer's own stamp).
    tezmo::AudioThreadShared<Buffer> shared;
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, reads { 0 };

    shared.set (std::make_shared<Buffer> (tezmo::test::constant (2, 256, 1.0f)));
    std::thread reader ([&]
    {
        while (! stop.load())
        {
            auto scope = shared.read();
            if (auto* b = scope.get())
            {
                // Each buffer is constant at its own stamp k, so any channel-1 sample that differs
                // from channel 0's first sample means a torn or freed buffer.
                const float stamp = b->getSample (0, 0);
                for (int i = 0; i < b->getNumSamples(); ++i)
                    if (b->getSample (1, i) != stamp)
                        ++torn;
                ++reads;
            }
        }
    });

    // At least 20000 replacements, and more until the reader has completed 1000 reads, so both
    // threads truly overlap.
    for (int k = 2; k < 20000 || reads.load() < 1000; ++k)
        shared.set (std::make_shared<Buffer> (tezmo::test::constant (2, 256, (float) k)));
    stop = true;
    reader.join();
    EXPECT_EQ (torn.load(), 0);
}

TEST (AudioCallback, MonitorGetsTheVoiceWithoutTheStartupSoundAndNothingWhileOff)
{
    constexpr int n = 256;
    Harness h;
    tezmo::MonitorOutput monitor;
    h.monitor = &monitor;
    // A constant 0.5 sound over four blocks, loud enough to show in the device's level but not in
    // the monitor's.
    h.startupSoundBuffer.set (std::make_shared<Buffer> (tezmo::test::constant (2, 4 * n, 0.5f)));
    h.startupSoundPlaying = true;

    const auto played = [&monitor] (int frames)
    {
        Buffer out (2, frames);
        out.clear();
        monitor.play (out.getArrayOfWritePointers(), 2, frames);
        return out;
    };

    // Running: the monitor plays exactly the processed voice; the device also has the sound.
    auto device = tezmo::test::noise (2, n, 11, 0.2f);
    h.run (device, 2, 2);
    const auto voice = tezmo::test::copyOf (h.workBuffer);
    // The device's level exceeds the voice's by over 0.1, proving the sound was mixed into the
    // device output.
    EXPECT_GT (rms (device, 0, 0, n), rms (voice, 0, 0, n) + 0.1f) << "the startup sound reached the device";
    // One block's frames are queued for the monitor, and they compare exactly equal to workBuffer,
    // which excludes the sound.
    EXPECT_EQ (monitor.getRing().getNumQueued(), n);
    const auto monitored = played (n);
    EXPECT_TRUE (channelsEqual (monitored, 0, voice, 0, 0, n));
    EXPECT_TRUE (channelsEqual (monitored, 1, voice, 1, 0, n));

    // Engine stopped: the monitor is fed silence.
    h.engineRunning = false;
    device = tezmo::test::noise (2, n, 12, 0.2f);
    h.run (device, 2, 2);
    EXPECT_EQ (monitor.getRing().getNumQueued(), n);
    // When stopped, a full block is still queued, but it is silent.
    EXPECT_EQ (played (n).getMagnitude (0, n), 0.0f);

    // Monitor switched off: nothing is queued.
    h.engineRunning = true;
    h.monitorEnabled = false;
    h.run (device, 2, 2);
    // With the monitor disabled nothing at all is queued, not even silence.
    EXPECT_EQ (monitor.getRing().getNumQueued(), 0);
}
