/*
 * Tests of the dispatch that turns key texts and key presses into record toggles, slot playback,
 * hotkey bindings and hidden chords. A Rig builds the engine, recorder, watcher, save store and
 * dispatch, and catches what the dispatch reports (status texts, tones, refreshed cards) along
 * with the engine's change count. The first tests call handleHotkey and keyPressed directly. The
 * global tests start an Xvfb server, type on it with XTest from a second client, and pump the
 * message loop or call the watcher's timer by hand so it sees the keys. Preferences written by one
 * Rig are read back by a later Rig in the same working directory.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/SaveStore.h"
#include "PumpUntil.h"
#include "Soundboard/HotkeyDispatch.h"
#include "FreshWorkingDirectory.h"
#include "TestSignals.h"
#include "XTestKeyboard.h"
#include "XvfbDisplay.h"

using juce::KeyPress;
using juce::ModifierKeys;
using tezmo::StatusTone;

namespace
{
// Plain ints so they can be or'ed together and passed to key().
const int ctrl = ModifierKeys::ctrlModifier, shift = ModifierKeys::shiftModifier;

// No text character is given, so only the key code and modifiers decide what the press matches;
// key ('A', ctrl | shift) binds as "ctrl + shift + a".
KeyPress key (int code, int mods = 0) { return KeyPress (code, ModifierKeys (mods), 0); }

/** Everything the dispatch reaches, wired the way the main component wires it. */
struct Rig
{
    tezmo::SoundboardEngine engine;
    juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile ("saved_recordings");
    // Declared after engine and folder because members initialise in declaration order and the
    // recorder takes both.
    tezmo::MicRecorder recorder { engine, folder };
    tezmo::ui::GlobalHotkeyWatcher watcher;
    std::unique_ptr<tezmo::SaveStore> saveStore = std::make_unique<tezmo::SaveStore>();
    tezmo::PlaybackDefaults playback;
    // Created last in makeDispatch, because it takes references to the members above; onChanged
    // dereferences it, so no engine change may fire before it is set.
    std::unique_ptr<tezmo::HotkeyDispatch> hotkeys;

    // Filled by the dispatch's callbacks; tests check the last status and tone, the cards
    // refreshed in order, and how many changes the engine reported.
    juce::StringArray statuses;
    std::vector<StatusTone> tones;
    juce::StringArray appModTexts;
    std::vector<int> refreshedCards;
    int saves = 0;

    Rig()
    {
        folder.createDirectory();
        // A fixed clock, so whatever the recorder takes from the time is the same on every run.
        recorder.unixSeconds = [] { return (juce::int64) 1700000000; };
        // Each engine change counts as a save; the tests compare saves against what a bind, a
        // removal or a stopped recording should cause.
        engine.onChanged = [this]
        {
            ++saves;
            hotkeys->rebuildGlobalHotkeys(); // every soundboard save follows a board or hotkey change
        };
        makeDispatch();
    }

    void makeDispatch()
    {
        hotkeys = std::make_unique<tezmo::HotkeyDispatch> (engine, recorder, watcher, *saveStore, playback);
        hotkeys->showStatus = [this] (const juce::String& text, StatusTone tone)
        {
            statuses.add (text);
            tones.push_back (tone);
        };
        hotkeys->onSlotChanged = [this] (int slot) { refreshedCards.push_back (slot); };
        // Reads the saved record hotkey before the watcher starts, so a restarted Rig watches it
        // at once.
        hotkeys->loadRecordHotkey();
        hotkeys->startGlobalHotkeys();
    }

    void load (int slot, const juce::String& hotkey)
    {
        // A 2-channel, 4410-sample buffer at 0.1 makes the slot playable. Slots are indexed from 0
        // while status texts count from 1, so slot 5 shows as "slot 6".
        engine.liveSlots[(size_t) slot].buffer = std::make_shared<juce::AudioBuffer<float>> (tezmo::test::constant (2, 4410, 0.1f));
        engine.liveSlots[(size_t) slot].hotkey = hotkey;
    }

    std::vector<int> playingSlots() const
    {
        std::vector<int> slots;
        // One entry per voice in engine order; a slot playing twice appears twice.
        for (const auto& v : engine.voices)
            slots.push_back (v.slot);
        return slots;
    }

    juce::StringArray watchedTexts() const
    {
        juce::StringArray texts;
        // The key description of every watched binding in watcher order, duplicates kept.
        for (const auto& b : watcher.bindings)
            texts.add (b.keyDescription);
        return texts;
    }
};

// Gives each test its own working directory, so preferences saved by one test never reach another.
struct HotkeyDispatch : ::testing::Test
{
    tezmo::test::FreshWorkingDirectory workingDirectory;
};
} // namespace

TEST_F (HotkeyDispatch, RecordHotkeyFirstThenTheFirstSlotThenAppMods)
{
    Rig rig;
    rig.load (2, "a");
    rig.load (7, "a");           // a document may give two slots one text: the lower one wins
    rig.load (3, "f13");
    // Slot 3 also has "f13", so the first two presses show the record hotkey is tried before
    // slots: recording toggles and nothing plays.
    rig.hotkeys->recordHotkey = "f13";
    rig.hotkeys->appModHotkey = [&] (const juce::String& text)
    {
        rig.appModTexts.add (text);
        return text == "x";
    };
    // The voice started by a slot hotkey takes these playback defaults, checked below.
    rig.playback.volume = 0.5f;
    rig.playback.speed = 1.5f;
    rig.playback.loop = true;

    EXPECT_TRUE (rig.hotkeys->handleHotkey ("f13"));
    EXPECT_TRUE (rig.recorder.isRecording());
    EXPECT_TRUE (rig.playingSlots().empty());
    EXPECT_TRUE (rig.hotkeys->handleHotkey ("f13"));
    EXPECT_FALSE (rig.recorder.isRecording());

    EXPECT_TRUE (rig.hotkeys->handleHotkey ("a"));
    ASSERT_EQ (rig.playingSlots(), std::vector<int> { 2 });
    EXPECT_EQ (rig.engine.voices[0].gain, 0.5f);
    EXPECT_EQ (rig.engine.voices[0].speed, 1.5f);
    EXPECT_TRUE (rig.engine.voices[0].loop);
    EXPECT_FALSE (rig.engine.voices[0].reverse);

    // The app mod callback only sees texts no slot or record hotkey took, and its return value
    // becomes handleHotkey's: "x" is handled, "y" and the empty text are not.
    EXPECT_TRUE (rig.hotkeys->handleHotkey ("x"));
    EXPECT_FALSE (rig.hotkeys->handleHotkey ("y"));
    EXPECT_FALSE (rig.hotkeys->handleHotkey (""));
    EXPECT_EQ (rig.appModTexts, juce::StringArray ({ "x", "y", "" })); // only what nothing else took

    // With no callback, a text nothing else took is reported as not handled.
    rig.hotkeys->appModHotkey = nullptr;
    EXPECT_FALSE (rig.hotkeys->handleHotkey ("x"));

    // Focused keys take the same way; outside a binding Escape is a key like any other.
    rig.load (9, "escape");
    // The Escape key matches the slot text "escape" and plays slot 9 beside slot 2, which still
    // plays.
    EXPECT_TRUE (rig.hotkeys->keyPressed (key (KeyPress::escapeKey)));
    EXPECT_EQ (rig.playingSlots(), (std::vector<int> { 2, 9 }));
    EXPECT_FALSE (rig.hotkeys->keyPressed (key ('q')));
}

TEST_F (HotkeyDispatch, BindingASlotHotkeyMovesItSavesAndWatchesIt)
{
    Rig rig;
    rig.load (2, "ctrl + shift + a");
    rig.hotkeys->rebuildGlobalHotkeys();

    // Slot index 5 is announced as slot 6.
    rig.hotkeys->beginSlotBinding (5);
    EXPECT_EQ (rig.statuses.strings.getLast(), "Press a key combo for slot 6... (Esc to cancel)");

    // While binding, keys bind instead of playing.
    EXPECT_TRUE (rig.hotkeys->keyPressed (key ('A', ctrl | shift)));
    EXPECT_TRUE (rig.playingSlots().empty());
    // Slot 2 held the same combo, so binding moves it: both cards 2 and 5 refresh, in that order,
    // and one save follows.
    EXPECT_TRUE (rig.engine.liveSlots[2].hotkey.isEmpty());
    EXPECT_EQ (rig.engine.liveSlots[5].hotkey, "ctrl + shift + a");
    EXPECT_EQ (rig.statuses.strings.getLast(), "Bound \"CTRL + SHIFT + A\" to slot 6.");
    EXPECT_EQ (rig.tones.back(), StatusTone::accent);
    EXPECT_EQ (rig.saves, 1);
    EXPECT_EQ (rig.refreshedCards, (std::vector<int> { 2, 5 }));
    // A bindMode of 0 means no binding is in progress, after a finished bind and after a cancel
    // alike.
    EXPECT_EQ (rig.hotkeys->bindMode, 0);
    EXPECT_EQ (rig.watchedTexts(), juce::StringArray ("ctrl + shift + a"));

    // Escape cancels and changes nothing.
    rig.hotkeys->beginSlotBinding (7);
    EXPECT_TRUE (rig.hotkeys->keyPressed (key (KeyPress::escapeKey)));
    EXPECT_EQ (rig.statuses.strings.getLast(), "Bind cancelled.");
    EXPECT_EQ (rig.tones.back(), StatusTone::dim);
    EXPECT_EQ (rig.hotkeys->bindMode, 0);
    EXPECT_TRUE (rig.engine.liveSlots[7].hotkey.isEmpty());
    // A cancelled bind causes no save.
    EXPECT_EQ (rig.saves, 1);

    // Removing: a binding of that slot ends; a slot without a hotkey says so.
    rig.hotkeys->beginSlotBinding (5);
    // Removing the hotkey of the slot being bound also ends the binding.
    rig.hotkeys->removeSlotHotkey (5);
    EXPECT_EQ (rig.hotkeys->bindMode, 0);
    EXPECT_TRUE (rig.engine.liveSlots[5].hotkey.isEmpty());
    EXPECT_EQ (rig.statuses.strings.getLast(), "Removed the hotkey from slot 6.");
    EXPECT_EQ (rig.saves, 2);
    // No slot has a hotkey and there is no record hotkey, so nothing is watched.
    EXPECT_TRUE (rig.watcher.bindings.empty());

    // A second removal only reports a dim status and does not save.
    rig.hotkeys->removeSlotHotkey (5);
    EXPECT_EQ (rig.statuses.strings.getLast(), "Slot 6 has no hotkey to remove.");
    EXPECT_EQ (rig.tones.back(), StatusTone::dim);
    EXPECT_EQ (rig.saves, 2);
}

TEST_F (HotkeyDispatch, RecordHotkeyIsBoundSavedAndRestored)
{
    // Read after the first Rig is gone, from the same working directory the dispatch saved into.
    const auto behaviourFile = juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_behavior_prefs.json");
    {
        Rig rig;
        rig.load (4, "f13");
        rig.hotkeys->beginRecordBinding();
        EXPECT_EQ (rig.statuses.strings.getLast(), "Press a key combo for Start/Stop Recording... (Esc to cancel)");
        EXPECT_TRUE (rig.hotkeys->keyPressed (key (KeyPress::F13Key)));
        EXPECT_EQ (rig.hotkeys->recordHotkey, "f13");
        EXPECT_EQ (rig.engine.liveSlots[4].hotkey, "f13"); // slot hotkeys are left alone
        EXPECT_EQ (rig.statuses.strings.getLast(), "Record hotkey set to \"F13\".");
        EXPECT_EQ (rig.tones.back(), StatusTone::accent);
        // Watched twice: once for slot 4 and once for the record hotkey.
        EXPECT_EQ (rig.watchedTexts(), juce::StringArray ({ "f13", "f13" }));
    }

    const auto saved = tezmo::SaveStore::parseSaveText (behaviourFile.loadFileAsString());
    ASSERT_NE (saved, nullptr);
    // The record hotkey is saved as an object with a "hotkey" property, not as a bare string.
    EXPECT_EQ (saved->getProperty ("recordHotkey")["hotkey"].toString(), "f13");

    {
        Rig restarted;
        // This Rig loads no slot, so the only watched "f13" is the restored record hotkey.
        EXPECT_EQ (restarted.hotkeys->recordHotkey, "f13");
        EXPECT_EQ (restarted.watchedTexts(), juce::StringArray ("f13"));

        restarted.hotkeys->beginRecordBinding();
        restarted.hotkeys->removeRecordHotkey();
        EXPECT_EQ (restarted.hotkeys->bindMode, 0);
        EXPECT_EQ (restarted.statuses.strings.getLast(), "Record hotkey removed.");
        EXPECT_TRUE (restarted.watcher.bindings.empty());
        restarted.hotkeys->removeRecordHotkey();
        EXPECT_EQ (restarted.statuses.strings.getLast(), "No record hotkey to remove.");
        EXPECT_EQ (restarted.tones.back(), StatusTone::dim);
    }
    // A fresh Rig reads no record hotkey, so the removal was saved too.
    EXPECT_TRUE (Rig().hotkeys->recordHotkey.isEmpty());

    // A value that is not a document reads as no record hotkey.
    ASSERT_TRUE (behaviourFile.replaceWithText (juce::String (tezmo::SaveStore::headerLine)
                                                + "\r\n{ \"recordHotkey\": \"f13\" }\r\n"));
    // "recordHotkey" given as a bare string instead of an object is ignored.
    EXPECT_TRUE (Rig().hotkeys->recordHotkey.isEmpty());
}

TEST_F (HotkeyDispatch, HiddenChordsAreConsumed)
{
    Rig rig;
    rig.load (1, "ctrl + shift + k");
    rig.load (2, "ctrl + p");
    int videoPages = 0, jellyfish = 0, modderViews = 0;
    rig.hotkeys->openVideoPage = [&] { ++videoPages; };
    rig.hotkeys->addJellyfish = [&] { ++jellyfish; };
    rig.hotkeys->toggleModderView = [&] { ++modderViews; };
    juce::uint32 now = 100000;
    // Replaces the dispatch's clock, so the gaps between Ctrl+P presses are exact.
    rig.hotkeys->millisecondCounter = [&] { return now; };

    // Ctrl+P arrives in lower case on X11 and counts whatever Shift and Alt are.
    const auto pressCtrlP = [&] (juce::uint32 afterMs)
    {
        now += afterMs;
        EXPECT_TRUE (rig.hotkeys->keyPressed (key ('p', ctrl)));
    };
    for (int i = 0; i < 4; ++i)
        pressCtrlP (900);
    EXPECT_EQ (videoPages, 0);
    // Five presses no more than 900 ms apart open the video page once.
    pressCtrlP (900);
    EXPECT_EQ (videoPages, 1);
    // The count starts over after the page opens, so these four reach 4.
    for (int i = 0; i < 4; ++i)
        pressCtrlP (100);
    pressCtrlP (901);            // too late: counting starts again
    for (int i = 0; i < 3; ++i)
        pressCtrlP (100);
    EXPECT_EQ (videoPages, 1);
    now += 100;
    // Shift does not change the chord: this is the fifth press of the new count (901 ms gap, three
    // at 100, this one) and opens the page a second time.
    EXPECT_TRUE (rig.hotkeys->keyPressed (key ('P', ctrl | shift)));
    EXPECT_EQ (videoPages, 2);
    EXPECT_TRUE (rig.playingSlots().empty()); // the chord is never a slot's hotkey

    // Ctrl+Shift+J and Ctrl+Shift+M reach their callbacks, but Ctrl+Shift+K is no hidden chord and
    // still plays slot 1.
    EXPECT_TRUE (rig.hotkeys->keyPressed (key ('j', ctrl | shift)));
    EXPECT_TRUE (rig.hotkeys->keyPressed (key ('M', ctrl | shift)));
    EXPECT_EQ (jellyfish, 1);
    EXPECT_EQ (modderViews, 1);
    EXPECT_TRUE (rig.hotkeys->keyPressed (key ('K', ctrl | shift)));
    EXPECT_EQ (rig.playingSlots(), std::vector<int> { 1 });
}

//==============================================================================
namespace
{
// An X server of the test's own with a second client typing on it, and a dispatch whose
// watcher asks us whether this program has the focus.
struct HotkeyDispatchGlobal : ::testing::Test
{
    tezmo::test::FreshWorkingDirectory workingDirectory;
    std::unique_ptr<tezmo::test::XvfbDisplay> xvfb;
    std::unique_ptr<tezmo::test::XTestKeyboard> keyboard;
    std::unique_ptr<Rig> rig;
    // Answered by the watcher's isForeground; the tests flip it to stand for this program being in
    // front.
    bool foreground = false;

    void SetUp() override
    {
        xvfb = std::make_unique<tezmo::test::XvfbDisplay>();
        ASSERT_TRUE (xvfb->isRunning()) << "Xvfb did not start";
        keyboard = std::make_unique<tezmo::test::XTestKeyboard> (xvfb->getName());
        ASSERT_TRUE (keyboard->isOpen()) << "no XTEST on " << xvfb->getName();
        rig = std::make_unique<Rig>();
        rig->watcher.isForeground = [this] { return foreground; };
    }

    // The dispatch and watcher go first, then the typing client, then the X server both connect
    // to.
    void TearDown() override
    {
        rig.reset();
        keyboard.reset();
        xvfb.reset();
    }

    /** Runs the message loop (and with it the watcher's timer) until the condition holds. */
    template <typename Condition>
    bool runUntil (Condition&& condition)
    {
        return tezmo::test::pumpUntil (condition);
    }
};
} // namespace

TEST_F (HotkeyDispatchGlobal, KeysPressedInAnotherProgramTriggerTheLiveBoardsSlots)
{
    rig->load (4, "ctrl + shift + k");
    const int second = rig->engine.addBoard ("Two");
    rig->engine.boardSlots[(size_t) second][7].hotkey = "f13";
    rig->engine.boardSlots[(size_t) second][7].buffer = std::make_shared<juce::AudioBuffer<float>> (tezmo::test::constant (2, 4410, 0.1f));
    // Slot 4 is on the live board and slot 7 on the second one; rebuilding starts the watcher's
    // timer.
    rig->hotkeys->rebuildGlobalHotkeys();
    ASSERT_TRUE (rig->watcher.isTimerRunning());

    keyboard->press ("Control_L");
    keyboard->press ("Shift_L");
    keyboard->press ("k");
    ASSERT_TRUE (runUntil ([&] { return ! rig->engine.voices.empty(); }));
    EXPECT_EQ (rig->playingSlots(), std::vector<int> { 4 });
    keyboard->release ("k");
    keyboard->release ("Shift_L");
    keyboard->release ("Control_L");

    // With this program in front its own key handler serves the keys: the watcher stays quiet.
    foreground = true;
    keyboard->press ("Control_L");
    keyboard->press ("Shift_L");
    keyboard->press ("k");
    // The timer is called directly so the held keys are polled a fixed number of times while in
    // front.
    for (int i = 0; i < 5; ++i)
        rig->watcher.timerCallback();
    EXPECT_EQ (rig->playingSlots(), std::vector<int> { 4 });
    keyboard->release ("k");
    keyboard->release ("Shift_L");
    keyboard->release ("Control_L");
    // One poll with the keys up before going back out of the foreground.
    rig->watcher.timerCallback();
    foreground = false;

    // After a board change (which saves) the new board's keys are watched, the old ones not.
    rig->engine.switchBoard (second);
    // Called by hand, as a save would; in the Rig it rebuilds the global hotkeys for the now live
    // board.
    rig->engine.onChanged();
    keyboard->press ("Control_L");
    keyboard->press ("Shift_L");
    keyboard->press ("k");
    for (int i = 0; i < 5; ++i)
        rig->watcher.timerCallback();
    // The old board's combo no longer plays anything.
    EXPECT_TRUE (rig->engine.voices.empty());
    keyboard->release ("k");
    keyboard->release ("Shift_L");
    keyboard->release ("Control_L");

    keyboard->press ("F13");
    ASSERT_TRUE (runUntil ([&] { return ! rig->engine.voices.empty(); }));
    EXPECT_EQ (rig->playingSlots(), std::vector<int> { 7 });
}

TEST_F (HotkeyDispatchGlobal, AHeldRecordHotkeyStopsOnceAndDoesNotStartAgain)
{
    rig->hotkeys->recordHotkey = "f14";
    rig->hotkeys->rebuildGlobalHotkeys();

    keyboard->press ("F14");
    ASSERT_TRUE (runUntil ([&] { return rig->recorder.isRecording(); }));
    keyboard->release ("F14");
    const auto block = tezmo::test::constant (2, 512, 0.25f);
    // Gives the recording audio, so stopping it loads a buffer into slot 0, checked at the end.
    rig->recorder.pushBlock (block, 512);
    rig->watcher.timerCallback();

    // The stop loads the recording, which saves the board and rebuilds the bindings while the
    // key is still down.
    keyboard->press ("F14");
    ASSERT_TRUE (runUntil ([&] { return ! rig->recorder.isRecording(); }));
    // Loading the recording into its slot is the one save.
    EXPECT_EQ (rig->saves, 1);
    // Polls with F14 still held after the bindings were rebuilt must not start a new recording.
    for (int i = 0; i < 5; ++i)
        rig->watcher.timerCallback();
    EXPECT_FALSE (rig->recorder.isRecording());
    EXPECT_NE (rig->engine.liveSlots[0].buffer, nullptr);
}
