/*
 * Tests the soundboard engine. It keeps boards of 100 slots, decodes sounds into slots under one
 * shared audio budget, turns triggers into voices by play mode and trim, and mixes sound and
 * speech voices into a stereo block at any speed, looping or reversed. The test sound is an index
 * ramp whose channel 1 is the negative of channel 0, so each output value shows which source
 * sample was read and at what gain. Most tests either trigger slots or push hand-built voices into
 * `engine.voices`, then render blocks and compare every sample.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AllocationCounter.h"
#include "AudioFixtures.h"
#include "FreshWorkingDirectory.h"
#include "PumpUntil.h"
#include "Audio/FxEngine.h"
#include "Soundboard/SoundboardEngine.h"
#include "TestSignals.h"
#include "WorkFiles.h"

using tezmo::PlayingVoice;
using tezmo::PlayMode;
using tezmo::SoundboardEngine;
using Buffer = juce::AudioBuffer<float>;
namespace test = tezmo::test;

namespace
{
// Small enough that a 30000-sample ramp stays near 3. The sums of a few voices stay finite and
// comparable at a tolerance of 1e-6.
constexpr float step = 1.0e-4f;

/** Sample k of the test sound on channel 0 (channel 1 is its negative). */
float ramp (int k) { return (float) (k + 1) * step; }

// Each call makes a new shared buffer, so two voices built from separate calls never share audio.
tezmo::SharedAudioBuffer sound (int length) { return std::make_shared<Buffer> (test::indexRamp (length, step)); }

// Builds a voice directly, without `triggerSlot`, so tests can set positions and speeds that a
// trigger would never produce. A slot of -1 ties the voice to no slot, as speech voices are.
PlayingVoice voiceOf (tezmo::SharedAudioBuffer audio, int position, float speed = 1.0f, float gain = 1.0f,
                      bool loop = false, bool reverse = false, int slot = -1)
{
    PlayingVoice v;
    v.buffer = std::move (audio);
    v.position = position;
    v.speed = speed;
    v.gain = gain;
    v.loop = loop;
    v.reverse = reverse;
    v.slot = slot;
    return v;
}

// `triggered` and `speech` choose which voice lists `render` mixes. The block is two channels of n
// samples.
Buffer renderBlock (SoundboardEngine& engine, int n, bool triggered = true, bool speech = false)
{
    Buffer out (2, n);
    engine.render (out, n, triggered, speech);
    return out;
}

/** Checks both channels of a rendered block against an expected channel-0 signal (channel 1 mirrors it). */
template <typename Expected>
void expectBlock (const Buffer& out, Expected&& expected, float tolerance = 1.0e-6f)
{
    // `ASSERT_NEAR` stops at the first bad sample, so one failure names the earliest wrong index.
    // Callers pass a tolerance of 0 where the mix is an exact scaled ramp.
    for (int j = 0; j < out.getNumSamples(); ++j)
    {
        const float e = expected (j);
        ASSERT_NEAR (out.getSample (0, j), e, tolerance) << "sample " << j;
        ASSERT_NEAR (out.getSample (1, j), -e, tolerance) << "sample " << j;
    }
}

using tezmo::test::workFile;
} // namespace

//==============================================================================
TEST (SoundboardEngine, FreshEngineHasOneBoardOfEmptySlots)
{
    // The engine starts with one board of 100 empty slots. The live slots mirror the active board.
    SoundboardEngine engine;
    ASSERT_EQ (engine.boards.size(), 1u);
    EXPECT_EQ (engine.boards[0].name, "Soundboard 1");
    EXPECT_TRUE (engine.boards[0].icon.isEmpty());
    ASSERT_EQ (engine.boardSlots.size(), 1u);
    EXPECT_EQ (engine.boardSlots[0].size(), 100u);
    ASSERT_EQ (engine.liveSlots.size(), 100u);
    EXPECT_EQ (engine.activeBoard, 0);
    for (const auto& slot : engine.liveSlots)
    {
        EXPECT_EQ (slot.name, "Empty");
        EXPECT_EQ (slot.buffer, nullptr);
        EXPECT_EQ (slot.trimStart, 0.0f);
        EXPECT_EQ (slot.trimEnd, 1.0f);
        EXPECT_EQ (slot.playMode, PlayMode::Overlap);
        EXPECT_EQ (slot.progress.load(), 0.0f);
    }

    // `addBoard` returns the new board's index and leaves the active board alone. An empty name
    // becomes "Soundboard " plus index + 1, e.g. index 3 gives "Soundboard 4".
    EXPECT_EQ (engine.addBoard ({}), 1);
    EXPECT_EQ (engine.addBoard ("Memes"), 2);
    EXPECT_EQ (engine.addBoard ({}), 3);
    EXPECT_EQ (engine.boards[3].name, "Soundboard 4");
    EXPECT_EQ (engine.boards[2].name, "Memes");
    EXPECT_EQ (engine.boardSlots[3].size(), 100u);
    EXPECT_EQ (engine.activeBoard, 0);
}

TEST (SoundboardEngine, LoadSlotDecodesAndNamesTheSlot)
{
    // The third argument of `loadSlot` decides whether `onChanged` fires: the first load passes
    // true and counts one change, the second passes false and counts none.
    SoundboardEngine engine;
    int changes = 0;
    engine.onChanged = [&] { ++changes; };

    const auto file = workFile ("a_very_long_sound_name_123.wav"); // 30 characters
    ASSERT_TRUE (test::writeWav (file, test::indexRamp (300, step)));
    engine.liveSlots[4].hotkey = "ctrl + k";
    engine.liveSlots[4].trimStart = 0.5f;

    EXPECT_TRUE (engine.loadSlot (4, file.getFullPathName(), true));
    EXPECT_EQ (changes, 1);
    const auto& slot = engine.liveSlots[4];
    // The name is the file name without extension, cut to 20 characters:
    // "a_very_long_sound_name_123" becomes "a_very_long_sound_na". Hotkey and trim set beforehand
    // survive the load.
    EXPECT_EQ (slot.name, "a_very_long_sound_na");
    EXPECT_EQ (slot.path, file.getFullPathName());
    ASSERT_NE (slot.buffer, nullptr);
    EXPECT_EQ (slot.buffer->getNumSamples(), 300);
    EXPECT_EQ (slot.hotkey, "ctrl + k");
    EXPECT_EQ (slot.trimStart, 0.5f);

    EXPECT_TRUE (engine.loadSlot (5, "a_very_long_sound_name_123.wav", false)); // relative to the working folder
    EXPECT_EQ (changes, 1);

    // None of these inputs loads: broken audio, a missing file, a folder, an empty path, and slots
    // 100 and -1. Each leaves slot 4's buffer, path and the change count as they were.
    workFile ("broken.wav").replaceWithText ("not audio");
    const auto before = engine.liveSlots[4].buffer;
    EXPECT_FALSE (engine.loadSlot (4, workFile ("broken.wav").getFullPathName(), true));
    EXPECT_FALSE (engine.loadSlot (4, workFile ("missing.wav").getFullPathName(), true));
    EXPECT_FALSE (engine.loadSlot (4, juce::File::getCurrentWorkingDirectory().getFullPathName(), true));
    EXPECT_FALSE (engine.loadSlot (4, {}, true));
    EXPECT_FALSE (engine.loadSlot (100, file.getFullPathName(), true));
    EXPECT_FALSE (engine.loadSlot (-1, file.getFullPathName(), true));
    EXPECT_EQ (engine.liveSlots[4].buffer, before);
    EXPECT_EQ (engine.liveSlots[4].path, file.getFullPathName());
    EXPECT_EQ (changes, 1);
}

TEST (SoundboardEngine, SlotsShareOneAudioBudgetAndARefusedSoundLeavesTheSlotAsItWas)
{
    test::FreshWorkingDirectory directory;
    SoundboardEngine engine;
    // The budget is `bytesFor(1500)`, below what two 1000-sample sounds need, so the second load
    // must be refused.
    engine.audioBudget = tezmo::DecodedAudioBudget (tezmo::DecodedAudioBudget::bytesFor (1500));
    const auto a = test::writeWorkSound ("a.wav", 1000).getFullPathName();
    const auto b = test::writeWorkSound ("b.wav", 1000).getFullPathName();

    ASSERT_TRUE (engine.loadSlot (0, a, false));
    engine.liveSlots[1].hotkey = "f1";
    // The refused load keeps the slot empty, named "Empty", with its hotkey untouched.
    EXPECT_FALSE (engine.loadSlot (1, b, false));
    EXPECT_EQ (engine.liveSlots[1].buffer, nullptr);
    EXPECT_EQ (engine.liveSlots[1].name, "Empty");
    EXPECT_EQ (engine.liveSlots[1].hotkey, "f1");

    // Another board's sounds count too: switching keeps board 0's sound held.
    engine.switchBoard (engine.addBoard ("Two"));
    // Board 0's sound still counts against the budget after the switch, so the same refusal
    // happens on the new board.
    EXPECT_FALSE (engine.loadSlot (0, b, false));

    // Once the first sound is cleared (and no voice plays it) the second fits.
    engine.switchBoard (0);
    engine.clearSlot (0);
    // `storeLiveSlots` is called before loading, so the board's stored slots also stop holding the
    // cleared sound.
    engine.storeLiveSlots();
    EXPECT_TRUE (engine.loadSlot (1, b, false));
}

TEST (SoundboardEngine, NoBoardIsAddedPastTheCap)
{
    SoundboardEngine engine;
    while ((int) engine.boards.size() < SoundboardEngine::maxBoards)
        ASSERT_GE (engine.addBoard ({}), 0);
    EXPECT_EQ (engine.addBoard ("one more"), -1);
    EXPECT_EQ ((int) engine.boards.size(), SoundboardEngine::maxBoards);
    EXPECT_EQ (engine.boardSlots.size(), engine.boards.size());
}

TEST (SoundboardEngine, SwitchBoardSilencesAndLoadsTheOtherBoard)
{
    SoundboardEngine engine;
    const auto file = workFile ("kick.wav");
    ASSERT_TRUE (test::writeWav (file, test::indexRamp (200, step)));
    // The buffer is set directly, so the slot plays without any decoding.
    engine.liveSlots[0].buffer = sound (1000);
    engine.liveSlots[0].name = "first";

    // The second board, as a loaded document leaves it: paths without audio.
    engine.addBoard ("Two");
    // Board 1 gets only paths and names, with no buffers. Slot 4 points at a file that is never
    // written.
    engine.boardSlots[1][3].path = file.getFullPathName();
    engine.boardSlots[1][3].name = "kick.wav";
    engine.boardSlots[1][4].path = workFile ("gone.wav").getFullPathName();
    engine.boardSlots[1][4].name = "gone.wav";

    engine.triggerSlot (0, 1.0f, 1.0f, true, false);
    engine.addSpeechVoice (sound (1000), 1.0f);

    // -1 and 2 are out of range (only boards 0 and 1 exist) and 0 is already active. Each call
    // leaves the board, the sound voice and the speech voice in place.
    for (int ignored : { -1, 2, 0 })
    {
        engine.switchBoard (ignored);
        EXPECT_EQ (engine.activeBoard, 0);
        EXPECT_EQ (engine.voices.size(), 1u);
        EXPECT_EQ (engine.speechVoices.size(), 1u);
    }

    renderBlock (engine, 512);
    ASSERT_GT (engine.liveSlots[0].progress.load(), 0.0f);
    // A real switch stops all sound and speech voices. It copies the live slots back into board 0,
    // which is why `boardSlots[0][0]` keeps the name "first".
    engine.switchBoard (1);
    EXPECT_EQ (engine.activeBoard, 1);
    EXPECT_TRUE (engine.voices.empty());
    EXPECT_TRUE (engine.speechVoices.empty());
    EXPECT_EQ (engine.boardSlots[0][0].name, "first");
    // The switch itself decodes nothing: the soundboard worker does that afterwards.
    EXPECT_EQ (engine.liveSlots[3].buffer, nullptr);
    EXPECT_EQ (engine.liveSlots[3].name, "kick.wav");
    // `loadSlotBuffers` decodes the paths of the active board and stores the buffer in both the
    // live slot and `boardSlots[1]`. A file that cannot be read keeps its name but gets no buffer.
    engine.loadSlotBuffers();
    ASSERT_NE (engine.liveSlots[3].buffer, nullptr);
    EXPECT_EQ (engine.liveSlots[3].buffer->getNumSamples(), 200);
    EXPECT_NE (engine.boardSlots[1][3].buffer, nullptr);
    EXPECT_EQ (engine.liveSlots[4].buffer, nullptr);
    EXPECT_EQ (engine.liveSlots[4].name, "gone.wav");

    // Back on the first board nothing claims to be playing.
    engine.switchBoard (0);
    // Progress was above 0 before the switch. Returning to board 0 shows 0 because the voice was
    // stopped.
    EXPECT_EQ (engine.liveSlots[0].progress.load(), 0.0f);
    EXPECT_EQ (engine.liveSlots[0].name, "first");
}

//==============================================================================
TEST (SoundboardEngine, PlayModesDecideWhichVoicesStop)
{
    SoundboardEngine engine;
    for (int s : { 0, 1, 2 })
        engine.liveSlots[(size_t) s].buffer = sound (1000);
    engine.liveSlots[1].playMode = PlayMode::Retrigger;
    engine.liveSlots[2].playMode = PlayMode::StopOthers;
    engine.addSpeechVoice (sound (1000), 1.0f);

    const auto slotsPlaying = [&] {
        std::vector<int> slots;
        for (const auto& v : engine.voices)
            slots.push_back (v.slot);
        return slots;
    };

    // Overlap adds a voice on every trigger, so two triggers of slot 0 give two voices.
    engine.triggerSlot (0, 1.0f, 1.0f, false, false);
    engine.triggerSlot (0, 1.0f, 1.0f, false, false);
    EXPECT_EQ (slotsPlaying(), (std::vector<int> { 0, 0 }));

    engine.triggerSlot (1, 1.0f, 1.0f, false, false);
    engine.triggerSlot (0, 1.0f, 1.0f, false, false);
    // Retrigger removes slot 1's own voice and appends a new one. Traced: {0,0,1} after the first
    // slot-1 trigger, {0,0,1,0}, then {0,0,0,1}.
    engine.triggerSlot (1, 1.0f, 1.0f, false, false);
    EXPECT_EQ (slotsPlaying(), (std::vector<int> { 0, 0, 0, 1 }));

    // StopOthers removes every sound voice, its own slot's included, then adds its new voice. The
    // speech voice is untouched.
    engine.triggerSlot (2, 1.0f, 1.0f, false, false);
    EXPECT_EQ (slotsPlaying(), (std::vector<int> { 2 }));
    EXPECT_EQ (engine.speechVoices.size(), 1u);

    // Empty and out-of-range slots play nothing and stop nothing.
    for (int s : { 3, -1, 100 })
        engine.triggerSlot (s, 1.0f, 1.0f, false, false);
    EXPECT_EQ (slotsPlaying(), (std::vector<int> { 2 }));
}

TEST (SoundboardEngine, NewVoiceCarriesTheTriggerSettings)
{
    SoundboardEngine engine;
    engine.liveSlots[7].buffer = sound (1000);
    // The trigger arguments are speed, gain, loop and reverse.
    engine.triggerSlot (7, 1.5f, 0.7f, true, true);
    ASSERT_EQ (engine.voices.size(), 1u);
    const auto& v = engine.voices[0];
    EXPECT_EQ (v.buffer, engine.liveSlots[7].buffer); // untrimmed: shared, not copied
    EXPECT_EQ (v.speed, 1.5f);
    EXPECT_EQ (v.gain, 0.7f);
    EXPECT_TRUE (v.loop);
    EXPECT_TRUE (v.reverse);
    EXPECT_FALSE (v.finished);
    // A reversed voice starts at the last sample, index 999 of 1000.
    EXPECT_EQ (v.position, 999);
    EXPECT_EQ (v.slot, 7);
}

TEST (SoundboardEngine, TrimsAreClampedAndEmptyRangesPlayNothing)
{
    SoundboardEngine engine;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // start, end, first sample played (-1: no voice), samples played
    struct Case { float start, end; int first, count; };
    // Trims are fractions of the length. Case 0.25..0.75 on 1000 samples plays 500 samples
    // starting at 250. NaN or -inf start acts as 0 and inf or NaN end as 1. An empty or backwards
    // range makes no voice, while 0..0 still plays one sample.
    const Case cases[] = {
        { 0.25f, 0.75f, 250, 500 },
        { -1.0f, 2.0f, 0, 1000 },
        { 0.8f, 0.2f, -1, 0 },
        { 1.0f, 1.0f, -1, 0 },
        { 0.0f, 0.0f, 0, 1 },
        { 0.999f, 1.0f, 999, 1 },
        { nan, 0.5f, 0, 500 },
        { 0.5f, inf, 500, 500 },
        { -inf, nan, 0, 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " .. " + juce::String (c.end));
        engine.stopAll();
        auto& slot = engine.liveSlots[0];
        slot.buffer = sound (1000);
        slot.trimStart = c.start;
        slot.trimEnd = c.end;

        engine.triggerSlot (0, 1.0f, 1.0f, false, false);
        EXPECT_TRUE (std::isnan (c.start) ? std::isnan (slot.trimStart) : slot.trimStart == c.start); // stored as saved
        if (c.first < 0)
        {
            EXPECT_TRUE (engine.voices.empty());
            continue;
        }
        ASSERT_EQ (engine.voices.size(), 1u);
        // The voice holds a trimmed buffer of exactly `count` samples rather than the slot's whole
        // sound.
        ASSERT_EQ (engine.voices[0].buffer->getNumSamples(), c.count);

        // Played sample by sample over a few short blocks, then silence.
        for (int block = 0; block < 5; ++block)
        {
            const auto out = renderBlock (engine, 300);
            expectBlock (out, [&] (int j) {
                const int k = block * 300 + j;
                return k < c.count ? ramp (c.first + k) : 0.0f;
            });
        }
        EXPECT_TRUE (engine.voices.empty());
    }
}

//==============================================================================
TEST (SoundboardEngine, SpeedOneAddsTheSoundAtItsGain)
{
    SoundboardEngine engine;
    engine.voices.push_back (voiceOf (sound (2000), 100, 1.0f, 0.5f));
    // A voice with gain 0 still advances: its position moves 512 like the audible one.
    engine.voices.push_back (voiceOf (sound (2000), 0, 1.0f, 0.0f)); // a gain of 0 adds nothing
    const auto out = renderBlock (engine, 512);
    expectBlock (out, [] (int j) { return 0.5f * ramp (100 + j); }, 0.0f);
    EXPECT_EQ (engine.voices[0].position, 612);
    EXPECT_EQ (engine.voices[1].position, 512);
}

TEST (SoundboardEngine, OtherSpeedsResampleTheBlockAndBoostSlowVoices)
{
    // speed, source samples read per 512-sample block, level boost
    struct Case { float speed; int read; float boost; };
    // `read` is `speed * 512` rounded down: 0.005 reads 2 samples and 0.003 reads 1. Boost is 2 at
    // half speed and 3 at quarter speed and below.
    const Case cases[] = { { 2.0f, 1024, 1.0f }, { 0.5f, 256, 2.0f }, { 0.25f, 128, 3.0f },
                           { 0.005f, 2, 3.0f }, { 0.003f, 1, 3.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.speed);
        SoundboardEngine engine;
        engine.voices.push_back (voiceOf (sound (4000), 10, c.speed, 0.25f));
        const auto out = renderBlock (engine, 512);
        // The ramp is linear, so the interpolated read of position x is the ramp at x.
        expectBlock (out, [&] (int i) {
            // Output sample i reads source position `read * i / 511`, kept below `read`. For
            // example, speed 0.5 at i = 511 gives x = min(256, 255) = 255, so the value is 0.25 *
            // 2 * (10 + 255 + 1) * step.
            const double x = std::min ((double) c.read * i / 511.0, (double) c.read - 1);
            return (float) (0.25 * c.boost * (10 + x + 1) * step);
        }, 2.0e-6f);
        EXPECT_EQ (engine.voices[0].position, 10 + c.read);
    }
}

TEST (SoundboardEngine, VoiceWithNoSourceSamplesWaits)
{
    // These speeds give zero whole source samples per 512-sample block (0.001 * 512 is 0.512) or
    // are not valid speeds. Such a voice outputs silence, keeps its position, is not finished and
    // reports no progress.
    for (float speed : { 0.0f, -1.0f, 0.001f, std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (speed);
        SoundboardEngine engine;
        engine.liveSlots[0].buffer = sound (1000);
        engine.voices.push_back (voiceOf (engine.liveSlots[0].buffer, 300, speed, 1.0f, false, false, 0));
        const auto out = renderBlock (engine, 512);
        EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
        EXPECT_EQ (engine.voices[0].position, 300);
        EXPECT_FALSE (engine.voices[0].finished);
        EXPECT_EQ (engine.liveSlots[0].progress.load(), 0.0f);
    }
}

TEST (SoundboardEngine, ForwardSoundEndsAndIsRemovedNextBlock)
{
    SoundboardEngine engine;
    engine.liveSlots[2].buffer = sound (1000);
    engine.voices.push_back (voiceOf (engine.liveSlots[2].buffer, 900, 1.0f, 1.0f, false, false, 2));
    const auto out = renderBlock (engine, 512);
    // Starting at 900 of 1000, the voice plays 100 samples and then silence, with no fade on the
    // end.
    expectBlock (out, [] (int j) { return j < 100 ? ramp (900 + j) : 0.0f; }, 0.0f);
    EXPECT_TRUE (engine.voices[0].finished);

    // A voice marked finished in one block is removed at the next render, and its slot's progress
    // drops to 0.
    const auto next = renderBlock (engine, 512);
    EXPECT_EQ (next.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (engine.voices.empty());
    EXPECT_EQ (engine.liveSlots[2].progress.load(), 0.0f);
}

TEST (SoundboardEngine, LoopWrapFadesTheTailOutAndTheRestartIn)
{
    // sound length, start position, block, fade-out length, fade-in length, position after
    struct Case { int len, position, block, fadeOut, fadeIn, after; };
    // Traced from the first case: a loop at 900 of 1000 plays a 100-sample tail fading 1 to 0,
    // wraps, fades in over 100 samples and ends at 900 + 512 - 1000 = 412. In the second case the
    // fade-out is 256 samples though the tail is 300, and the fade-in is 212, the rest of the
    // block. A voice already at the end wraps at once with no fades.
    const Case cases[] = {
        { 1000, 900, 512, 100, 100, 412 },
        { 1000, 700, 512, 256, 212, 212 },
        { 1000, 999, 512, 1, 1, 511 },
        { 1000, 1000, 512, 0, 0, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        SoundboardEngine engine;
        engine.voices.push_back (voiceOf (sound (c.len), c.position, 1.0f, 1.0f, true));
        const int tail = c.len - c.position;
        const auto out = renderBlock (engine, c.block);
        expectBlock (out, [&] (int j) {
            if (j < tail)
                return ramp (c.position + j) * (j < c.fadeOut ? 1.0f - (float) j / (float) std::max (1, c.fadeOut - 1) : 1.0f);
            const int i = j - tail;
            return ramp (i) * (i < c.fadeIn ? (float) i / (float) std::max (1, c.fadeIn - 1) : 1.0f);
        });
        EXPECT_EQ (engine.voices[0].position, c.after);
        EXPECT_FALSE (engine.voices[0].finished);
    }
}

TEST (SoundboardEngine, LoopShorterThanTheBlockRepeatsWithinIt)
{
    SoundboardEngine engine;
    engine.voices.push_back (voiceOf (sound (100), 0, 1.0f, 1.0f, true));
    const auto out = renderBlock (engine, 512);
    // The same linear ramp, rising for a fade-in and falling for a fade-out.
    const auto fade = [] (int i, int length, bool in) {
        const float r = (float) i / (float) std::max (1, length - 1);
        return in ? r : 1.0f - r;
    };
    // The first play fades out as it runs into the wrap; every full repeat fades in and out; the
    // last 12 samples start a repeat that fades in over its own length.
    expectBlock (out, [&] (int j) {
        if (j < 100)
            return ramp (j) * fade (j, 100, false);
        const int i = (j - 100) % 100;
        if (j < 500)
            return ramp (i) * fade (i, 100, true) * fade (i, 100, false);
        return ramp (i) * fade (i, 12, true);
    });
    // 512 samples of a 100-sample loop: 100 samples for the first play, four full repeats to
    // sample 500, and 12 samples into a fifth repeat.
    EXPECT_EQ (engine.voices[0].position, 12);

    // Any mix of speeds, directions and block lengths keeps every read inside the sound.
    SoundboardEngine stress;
    // Fixed seed 42, so the random lengths, starts, speeds from 0.1 to 5.1 and block sizes from 1
    // to 2048 repeat on every run.
    juce::Random random (42);
    for (int len : { 1, 2, 3, 7, 100, 255, 256, 257 })
        for (bool reverse : { false, true })
            stress.voices.push_back (voiceOf (sound (len), random.nextInt (len + 1), 0.1f + random.nextFloat() * 5.0f,
                                              1.0f, true, reverse));
    for (int block = 0; block < 300; ++block)
    {
        const int n = 1 + random.nextInt (2048);
        const auto b = renderBlock (stress, n);
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < n; ++j)
                ASSERT_TRUE (std::isfinite (b.getSample (c, j)));
        for (const auto& v : stress.voices)
        {
            ASSERT_GE (v.position, 0);
            // A position equal to the length is allowed: that is where a forward voice stands just
            // before it wraps.
            ASSERT_LE (v.position, v.buffer->getNumSamples());
        }
    }
}

TEST (SoundboardEngine, ReversedVoicesReadBackwards)
{
    {
        SoundboardEngine engine;
        engine.voices.push_back (voiceOf (sound (300), 299, 1.0f, 1.0f, false, true));
        const auto out = renderBlock (engine, 512);
        // Starting at 299, the first sample out is 298: a reversed voice reads the sample just
        // below its position. Only 299 samples play before it finishes.
        expectBlock (out, [] (int j) { return j < 299 ? ramp (298 - j) : 0.0f; }, 0.0f);
        EXPECT_TRUE (engine.voices[0].finished);
    }
    {
        // Looping backwards: the start, then the end of the sound read backwards, as often as needed.
        SoundboardEngine engine;
        engine.voices.push_back (voiceOf (sound (300), 100, 1.0f, 1.0f, true, true));
        const auto out = renderBlock (engine, 512);
        expectBlock (out, [] (int j) { return j < 100 ? ramp (99 - j) : ramp (299 - (j - 100) % 300); }, 0.0f);
        // 100 samples down to 0, one full 300-sample pass, then 112 more from 299 down to 188: 100
        // + 300 + 112 = 512.
        EXPECT_EQ (engine.voices[0].position, 188);
        const auto next = renderBlock (engine, 100);
        expectBlock (next, [] (int j) { return ramp (187 - j); }, 0.0f);
    }
}

TEST (SoundboardEngine, NonFiniteSamplesSilenceOnlyThatVoiceForThatBlock)
{
    SoundboardEngine engine;
    auto broken = sound (2000);
    // A NaN on channel 1 alone silences both channels of this voice for the whole block containing
    // it.
    broken->setSample (1, 10, std::numeric_limits<float>::quiet_NaN());
    broken->setSample (0, 1500, std::numeric_limits<float>::infinity());
    engine.voices.push_back (voiceOf (broken, 0));
    engine.voices.push_back (voiceOf (sound (2000), 0, 1.0f, 0.5f));

    const auto first = renderBlock (engine, 512);
    expectBlock (first, [] (int j) { return 0.5f * ramp (j); }, 0.0f);
    EXPECT_EQ (engine.voices[0].position, 512);

    const auto second = renderBlock (engine, 512);
    // Samples 512 to 1023 hold no bad value, so the broken voice plays again at gain 1 beside the
    // 0.5 voice, giving 1.5.
    expectBlock (second, [] (int j) { return 1.5f * ramp (512 + j); }, 1.0e-6f);
    const auto third = renderBlock (engine, 512);
    // The infinity at sample 1500 falls in the block covering 1024 to 1535, so only the 0.5 voice
    // is heard.
    expectBlock (third, [] (int j) { return 0.5f * ramp (1024 + j); }, 0.0f);
}

TEST (SoundboardEngine, RenderMixesOnlyTheChosenListsAndAlwaysDropsFinishedVoices)
{
    SoundboardEngine engine;
    engine.voices.push_back (voiceOf (sound (1000), 0, 1.0f, 1.0f));
    engine.speechVoices.push_back (voiceOf (sound (1000), 0, 1.0f, 2.0f));
    auto done = voiceOf (sound (1000), 0);
    done.finished = true;
    engine.voices.push_back (done);
    engine.speechVoices.push_back (done);

    Buffer out (2, 256);
    out.applyGain (0.0f);
    out.setSample (0, 5, 9.0f); // whatever the caller left there is cleared
    // Only speech is mixed here. `render` clears whatever was already in `out`, and finished
    // voices are dropped from both lists even when a list is not mixed.
    engine.render (out, 256, false, true);
    expectBlock (out, [] (int j) { return 2.0f * ramp (j); }, 0.0f);
    EXPECT_EQ (engine.voices.size(), 1u);
    EXPECT_EQ (engine.speechVoices.size(), 1u);
    // The unmixed sound voice did not advance while speech alone was rendered.
    EXPECT_EQ (engine.voices[0].position, 0);

    engine.render (out, 256, true, false);
    expectBlock (out, [] (int j) { return ramp (j); }, 0.0f);

    engine.stopAll();
    engine.render (out, 256, true, true);
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);
}

//==============================================================================
TEST (SoundboardEngine, ProgressFollowsTheVoiceAndDropsToZeroWhenItStops)
{
    // Each of these ways to end slot 0's voice must bring its progress back to 0. A seek to 0.99
    // of 1024 runs out within one block, is marked finished, then is removed on the next.
    const std::function<void (SoundboardEngine&)> stops[] = {
        [] (SoundboardEngine& e) { e.stopSlot (0); },
        [] (SoundboardEngine& e) { e.stopAll(); },
        [] (SoundboardEngine& e) { e.triggerSlot (0, 1.0f, 1.0f, false, false); },     // retrigger
        [] (SoundboardEngine& e) { e.triggerSlot (1, 1.0f, 1.0f, false, false); },     // stop others
        [] (SoundboardEngine& e) { e.clearSlot (0); },
        [] (SoundboardEngine& e) { e.switchBoard (e.addBoard ({})); },
        [] (SoundboardEngine& e) { e.seekSlot (0, 0.99f); renderBlock (e, 512); renderBlock (e, 512); }, // ran out
    };

    int index = 0;
    for (const auto& stop : stops)
    {
        SCOPED_TRACE (index++);
        SoundboardEngine engine;
        engine.liveSlots[0].buffer = sound (1024);
        engine.liveSlots[0].playMode = PlayMode::Retrigger;
        engine.liveSlots[1].buffer = sound (1024);
        engine.liveSlots[1].playMode = PlayMode::StopOthers;
        engine.triggerSlot (0, 1.0f, 1.0f, false, false);
        renderBlock (engine, 512);
        // Progress is a percentage of the sound played: 512 of 1024 samples gives 50.
        ASSERT_FLOAT_EQ (engine.liveSlots[0].progress.load(), 50.0f);

        stop (engine);
        EXPECT_EQ (engine.liveSlots[0].progress.load(), 0.0f);
    }
}

TEST (SoundboardEngine, NowPlayingAndSeek)
{
    SoundboardEngine engine;
    tezmo::NowPlaying none;
    EXPECT_FALSE (engine.getNowPlaying (none));

    engine.liveSlots[3].buffer = sound (44100);
    engine.liveSlots[3].name = "horn";
    // Only slot voices are reported, so a lone speech voice gives no now-playing.
    engine.addSpeechVoice (sound (44100), 1.0f); // speech is never reported
    EXPECT_FALSE (engine.getNowPlaying (none));

    engine.triggerSlot (3, 2.0f, 1.0f, true, true);
    tezmo::NowPlaying np;
    ASSERT_TRUE (engine.getNowPlaying (np));
    EXPECT_EQ (np.slotIndex, 3);
    EXPECT_EQ (np.name, "horn");
    // 44100 samples at speed 2 give a total of 0.5 s, counting 44100 samples per second.
    EXPECT_DOUBLE_EQ (np.totalSeconds, 0.5);
    EXPECT_DOUBLE_EQ (np.elapsedSeconds, 0.0); // reversed, just started
    EXPECT_TRUE (np.loop);

    engine.seekSlot (3, 0.25f);
    // Seeking sets the position to the fraction of the length, e.g. 0.25 * 44100 = 11025, on this
    // slot's voice.
    EXPECT_EQ (engine.voices[0].position, 11025);
    ASSERT_TRUE (engine.getNowPlaying (np));
    // For a reversed voice, elapsed time counts down from the end: (44100 - 11025 - 1) samples,
    // divided by the rate and the speed.
    EXPECT_NEAR (np.elapsedSeconds, (44100 - 11025 - 1) / 44100.0 / 2.0, 1.0e-9);

    // Fractions are held within range: 2 gives the last sample, 44099, while -1 and NaN give 0.
    for (auto [fraction, expected] : { std::pair { 2.0f, 44099 }, { -1.0f, 0 }, { std::nanf (""), 0 } })
    {
        engine.seekSlot (3, fraction);
        EXPECT_EQ (engine.voices[0].position, expected);
    }

    // A finished voice still in the list plays again after a seek.
    engine.voices[0].finished = true;
    EXPECT_FALSE (engine.getNowPlaying (np));
    engine.seekSlot (3, 0.5f);
    EXPECT_FALSE (engine.voices[0].finished);
    EXPECT_TRUE (engine.getNowPlaying (np));
}

TEST (SoundboardEngine, SpeechVoicesAndIsSpeaking)
{
    SoundboardEngine engine;
    EXPECT_FALSE (engine.isSpeaking());
    // A null buffer and a buffer with no samples are both ignored, so neither adds a speech voice.
    engine.addSpeechVoice (nullptr, 1.0f);
    engine.addSpeechVoice (std::make_shared<Buffer> (2, 0), 1.0f);
    EXPECT_TRUE (engine.speechVoices.empty());

    engine.addSpeechVoice (sound (100), 1.5f);
    ASSERT_EQ (engine.speechVoices.size(), 1u);
    const auto& v = engine.speechVoices[0];
    EXPECT_EQ (v.gain, 1.5f);
    EXPECT_EQ (v.speed, 1.0f);
    EXPECT_EQ (v.slot, -1);
    EXPECT_EQ (v.position, 0);
    EXPECT_FALSE (v.loop || v.reverse || v.finished);
    EXPECT_TRUE (engine.isSpeaking());

    // The 100-sample speech voice ends within this 512-sample block, and `isSpeaking` is already
    // false afterwards.
    renderBlock (engine, 512, false, true);
    EXPECT_FALSE (engine.isSpeaking());
    engine.addSpeechVoice (sound (100), 1.0f);
    engine.stopSpeech();
    EXPECT_TRUE (engine.speechVoices.empty());
}

//==============================================================================
TEST (SoundboardEngine, MixerNeitherAllocatesNorFreesAudio)
{
    SoundboardEngine engine;
    engine.liveSlots[0].buffer = sound (3000);
    // The trimmed trigger gets its own 1500-sample copy. It ends within the ten blocks below, and
    // the audio thread must not free it.
    engine.liveSlots[0].trimStart = 0.5f; // each trigger plays its own copy, owned by the voice only
    engine.triggerSlot (0, 1.0f, 1.0f, false, false);
    std::weak_ptr<Buffer> copy = engine.voices[0].buffer;
    for (int i = 0; i < 31; ++i)
        engine.voices.push_back (voiceOf (sound (30000), 15000, 0.5f + 0.05f * i, 0.1f, i % 2 == 0, i % 3 == 0));

    Buffer out (2, 512);
    {
        // The counter sees any allocation made on this thread during the ten renders, including
        // any freeing of the trimmed copy.
        test::AllocationCounter counter;
        for (int block = 0; block < 10; ++block)
            engine.render (out, 512, true, true);
        EXPECT_EQ (counter.count(), 0u);
    }
    // The trimmed voice has been removed from the list, leaving the other 31, but the buffer it
    // held is still alive.
    EXPECT_EQ (engine.voices.size(), 31u);
    EXPECT_FALSE (copy.expired()) << "the audio thread freed a sound";

    // The message thread frees it by itself.
    EXPECT_TRUE (tezmo::test::pumpUntil ([&copy] { return copy.expired(); }));
}

TEST (SoundboardEngine, BlocksLongerThanTheScratchAreMixedWhole)
{
    SoundboardEngine engine;
    engine.voices.push_back (voiceOf (sound (30000), 0));
    // Every one of the 20000 samples must equal the ramp.
    const auto out = renderBlock (engine, 20000);
    expectBlock (out, [] (int j) { return ramp (j); }, 0.0f);
    EXPECT_EQ (engine.voices[0].position, 20000);
}

TEST (SoundboardEngine, TriggeredSoundReachesTheOutputThroughTheFxEngine)
{
    SoundboardEngine board;
    tezmo::FxEngine fx;
    // The FX engine pulls the soundboard's triggered voices into its side buffer each block.
    // Speech is not mixed into that path.
    fx.postFxSource = [&board] (Buffer& side, int n) { board.render (side, n, true, false); };

    const auto tone = test::sine (2, 4096, 440.0f, 0.4f);
    board.liveSlots[0].buffer = std::make_shared<Buffer> (tone);

    const Buffer silence (2, 512);
    Buffer work (2, 512);
    const_cast<Buffer&> (silence).clear();
    fx.processBlock (silence, work, 512);
    // With nothing triggered, the board adds nothing to a silent input.
    EXPECT_EQ (work.getMagnitude (0, 512), 0.0f);

    board.triggerSlot (0, 1.0f, 1.0f, false, false);
    fx.processBlock (silence, work, 512);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 512; ++j)
            ASSERT_NEAR (work.getSample (c, j), tone.getSample (c, j), 1.0e-6f);

    fx.params.soundboardLevel = 0.5f;
    fx.processBlock (silence, work, 512);
    // The third block reads tone samples 512 to 1023, so output sample 100 is tone sample 612 at
    // half level.
    EXPECT_NEAR (work.getSample (0, 100), 0.5f * tone.getSample (0, 612), 1.0e-6f);
}
