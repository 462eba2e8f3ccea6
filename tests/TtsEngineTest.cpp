/*
 * Tests the speech engine: the static maps from words per minute and pitch onto the synthesiser's
 * scale, the text escaping, and the worker that takes each queued text, writes it to a wav file in
 * a private temporary folder and appends a two-channel clip to the soundboard's speech voices.
 * Most tests swap in a synthesiser through setSynthesiserForTesting, either to record each
 * SpeechRequest or to force a failure, and then call the real speakToWavFile. Tests wait on
 * onTextDone through TextsDone instead of sleeping. They read the board's voices only while
 * holding board.mutex, because the worker writes them.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

#include "Audio/FxEngine.h"
#include "Audio/GainPanEq.h"
#include "Platform/SpeechSynth.h"
#include "Platform/TempFolder.h"
#include "Soundboard/SoundboardEngine.h"
#include "Speech/TtsEngine.h"
#include "TestSignals.h"

using tezmo::SoundboardEngine;
using tezmo::TtsEngine;
using tezmo::platform::SpeechRequest;
namespace test = tezmo::test;

namespace
{
/** Counts the texts the worker has finished and lets the test wait for them. */
struct TextsDone
{
    // Guards count; changed wakes any waitFor blocked on it.
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;

    // Replaces any onTextDone already set, so only one TextsDone can count for an engine.
    void attach (TtsEngine& tts)
    {
        // The count is raised under the lock, and the notify comes after the lock is released, so
        // the woken waiter can take the lock at once.
        tts.onTextDone = [this] {
            {
                const std::lock_guard<std::mutex> g (lock);
                ++count;
            }
            changed.notify_all();
        };
    }

    // Returns false after 60 seconds, so a stuck worker fails the test's ASSERT instead of hanging
    // it. The predicate also covers texts that finished before the wait began, and it covers
    // spurious wakeups.
    bool waitFor (int texts)
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::seconds (60), [&] { return count >= texts; });
    }
};

/** Each test's private temporary folder lies inside its own TMPDIR, so the files a test leaves
    behind are its own. */
class TtsEngineTest : public ::testing::Test
{
protected:
    // With XDG_RUNTIME_DIR unset, the failure test below can block the private folder by
    // redirecting TMPDIR alone. The old value is kept to be put back.
    void SetUp() override
    {
        if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
            savedRuntimeDir = runtime;
        ::unsetenv ("XDG_RUNTIME_DIR");
    }

    void TearDown() override
    {
        // The variable is put back only if it had a non-empty value; otherwise it stays unset.
        if (savedRuntimeDir.isNotEmpty())
            ::setenv ("XDG_RUNTIME_DIR", savedRuntimeDir.toRawUTF8(), 1);
    }

    // Searches one level only, for files and directories alike, because the unwritable case leaves
    // a directory where the wav file would be.
    static juce::Array<juce::File> speechFilesLeft()
    {
        return tezmo::platform::getPrivateTempFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "tezmo_tts_*");
    }

    juce::String savedRuntimeDir;
};
} // namespace

// The pairs pin both the clamps and the rounding point. Rate: 150 wpm gives 0, 162 still gives 0,
// 163 gives 1, and everything from 400 up gives 10. Rate: 80 and 0 both give -3. Pitch: 0 to 99
// maps onto -10 to 10, with 50 and 52 giving 0 and 53 giving 1, and values outside that range
// clamped.
TEST (TtsEngineMaps, RateAndPitchOntoTheSynthesiserScale)
{
    const std::pair<int, int> rates[] = { { 150, 0 }, { 175, 1 }, { 80, -3 }, { 400, 10 }, { 450, 10 },
                                          { 1000, 10 }, { 0, -3 }, { 162, 0 }, { 163, 1 } };
    for (auto [wpm, expected] : rates)
        EXPECT_EQ (TtsEngine::synthRateFor (wpm), expected) << wpm << " wpm";

    const std::pair<int, int> pitches[] = { { 0, -10 }, { 50, 0 }, { 99, 10 }, { 52, 0 }, { 53, 1 },
                                            { -40, -10 }, { 500, 10 } };
    for (auto [pitch, expected] : pitches)
        EXPECT_EQ (TtsEngine::synthPitchFor (pitch), expected) << "pitch " << pitch;
}

// Ampersands must be escaped before the new entities are added, or the & inside each &lt; would be
// escaped again. Entities already in the text are escaped rather than kept, and quote characters
// pass through unchanged.
TEST (TtsEngineMaps, TextIsEscapedAmpersandFirst)
{
    EXPECT_EQ (TtsEngine::escapeText ("a < b & c"), "a &lt; b &amp; c");
    EXPECT_EQ (TtsEngine::escapeText ("&lt;tag&gt;"), "&amp;lt;tag&amp;gt;");
    EXPECT_EQ (TtsEngine::escapeText ("<voice name='x'>\"hi\"</voice>"), "&lt;voice name='x'&gt;\"hi\"&lt;/voice&gt;");
}

TEST_F (TtsEngineTest, SpeaksIntoATwoChannelClipAndRemovesItsFile)
{
    ASSERT_FALSE (TtsEngine::getVoiceNames().isEmpty()) << "espeak-ng has no voices (package espeak-ng-data)";
    // "Default (system)" speaks with the first voice: the library's English default, which the
    // text below is spoken through.
    EXPECT_TRUE (TtsEngine::getVoiceNames()[0].startsWith ("English")) << TtsEngine::getVoiceNames()[0];

    SoundboardEngine board;
    TtsEngine tts (board);
    ASSERT_TRUE (tts.isWorkerRunning());
    TextsDone done;
    done.attach (tts);

    juce::File usedFile;
    // The hook checks, before the file is written, that the engine already made it and that it has
    // no group or other permission bits. Then it hands the work to the real synthesiser.
    tts.setSynthesiserForTesting ([&] (const SpeechRequest& r, const juce::File& f) {
        usedFile = f;
        EXPECT_EQ (r.voiceIndex, 0);
        struct stat info {};
        EXPECT_EQ (::stat (f.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 077, 0u) << "other users can read the speech file";
        return tezmo::platform::speakToWavFile (r, f);
    });

    // The volume becomes the clip's gain unchanged while it stays within the range the next test
    // shows.
    tts.volume = 1.5f;
    // Surrounding spaces do not make the text count as blank.
    ASSERT_TRUE (tts.queueText ("  hello  "));
    ASSERT_TRUE (done.waitFor (1));

    std::lock_guard<std::mutex> lock (board.mutex);
    ASSERT_EQ (board.speechVoices.size(), 1u);
    const auto& clip = board.speechVoices[0];
    ASSERT_EQ (clip.buffer->getNumChannels(), 2);
    const int length = clip.buffer->getNumSamples();
    // Between a fifth of a second and three seconds at 44100 samples per second, and audible.
    EXPECT_GT (length, 44100 / 5);
    EXPECT_LT (length, 44100 * 3);
    EXPECT_GT (test::rms (*clip.buffer, 0, 0, length), 0.01f);
    // Both channels carry the same samples.
    for (int i = 0; i < length; ++i)
        ASSERT_EQ (clip.buffer->getSample (0, i), clip.buffer->getSample (1, i));
    EXPECT_EQ (clip.gain, 1.5f);
    EXPECT_EQ (clip.speed, 1.0f);
    EXPECT_EQ (clip.slot, -1);
    EXPECT_EQ (clip.position, 0);
    EXPECT_FALSE (clip.loop || clip.reverse || clip.finished);

    EXPECT_TRUE (usedFile.hasFileExtension ("wav"));
    EXPECT_TRUE (usedFile.isAChildOf (tezmo::platform::getPrivateTempFolder()));
    // The wav file is deleted once its samples are on the board.
    EXPECT_FALSE (usedFile.exists());
}

TEST_F (TtsEngineTest, TextsAreSpokenInOrderWithTheChosenSettings)
{
    SoundboardEngine board;
    TtsEngine tts (board);
    TextsDone done;
    done.attach (tts);

    std::vector<SpeechRequest> seen;
    tts.setSynthesiserForTesting ([&] (const SpeechRequest& r, const juce::File& f) {
        seen.push_back (r);
        return tezmo::platform::speakToWavFile (r, f);
    });

    const auto voices = TtsEngine::getVoiceNames();
    ASSERT_GT (voices.size(), 2);

    // Blank or whitespace-only texts are refused; seen ends with three requests, so none of them
    // reached the synthesiser.
    for (const juce::String blank : { "", "   ", "\t\r\n " })
        EXPECT_FALSE (tts.queueText (blank));

    // Rate 80 maps to -3 and pitch 99 maps to 10. Volume 7 ends up as a clip gain of 2.0, so it is
    // clamped there.
    tts.rate = 80;
    tts.pitch = 99;
    tts.volume = 7.0f; // beyond what the page offers
    // The voice name matches in any letter case. The expected index comes from indexOf, so the
    // first equal name counts.
    tts.setVoiceName (voices[2].toUpperCase());
    ASSERT_TRUE (tts.queueText ("one"));
    ASSERT_TRUE (done.waitFor (1));

    // A negative volume gives a gain of 0. An unknown voice name gives voiceIndex -1.
    tts.volume = -1.0f;
    tts.setVoiceName ("no such voice anywhere");
    tts.queueText ("two & <three>");
    tts.queueText ("three");
    ASSERT_TRUE (done.waitFor (3));

    ASSERT_EQ (seen.size(), 3u);
    EXPECT_EQ (seen[0].escapedText, "one");
    EXPECT_EQ (seen[1].escapedText, "two &amp; &lt;three&gt;");
    EXPECT_EQ (seen[2].escapedText, "three");
    EXPECT_EQ (seen[0].rate, -3);
    EXPECT_EQ (seen[0].pitch, 10);
    EXPECT_EQ (seen[0].voiceIndex, voices.indexOf (voices[2]));
    EXPECT_EQ (seen[1].voiceIndex, -1);

    std::lock_guard<std::mutex> lock (board.mutex);
    ASSERT_EQ (board.speechVoices.size(), 3u);
    EXPECT_EQ (board.speechVoices[0].gain, 2.0f);
    EXPECT_EQ (board.speechVoices[1].gain, 0.0f);
}

TEST_F (TtsEngineTest, PartOfADescriptionPicksTheFirstVoiceContainingIt)
{
    SoundboardEngine board;
    TtsEngine tts (board);
    TextsDone done;
    done.attach (tts);
    std::vector<int> chosen;
    // The hook returns false, so nothing is played, yet onTextDone still fires for each text.
    tts.setSynthesiserForTesting ([&] (const SpeechRequest& r, const juce::File&) { chosen.push_back (r.voiceIndex); return false; });

    const auto voices = TtsEngine::getVoiceNames();
    int firstEnglish = -1;
    for (int i = 0; i < voices.size() && firstEnglish < 0; ++i)
        if (voices[i].containsIgnoreCase ("english"))
            firstEnglish = i;
    ASSERT_GE (firstEnglish, 0);

    tts.setVoiceName ("ENGLISH");
    tts.queueText ("a");
    ASSERT_TRUE (done.waitFor (1));
    // An empty name gives index 0, not the -1 an unknown name gives.
    tts.setVoiceName ({});
    tts.queueText ("b");
    ASSERT_TRUE (done.waitFor (2));
    EXPECT_EQ (chosen, (std::vector<int> { firstEnglish, 0 }));
}

TEST_F (TtsEngineTest, MarkupInTheTextIsReadOutNotObeyed)
{
    SoundboardEngine board;
    TtsEngine tts (board);
    TextsDone done;
    done.attach (tts);

    // Obeyed, this would speak at zero volume.
    tts.queueText ("<prosody volume=\"silent\">hello</prosody>");
    ASSERT_TRUE (done.waitFor (1));
    std::lock_guard<std::mutex> lock (board.mutex);
    ASSERT_EQ (board.speechVoices.size(), 1u);
    const auto& clip = *board.speechVoices[0].buffer;
    EXPECT_GT (test::rms (clip, 0, 0, clip.getNumSamples()), 0.01f);
}

TEST_F (TtsEngineTest, EveryFailureAppendsNothingRemovesTheFileAndMovesOn)
{
    SoundboardEngine board;
    TtsEngine tts (board);
    TextsDone done;
    done.attach (tts);

    juce::Array<juce::File> files;
    // Each failure leaves the file in a different state: untouched, replaced by a directory,
    // filled with non-audio bytes, or left empty while the hook still reports success.
    tts.setSynthesiserForTesting ([&] (const SpeechRequest& r, const juce::File& f) {
        files.add (f);
        if (r.escapedText == "no voice")
            return false;
        if (r.escapedText == "unwritable")
        {
            f.deleteFile();
            f.createDirectory();
            return tezmo::platform::speakToWavFile (r, f);
        }
        if (r.escapedText == "garbage")
            return f.replaceWithText ("RIFF but not really a sound file");
        if (r.escapedText == "empty")
            return true;
        return tezmo::platform::speakToWavFile (r, f);
    });

    int texts = 0;
    // Each failing text is followed by an "ok" text. One voice for every two finished texts shows
    // the failure appended nothing and the queue moved on.
    for (const char* failure : { "no voice", "unwritable", "garbage", "empty" })
    {
        SCOPED_TRACE (failure);
        tts.queueText (failure);
        tts.queueText ("ok");
        texts += 2;
        ASSERT_TRUE (done.waitFor (texts));

        std::lock_guard<std::mutex> lock (board.mutex);
        EXPECT_EQ ((int) board.speechVoices.size(), texts / 2);
    }
    for (const auto& f : files)
        EXPECT_FALSE (f.exists()) << f.getFullPathName();
    EXPECT_TRUE (speechFilesLeft().isEmpty());

    // With no private folder to write in, texts are skipped too.
    const auto blocker = juce::File::getCurrentWorkingDirectory().getChildFile ("not-a-folder");
    // A regular file stands where a folder would have to be created, so no private folder can be
    // made under the redirected TMPDIR.
    blocker.replaceWithText ("x");
    const juce::String savedTmp (std::getenv ("TMPDIR"));
    ::setenv ("TMPDIR", blocker.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
    tts.queueText ("ok");
    const bool finished = done.waitFor (texts + 1);
    ::setenv ("TMPDIR", savedTmp.toRawUTF8(), 1);
    ASSERT_TRUE (finished);
    std::lock_guard<std::mutex> lock (board.mutex);
    EXPECT_EQ ((int) board.speechVoices.size(), texts / 2);
}

TEST_F (TtsEngineTest, IdleEngineStopsAtOnce)
{
    SoundboardEngine board;
    auto tts = std::make_unique<TtsEngine> (board);
    ASSERT_TRUE (tts->isWorkerRunning());

    // Well under the worker's 500 ms wake-up: the stop request wakes it.
    const auto start = std::chrono::steady_clock::now();
    tts.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (400));
}

TEST_F (TtsEngineTest, SpokenClipIsHeardThroughTheVoiceChainPanned)
{
    SoundboardEngine board;
    TtsEngine tts (board);
    TextsDone done;
    done.attach (tts);

    tezmo::FxEngine fx;
    // The board's speech output is routed into the effects engine's pre-effects source and panned
    // with the engine's live pan value, the way the voice chain would hear it.
    fx.preFxSource = [&] (juce::AudioBuffer<float>& side, int n) {
        board.render (side, n, false, true);
        tezmo::applyConstantPowerPan (side, tts.pan.load(), n);
    };

    // Silent input, so everything measured in work comes from the spoken clip.
    juce::AudioBuffer<float> silence (2, 512), work (2, 512);
    silence.clear();
    int spoken = 0;
    const auto speakAndListen = [&] (float pan) {
        tts.pan = pan;
        tts.queueText ("hello there");
        EXPECT_TRUE (done.waitFor (++spoken));
        double left = 0.0, right = 0.0;
        for (int block = 0; block < 300; ++block) // seven seconds: longer than the clip
        {
            fx.processBlock (silence, work, 512);
            left += test::rms (work, 0, 0, 512);
            right += test::rms (work, 1, 0, 512);
        }
        // By the end of the loop the clip has finished playing.
        EXPECT_FALSE (board.isSpeaking());
        return std::pair { left, right };
    };

    // Hard left: the right channel's summed RMS stays below a thousandth of the left's.
    const auto [left, leftQuiet] = speakAndListen (-1.0f);
    EXPECT_GT (left, 0.1);
    EXPECT_LT (leftQuiet, left * 1.0e-3);

    const auto [rightQuiet, right] = speakAndListen (1.0f);
    EXPECT_GT (right, 0.1);
    EXPECT_LT (rightQuiet, right * 1.0e-3);

    const auto [middleLeft, middleRight] = speakAndListen (0.0f);
    // Centred, the two channels match, and each stays within 5% of the hard-left level, as
    // constant-power panning gives.
    EXPECT_NEAR (middleLeft, middleRight, middleLeft * 1.0e-6);
    EXPECT_NEAR (middleLeft, left, left * 0.05); // pan 0 leaves the level alone
}
