/*
 * Tests MicRecorder, which takes microphone blocks from the device side through pushBlock, has
 * them drained by keepUp on the message thread, and on stop writes a 16-bit stereo WAV into
 * saved_recordings and installs it into a soundboard slot. The fixture builds a recorder over a
 * fresh working directory, rewires all of its callbacks so every status text, tone, toggle state,
 * slot refresh and engine change is recorded, and pins the clock so file names are predictable.
 * The tests cover block sizes that cross the recorder's internal blocks, same-second replacement
 * by rename, start-up removal of temporary files, failed writes, length and buffer limits with no
 * allocation while handing blocks over, a concurrently running device thread, and the clock text.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "AllocationCounter.h"
#include "Platform/SafeFiles.h"
#include "Soundboard/MicRecorder.h"
#include "FreshWorkingDirectory.h"
#include "TestSignals.h"

using tezmo::MicRecorder;
using tezmo::SoundboardEngine;
using tezmo::StatusTone;
using Buffer = juce::AudioBuffer<float>;

namespace
{
// Returned by the fixture's unixSeconds hook, so every saved file is named
// rec_<slot>_1700000000.wav, e.g. rec_5_1700000000.wav for slot 5.
constexpr juce::int64 fixedSeconds = 1700000000;

// A 16-bit file holds each sample to within one step; a misplaced block is off by far more.
constexpr float sixteenBitTolerance = 2.0f / 32768.0f;

// What readWav found; an empty buffer with zero channels, bits and rate means the file could not
// be opened as WAV.
struct WavContents
{
    Buffer audio;
    int channels = 0;
    int bits = 0;
    double rate = 0.0;
};

// Reads a whole WAV into memory; returns the defaults instead of failing when the file is missing
// or not WAV, so later sample-count checks report the problem.
WavContents readWav (const juce::File& file)
{
    WavContents result;
    juce::WavAudioFormat wav;
    // The true flag hands the FileInputStream to the reader, which deletes it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return result;
    result.channels = (int) reader->numChannels;
    result.bits = (int) reader->bitsPerSample;
    result.rate = reader->sampleRate;
    result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Reads every frame from the file's start into frame 0 of the buffer, taking both left and
    // right channels.
    reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

/** Frames [from, from + frames) of a two-channel signal match, channel by channel. */
void expectSameAudio (const Buffer& actual, int actualStart, const Buffer& expected, int from, int frames,
                      float tolerance = sixteenBitTolerance)
{
    // Only channels 0 and 1 are compared, so both buffers need two channels and enough frames;
    // ASSERT_NEAR returns from this helper at the first mismatch, so only that frame is reported.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < frames; ++k)
            ASSERT_NEAR (actual.getSample (c, actualStart + k), expected.getSample (c, from + k), tolerance)
                << "channel " << c << ", frame " << from + k;
}

// Copies two channels of [from, from + frames) into a new buffer; the range must lie inside the
// signal.
Buffer slice (const Buffer& signal, int from, int frames)
{
    Buffer part (2, frames);
    for (int c = 0; c < 2; ++c)
        part.copyFrom (c, 0, signal, c, from, frames);
    return part;
}

// A constant 0.25 stereo buffer, used only to mark a slot as holding a sound.
tezmo::SharedAudioBuffer someSound (int frames = 100)
{
    return std::make_shared<Buffer> (tezmo::test::constant (2, frames, 0.25f));
}

struct MicRecorderTest : ::testing::Test
{
    // Declared before folder so it is constructed first; folder is resolved from the current
    // working directory.
    tezmo::test::FreshWorkingDirectory workingDirectory;
    SoundboardEngine engine;
    juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile ("saved_recordings");
    std::unique_ptr<MicRecorder> recorder;

    // statuses and tones are filled in step by showStatus, so index i of one matches index i of
    // the other.
    juce::StringArray statuses;
    std::vector<StatusTone> tones;
    std::vector<bool> toggleShown;
    int saves = 0, cardRefreshes = 0;

    // The folder exists before the recorder is made; each engine onChanged counts as one save.
    void SetUp() override
    {
        folder.createDirectory();
        engine.onChanged = [this] { ++saves; };
        make ({});
    }

    // Replaces the recorder and rewires all of its hooks; tests call it again to change the Limits
    // or to rerun what a new recorder does at construction.
    void make (MicRecorder::Limits limits)
    {
        recorder = std::make_unique<MicRecorder> (engine, folder, limits);
        recorder->showStatus = [this] (const juce::String& text, StatusTone tone)
        {
            statuses.add (text);
            tones.push_back (tone);
        };
        recorder->showRecordingState = [this] (bool on) { toggleShown.push_back (on); };
        recorder->onSlotsChanged = [this] { ++cardRefreshes; };
        recorder->unixSeconds = [] { return fixedSeconds; };
    }

    /** Hands the signal over in blocks of the given sizes (repeated), as the device callback
        would, with the message thread keeping up between blocks. Returns the frames handed over. */
    int feed (const Buffer& signal, std::initializer_list<int> blockSizes, bool keepUp = true)
    {
        // Cycles through the block sizes, clipping the last block; e.g. 3000 frames with { 512, 1,
        // 333, 2048, 97 } gives 512, 1, 333, 2048, 97 (2991 so far) and then a final 9.
        int done = 0;
        // The list must be non-empty and hold positive sizes, or the loop never advances.
        for (auto size = blockSizes.begin(); done < signal.getNumSamples(); )
        {
            const int n = juce::jmin (*size, signal.getNumSamples() - done);
            Buffer block (2, n);
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, signal, c, done, n);
            recorder->pushBlock (block, n);
            // Passing keepUp false leaves every block to the recorder alone, as if the message
            // thread had fallen behind.
            if (keepUp)
                recorder->keepUp();
            done += n;
            if (++size == blockSizes.end())
                size = blockSizes.begin();
        }
        return done;
    }

    // One complete recording in 512-frame blocks, with the message thread keeping up after each.
    void record (const Buffer& signal)
    {
        recorder->setRecording (true);
        feed (signal, { 512 });
        recorder->setRecording (false);
    }

    // Without ignoreHiddenFiles, dot-named temporary files are listed as well, so an exact
    // comparison also proves none was left behind.
    juce::Array<juce::File> folderFiles() const
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    }
};
} // namespace

TEST_F (MicRecorderTest, RecordsTheDryBlocksIntoTheNextEmptySlotAndPlaysThem)
{
    // Small pre-allocated blocks, so blocks of the device cross and even span them.
    make ({ 1000, 3, tezmo::maxDecodedSamples });
    for (int i = 0; i < 5; ++i)
        engine.liveSlots[(size_t) i].buffer = someSound();

    auto signal = tezmo::test::noise (2, 9000, 7, 0.5f);
    // Clears both channels of frames 3000 to 3699, matching the 700-frame silent block pushed
    // below.
    signal.clear (3000, 700); // the device's silent block below records silence

    recorder->setRecording (true);
    EXPECT_TRUE (recorder->isRecording());
    EXPECT_EQ (engine.recordTargetSlot, 5);

    // Frames 0 to 2999 in mixed sizes, then 700 silent frames pushed with no keepUp, then frames
    // 3700 to 8999: 3000 + 700 + 5300 = 9000 frames in all.
    feed (slice (signal, 0, 3000), { 512, 1, 333, 2048, 97 });
    Buffer silent (2, 700);
    silent.clear();
    recorder->pushBlock (silent, 700);
    feed (slice (signal, 3700, 5300), { 256, 2500 });

    recorder->setRecording (false);
    EXPECT_FALSE (recorder->isRecording());

    // The name combines the target slot and the fixed clock.
    const auto file = folder.getChildFile ("rec_5_1700000000.wav");
    ASSERT_EQ (folderFiles(), juce::Array<juce::File> { file });

    const auto wav = readWav (file);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.bits, 16);
    EXPECT_EQ (wav.rate, 44100.0);
    ASSERT_EQ (wav.audio.getNumSamples(), signal.getNumSamples());
    expectSameAudio (wav.audio, 0, signal, 0, signal.getNumSamples());

    const auto& slot = engine.liveSlots[5];
    ASSERT_NE (slot.buffer, nullptr);
    EXPECT_EQ (slot.path, file.getFullPathName());
    EXPECT_EQ (slot.name, "rec_5_1700000000.wav");
    // One save and one card refresh per finished recording.
    EXPECT_EQ (saves, 1);
    EXPECT_EQ (cardRefreshes, 1);
    EXPECT_EQ (toggleShown, (std::vector<bool> { true, false }));
    EXPECT_EQ (statuses, juce::StringArray ("Recording saved to saved_recordings/."));
    EXPECT_EQ (tones, std::vector<StatusTone> { StatusTone::accent });

    // The slot plays what was recorded.
    engine.triggerSlot (5, 1.0f, 1.0f, false, false);
    Buffer out (2, 4096);
    engine.render (out, 4096, true, false);
    expectSameAudio (out, 0, signal, 0, 4096);
}

TEST_F (MicRecorderTest, ASecondRecordingInTheSameSecondReplacesTheFile)
{
    // An explicit target is used even though it holds a sound: the recording replaces it.
    engine.liveSlots[2].buffer = someSound();
    recorder->recordTargetChoice = 2;

    // Both recordings fall in the same fixed second, so the second one targets the same file name.
    record (tezmo::test::noise (2, 20000, 1, 0.5f));
    const auto second = tezmo::test::noise (2, 3000, 2, 0.5f);
    record (second);

    const auto file = folder.getChildFile ("rec_2_1700000000.wav");
    ASSERT_EQ (folderFiles(), juce::Array<juce::File> { file }); // no temporary file left either

    const auto wav = readWav (file);
    // 3000 frames, not 20000: nothing of the longer first recording survives past the new end.
    ASSERT_EQ (wav.audio.getNumSamples(), 3000);
    expectSameAudio (wav.audio, 0, second, 0, 3000);

    ASSERT_NE (engine.liveSlots[2].buffer, nullptr);
    ASSERT_EQ (engine.liveSlots[2].buffer->getNumSamples(), 3000);
    expectSameAudio (*engine.liveSlots[2].buffer, 0, second, 0, 3000);
    EXPECT_EQ (statuses[1], "Recording saved to saved_recordings/.");
}

TEST_F (MicRecorderTest, ReplacingARecordingNeverLeavesItsNameEmpty)
{
    recorder->recordTargetChoice = 2;
    record (tezmo::test::noise (2, 4000, 1, 0.5f));
    const auto file = folder.getChildFile ("rec_2_1700000000.wav");
    ASSERT_TRUE (file.existsAsFile());

    // Watch the folder while the same-second recording replaces the file: the old file must be
    // renamed over, never deleted first (a crash in between would lose both).
    const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(), IN_DELETE | IN_MOVED_TO), 0);

    record (tezmo::test::noise (2, 3000, 2, 0.5f));

    bool deleted = false, movedIn = false;
    // Aligned for inotify_event so the cast below reads whole event headers.
    alignas (inotify_event) char events[8192];
    for (ssize_t n; (n = ::read (watch, events, sizeof (events))) > 0;)
    {
        for (char* p = events; p < events + n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (p);
            // Events with no name or another name, such as the temporary file, are ignored.
            if (event->len > 0 && juce::String (event->name) == file.getFileName())
            {
                deleted = deleted || (event->mask & IN_DELETE) != 0;
                movedIn = movedIn || (event->mask & IN_MOVED_TO) != 0;
            }
            // Each event is its header followed by len bytes of name.
            p += sizeof (inotify_event) + event->len;
        }
    }
    ::close (watch);

    EXPECT_FALSE (deleted);
    EXPECT_TRUE (movedIn);
    EXPECT_EQ (readWav (file).audio.getNumSamples(), 3000);
}

TEST_F (MicRecorderTest, TemporaryFilesOfEndedRunsAreRemovedAtStart)
{
    // Such a process cannot be running, so its temporary file counts as left over.
    const int endedPid = 999999999; // above any process id the system hands out
    // Temporary names take the form .<final name>.tezmo-temp-<pid>-<suffix>.
    const auto tempName = [] (int pid) { return ".rec_0_1.wav.tezmo-temp-" + juce::String (pid) + "-1f2e"; };
    const auto ended = folder.getChildFile (tempName (endedPid));
    // The parent's process id belongs to a live process, so its temporary file must survive the
    // sweep.
    const auto running = folder.getChildFile (tempName ((int) ::getppid()));
    const auto recording = folder.getChildFile ("rec_0_1.wav");
    for (const auto& f : { ended, running, recording })
        ASSERT_TRUE (f.replaceWithText ("data"));

    // A freshly constructed recorder performs the sweep; the finished recording rec_0_1.wav is
    // left alone.
    make ({});
    EXPECT_FALSE (ended.exists());
    EXPECT_TRUE (running.existsAsFile());
    EXPECT_TRUE (recording.existsAsFile());
}

TEST_F (MicRecorderTest, AFailedWriteIsReportedAndNothingLands)
{
    // The first recording succeeds; each failing one must leave it, its slot and its file alone.
    const auto first = tezmo::test::noise (2, 2000, 3, 0.5f);
    record (first);
    const auto file = folder.getChildFile ("rec_0_1700000000.wav");
    ASSERT_TRUE (file.existsAsFile());
    const auto firstBuffer = engine.liveSlots[0].buffer;
    const auto firstSize = file.getSize();
    // Pins later recordings to slot 0, which now holds the first recording.
    recorder->recordTargetChoice = 0;

    // Each failure shows the danger status, turns the toggle off, leaves slot 0's buffer pointer
    // unchanged, adds no engine save and leaves the recorder stopped.
    const auto expectNothingLanded = [&] (const char* what)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (statuses.strings.getLast(), "Could not save the recording to saved_recordings/.");
        EXPECT_EQ (tones.back(), StatusTone::danger);
        EXPECT_EQ (toggleShown.back(), false);
        EXPECT_EQ (engine.liveSlots[0].buffer, firstBuffer);
        EXPECT_EQ (saves, 1);
        EXPECT_FALSE (recorder->isRecording());
    };

    {
        // A full disk: the write stops part-way.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit previousLimit {};
        ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previousLimit), 0);
        rlimit limit = previousLimit;
        // A 4096-byte cap; one second of 16-bit stereo at 44100 Hz is 44100 x 2 x 2 = 176400
        // bytes, so the write stops part-way.
        limit.rlim_cur = 4096;

        recorder->setRecording (true);
        feed (tezmo::test::noise (2, 44100, 4, 0.5f), { 512 });
        // The cap goes on only after the blocks are handed over, so only the save at the stop
        // meets it, and it is lifted straight after.
        ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limit), 0);
        recorder->setRecording (false);
        ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &previousLimit), 0);
        std::signal (SIGXFSZ, previousHandler);

        expectNothingLanded ("short write");
        // Only the first recording remains, at its old size and content, with no partial temporary
        // file beside it.
        EXPECT_EQ (folderFiles(), juce::Array<juce::File> { file });
        EXPECT_EQ (file.getSize(), firstSize);
        const auto wav = readWav (file);
        ASSERT_EQ (wav.audio.getNumSamples(), 2000);
        expectSameAudio (wav.audio, 0, first, 0, 2000);
    }

    {
        // The recordings folder cannot hold files.
        ASSERT_TRUE (folder.deleteRecursively());
        // A regular file now stands where the folder was, so no file can be created inside it.
        ASSERT_TRUE (folder.replaceWithText ("not a folder"));
        record (tezmo::test::noise (2, 2000, 5, 0.5f));
        expectNothingLanded ("no folder");
    }
}

TEST_F (MicRecorderTest, StoppingWithoutAudioSaysNothingWasRecorded)
{
    recorder->setRecording (true);
    recorder->setRecording (false);

    EXPECT_EQ (statuses, juce::StringArray ("Nothing was recorded: no audio arrived from the microphone."));
    EXPECT_EQ (tones, std::vector<StatusTone> { StatusTone::danger });
    EXPECT_TRUE (folderFiles().isEmpty());
    EXPECT_EQ (engine.liveSlots[0].buffer, nullptr);
    EXPECT_EQ (saves, 0);

    // A block arriving after the stop belongs to no recording.
    Buffer late = tezmo::test::constant (2, 512, 0.5f);
    // After the stop the block is not queued in the engine at all.
    recorder->pushBlock (late, 512);
    EXPECT_TRUE (engine.recordedBlocks.empty());
}

TEST_F (MicRecorderTest, StartsOnlyWithATargetAndOnlyOnAChange)
{
    // Stopping while idle changes nothing and reports nothing.
    recorder->setRecording (false);
    EXPECT_TRUE (statuses.isEmpty());
    EXPECT_TRUE (toggleShown.empty());

    for (auto& slot : engine.liveSlots)
        slot.buffer = someSound();
    // With every slot full and no explicit target, starting is refused and the toggle is shown off
    // again.
    recorder->setRecording (true);
    EXPECT_FALSE (recorder->isRecording());
    EXPECT_EQ (statuses, juce::StringArray ("No empty slot available, pick a target slot first."));
    EXPECT_EQ (tones, std::vector<StatusTone> { StatusTone::danger });
    EXPECT_EQ (toggleShown, std::vector<bool> { false });

    // An explicit target is used even though that slot holds a sound.
    recorder->recordTargetChoice = 99;
    recorder->setRecording (true);
    ASSERT_TRUE (recorder->isRecording());
    EXPECT_EQ (engine.recordTargetSlot, 99);
    // Starting again while already recording adds no status and no toggle change.
    recorder->setRecording (true);
    EXPECT_EQ (statuses.size(), 1);
    EXPECT_EQ (toggleShown, (std::vector<bool> { false, true }));
}

TEST_F (MicRecorderTest, HandOverAllocatesNothingAndRunningOutEndsTheRecordingCleanly)
{
    const struct
    {
        const char* name;
        MicRecorder::Limits limits;
        bool keepUp;
        int expectedFrames;
        const char* status;
    } cases[] = {
        // The message thread never tops up: the writer stops at the end of the spare blocks.
        { "fell behind", { 1024, 4, tezmo::maxDecodedSamples }, false, 4096,
          "Recording stopped early: the recorder could not keep up. Saved to saved_recordings/." },
        { "length limit", { 1024, 4, 3000 }, true, 3000,
          "Recording stopped at its length limit. Saved to saved_recordings/." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        folder.createDirectory();
        statuses.clear();
        tones.clear();
        make (c.limits);
        recorder->recordTargetChoice = 0;

        const auto signal = tezmo::test::noise (2, 10000, 9, 0.5f);
        recorder->setRecording (true);
        {
            tezmo::test::AllocationCounter allocations;
            // 10000 frames go in 256-frame blocks: 39 full blocks and a final 16.
            for (int done = 0; done < signal.getNumSamples(); done += 256)
            {
                // The slice allocates before the count is taken, so only pushBlock itself is
                // measured.
                const auto block = slice (signal, done, juce::jmin (256, signal.getNumSamples() - done));
                const auto before = allocations.count();
                recorder->pushBlock (block, block.getNumSamples());
                EXPECT_EQ (allocations.count(), before);
                // keepUp is called only while recording, so the stop is left to the keepUp after
                // the loop.
                if (c.keepUp && recorder->isRecording())
                    recorder->keepUp();
            }
        }

        // The next round of the message thread ends it, as if the user had.
        recorder->keepUp();
        EXPECT_FALSE (recorder->isRecording());
        EXPECT_EQ (statuses, juce::StringArray (c.status));
        // Both early stops are reported with the danger tone even though the audio is saved.
        EXPECT_EQ (tones, std::vector<StatusTone> { StatusTone::danger });

        const auto wav = readWav (folder.getChildFile ("rec_0_1700000000.wav"));
        ASSERT_EQ (wav.audio.getNumSamples(), c.expectedFrames);
        expectSameAudio (wav.audio, 0, signal, 0, c.expectedFrames);
        ASSERT_NE (engine.liveSlots[0].buffer, nullptr);
        EXPECT_EQ (engine.liveSlots[0].buffer->getNumSamples(), c.expectedFrames);
    }
}

TEST_F (MicRecorderTest, ARecordingTakenWhileTheAudioThreadRunsIsAGaplessPrefix)
{
    // The device thread writes a signal that names every frame while the message thread keeps
    // up and then stops; whatever the timing, the file must be the signal's start, unbroken.
    make ({ 2048, 4, tezmo::maxDecodedSamples });
    const auto frameValue = [] (int channel, juce::int64 k)
    {
        // Maps each channel and frame index to a value in [-0.5, 0.5), so a gap or repeated block
        // shows up as a mismatch at its frame.
        return (float) ((k * 7919 + channel * 104729) % 20011) / 20011.0f - 0.5f;
    };

    recorder->setRecording (true);
    std::atomic<bool> stopFeeding { false };
    std::atomic<juce::int64> fed { 0 };

    std::thread device ([&]
    {
        Buffer block (2, 256);
        juce::int64 k = 0;
        while (! stopFeeding.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    block.setSample (c, i, frameValue (c, k + i));
            recorder->pushBlock (block, 256);
            k += 256;
            fed.store (k);
            // Yielding lets the message thread interleave keepUp calls with the pushes.
            std::this_thread::yield();
        }
    });

    // Keeps up until 200000 frames have been fed or the recorder stops by itself.
    while (fed.load() < 200000 && recorder->isRecording())
        recorder->keepUp();
    // Recording stops before the device thread does, so later pushes belong to no recording.
    recorder->setRecording (false);
    stopFeeding.store (true);
    device.join();

    const auto wav = readWav (folder.getChildFile ("rec_0_1700000000.wav"));
    ASSERT_GT (wav.audio.getNumSamples(), 0);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < wav.audio.getNumSamples(); ++k)
            ASSERT_NEAR (wav.audio.getSample (c, k), frameValue (c, k), sixteenBitTolerance) << "frame " << k;
}

TEST (MicRecorderClock, ShowsMinutesAndTwoDigitSeconds)
{
    // Seconds are truncated (999 ms shows 0:00) and minutes are not folded into hours (3600000 ms
    // shows 60:00).
    const struct { double ms; const char* text; } cases[] = {
        { 0.0, "Recording... 0:00" },       { 999.0, "Recording... 0:00" },
        { 65000.0, "Recording... 1:05" },    { 600000.0, "Recording... 10:00" },
        { 3599999.0, "Recording... 59:59" }, { 3600000.0, "Recording... 60:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MicRecorder::clockText (c.ms), c.text) << c.ms;
}
