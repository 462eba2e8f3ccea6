/*
 * Checks hotkey text and global hotkey watching. The tests without a fixture turn key presses into
 * the lower-case text that bindings are built from, parse that text back, and ask which key codes
 * the watcher can poll. The fixture tests start a private Xvfb server and an XTest client that
 * presses keys on it. They then drive a GlobalHotkeyWatcher either by calling its timer callback
 * directly through Watcher::poll, or by pumping the message loop so that its own timer fires. Key
 * state is read only after a refresh or a poll, so every injected press or release is followed by
 * one of these before anything is checked.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Platform/KeyState.h"
#include "PumpUntil.h"
#include "Soundboard/GlobalHotkeyWatcher.h"
#include "Soundboard/HotkeyText.h"
#include "XTestKeyboard.h"
#include "XvfbDisplay.h"

using juce::KeyPress;
using juce::ModifierKeys;

TEST (HotkeyText, KeyPressesGiveLowerCaseTextWithModifiersInFixedOrder)
{
    // Raw modifier flags, OR-ed together per case and later compared exactly against the flags of
    // the parsed combination.
    const int ctrl = ModifierKeys::ctrlModifier, shift = ModifierKeys::shiftModifier,
              alt = ModifierKeys::altModifier;

    // Modifiers always come out as ctrl, shift, alt in that order, whatever bits are set. Named
    // keys get words such as "cursor left", and letters come out lower case even when the code is
    // 'A'.
    const struct { int keyCode; int mods; const char* text; } cases[] =
    {
        { 'A',                  0,                  "a" },
        { 'a',                  ctrl,               "ctrl + a" },      // X11 gives Ctrl+letter in lower case
        { 'A',                  alt | shift | ctrl, "ctrl + shift + alt + a" },
        { 'P',                  shift | ctrl,       "ctrl + shift + p" },
        { '7',                  alt,                "alt + 7" },
        { KeyPress::spaceKey,   0,                  "spacebar" },
        { KeyPress::escapeKey,  0,                  "escape" },
        { KeyPress::returnKey,  shift,              "shift + return" },
        { KeyPress::leftKey,    0,                  "cursor left" },
        { KeyPress::pageUpKey,  ctrl,               "ctrl + page up" },
        { KeyPress::deleteKey,  0,                  "delete" },
        { KeyPress::F5Key,      alt,                "alt + f5" },
        { KeyPress::F13Key,     0,                  "f13" },
        { KeyPress::F24Key,     0,                  "f24" },
        { KeyPress::numberPad5, 0,                  "numpad 5" },
    };

    for (const auto& c : cases)
    {
        // Zero as the text character, so the text can depend only on the key code and the
        // modifiers.
        const KeyPress key (c.keyCode, ModifierKeys (c.mods), 0);
        const auto text = tezmo::hotkeyText (key);
        EXPECT_EQ (text, c.text);

        // The text is what bindings are built from: it must lead back to the same combination.
        const auto parsed = tezmo::keyPressFromHotkeyText (text);
        // Round trip: text to KeyPress and back must give the same text, and the parsed modifiers
        // must equal the raw flags, so no modifier is dropped or added.
        EXPECT_EQ (tezmo::hotkeyText (parsed), text);
        EXPECT_EQ (parsed.getModifiers().getRawFlags(), c.mods) << c.text;
    }
}

TEST (HotkeyText, WatchableKeys)
{
    using tezmo::ui::GlobalHotkeyWatcher;
    // Letters, digits, common named keys and function keys up to f24 must be pollable.
    for (const auto* text : { "a", "z", "0", "9", "spacebar", "escape", "tab", "backspace", "return",
                              "home", "end", "page down", "cursor up", "insert", "delete", "f1", "f16", "f17", "f24" })
        EXPECT_TRUE (GlobalHotkeyWatcher::canWatchKey (tezmo::keyPressFromHotkeyText (text).getKeyCode())) << text;

    // Whatever key code these texts parse to, canWatchKey must refuse it: keypad keys, f25,
    // punctuation and "play".
    for (const auto* text : { "numpad 5", "numpad +", "f25", ",", "#", "play" })
        EXPECT_FALSE (GlobalHotkeyWatcher::canWatchKey (tezmo::keyPressFromHotkeyText (text).getKeyCode())) << text;
}

namespace
{
    // An X server of the test's own with a second client that types on it.
    struct GlobalHotkeyFixture : ::testing::Test
    {
        // Held through pointers so that TearDown can destroy them in a set order.
        std::unique_ptr<tezmo::test::XvfbDisplay> xvfb;
        std::unique_ptr<tezmo::test::XTestKeyboard> keyboard;

        // An ASSERT in SetUp ends the test before its body when the server or XTEST is missing.
        void SetUp() override
        {
            xvfb = std::make_unique<tezmo::test::XvfbDisplay>();
            ASSERT_TRUE (xvfb->isRunning()) << "Xvfb did not start";
            // The keyboard connects by display name as a second client, apart from the code under
            // test.
            keyboard = std::make_unique<tezmo::test::XTestKeyboard> (xvfb->getName());
            ASSERT_TRUE (keyboard->isOpen()) << "no XTEST on " << xvfb->getName();
        }

        void TearDown() override
        {
            // The typing client is closed before the server it is connected to is stopped.
            keyboard.reset();
            xvfb.reset();
        }
    };

    // Wraps a watcher with a recording callback and a foreground switch that the test can flip.
    struct Watcher
    {
        tezmo::ui::GlobalHotkeyWatcher watcher;
        juce::StringArray fired;
        // Returned to the watcher through isForeground; false stands for another program having
        // focus, which is when the tests expect hotkeys to fire.
        bool foreground = false;

        explicit Watcher (const juce::StringArray& hotkeys)
        {
            // Each fired hotkey's text is appended in order.
            watcher.onHotkey = [this] (const juce::String& text) { fired.add (text); };
            watcher.isForeground = [this] { return foreground; };
            watcher.setHotkeys (hotkeys);
            // Started last, once the callbacks and bindings are in place.
            watcher.start();
        }

        // Runs one polling pass synchronously instead of waiting for the timer; fired is cleared
        // first, so the result holds only what this pass fired.
        juce::StringArray poll()
        {
            fired.clear();
            watcher.timerCallback();
            return fired;
        }
    };
}

TEST_F (GlobalHotkeyFixture, KeyStateSeesInjectedKeys)
{
    auto keys = tezmo::platform::openKeyState();
    ASSERT_NE (keys, nullptr);

    // Refresh takes a snapshot that the queries below read, so every change is followed by a fresh
    // refresh.
    ASSERT_TRUE (keys->refresh());
    EXPECT_FALSE (keys->isKeyDown ('A'));
    EXPECT_FALSE (keys->isModifierDown (ModifierKeys::ctrlModifier));

    ASSERT_TRUE (keyboard->press ("Control_R"));
    ASSERT_TRUE (keyboard->press ("a"));
    ASSERT_TRUE (keyboard->press ("F13"));
    ASSERT_TRUE (keys->refresh());
    // Letter lookups ignore case, so 'A' and 'a' both report the pressed a key, and the right-hand
    // Control key counts as the ctrl modifier.
    EXPECT_TRUE (keys->isKeyDown ('A'));
    EXPECT_TRUE (keys->isKeyDown ('a'));
    EXPECT_TRUE (keys->isKeyDown (KeyPress::F13Key));
    EXPECT_FALSE (keys->isKeyDown ('B'));
    EXPECT_TRUE (keys->isModifierDown (ModifierKeys::ctrlModifier));
    EXPECT_FALSE (keys->isModifierDown (ModifierKeys::shiftModifier));
    EXPECT_FALSE (keys->isModifierDown (ModifierKeys::altModifier));

    // Releasing only the letter leaves ctrl down in the next snapshot.
    ASSERT_TRUE (keyboard->release ("a"));
    ASSERT_TRUE (keys->refresh());
    EXPECT_FALSE (keys->isKeyDown ('A'));
    EXPECT_TRUE (keys->isModifierDown (ModifierKeys::ctrlModifier));
}

TEST_F (GlobalHotkeyFixture, FiresOncePerPressWhileAnotherProgramHasFocus)
{
    // "numpad 5" is bound but cannot be watched, so pressing keypad 5 below must not fire it.
    Watcher w ({ "ctrl + shift + a", "f13", "numpad 5", "b" });
    ASSERT_TRUE (w.watcher.isTimerRunning());

    // With nothing pressed, the first pass fires nothing.
    EXPECT_TRUE (w.poll().isEmpty());

    keyboard->press ("Control_L");
    keyboard->press ("Shift_L");
    keyboard->press ("a");
    EXPECT_EQ (w.poll(), juce::StringArray ("ctrl + shift + a"));
    EXPECT_TRUE (w.poll().isEmpty());                  // held: fires once

    keyboard->release ("Shift_L");                     // a modifier let go re-arms it
    EXPECT_TRUE (w.poll().isEmpty());
    keyboard->press ("Shift_R");
    // Either shift key satisfies the shift in the combination, so pressing the right one after
    // letting go of the left fires again.
    EXPECT_EQ (w.poll(), juce::StringArray ("ctrl + shift + a"));
    keyboard->release ("a");
    keyboard->release ("Shift_R");
    keyboard->release ("Control_L");
    // Once every key is up, nothing fires.
    EXPECT_TRUE (w.poll().isEmpty());

    keyboard->press ("Shift_L");                       // an extra modifier is another combination
    keyboard->press ("b");
    // Shift plus b is not "b": the set of modifiers must match exactly.
    EXPECT_TRUE (w.poll().isEmpty());
    keyboard->release ("Shift_L");
    // Dropping the extra modifier while b is still held makes the plain binding match, which
    // counts as a new press.
    EXPECT_EQ (w.poll(), juce::StringArray ("b"));
    keyboard->release ("b");

    keyboard->press ("F13");
    keyboard->press ("KP_5");                          // keypad keys are never watched
    // Only the watchable key fires, although both keys are down.
    EXPECT_EQ (w.poll(), juce::StringArray ("f13"));
}

TEST_F (GlobalHotkeyFixture, NothingFiresWhileThisProgramHasFocus)
{
    Watcher w ({ "f13" });
    // Stands for this program having focus.
    w.foreground = true;

    keyboard->press ("F13");
    EXPECT_TRUE (w.poll().isEmpty());

    // Focus moving away while the key is held counts as a press then.
    w.foreground = false;
    EXPECT_EQ (w.poll(), juce::StringArray ("f13"));
}

TEST_F (GlobalHotkeyFixture, PollsOnItsTimerOnlyOnceStartedAndWhileItHasBindings)
{
    tezmo::ui::GlobalHotkeyWatcher unstarted;
    unstarted.setHotkeys ({ "alt + f13" });
    // Bindings alone do not start the timer; start() is needed as well.
    EXPECT_FALSE (unstarted.isTimerRunning()) << "polls before it was started";

    Watcher w ({ "alt + f13" });
    ASSERT_TRUE (w.watcher.isTimerRunning());

    keyboard->press ("Alt_L");
    keyboard->press ("F13");

    // Waits on the message loop so that the watcher's own timer, not a direct call, does the
    // polling.
    tezmo::test::pumpUntil ([&] { return ! w.fired.isEmpty(); });
    EXPECT_EQ (w.fired, juce::StringArray ("alt + f13"));

    // Clearing the bindings stops the timer.
    w.watcher.setHotkeys ({});
    EXPECT_FALSE (w.watcher.isTimerRunning());
    // Empty texts count as no bindings, so the timer stays stopped.
    w.watcher.setHotkeys ({ "", "" });
    EXPECT_FALSE (w.watcher.isTimerRunning());
}

TEST (GlobalHotkeyWatcher, StaysIdleWithoutAnXDisplay)
{
    // The display nobody runs, as a test process has when it starts none. Replaced, not removed:
    // a name removed and added again moves the environment's table, which a thread may be reading.
    const juce::String previous = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    // Written only when it differs, so a DISPLAY that already names the unused display is left as
    // it is.
    if (previous != juce::String (tezmo::test::displayNobodyRuns()))
        ::setenv ("DISPLAY", tezmo::test::displayNobodyRuns().c_str(), 1);

    // Created after DISPLAY changes, so any display lookup it makes sees the unused name.
    tezmo::ui::GlobalHotkeyWatcher watcher;
    bool fired = false;
    watcher.onHotkey = [&] (const juce::String&) { fired = true; };
    watcher.start();
    watcher.setHotkeys ({ "a" });

    // Without a display there is no key state, and start() plus bindings still leave the timer
    // stopped.
    EXPECT_FALSE (watcher.hasKeyState());
    EXPECT_FALSE (watcher.isTimerRunning());
    // A direct polling pass does nothing either and fires no hotkey.
    watcher.timerCallback();
    EXPECT_FALSE (fired);

    // Puts the earlier value back, under the same guard as above.
    if (previous != juce::String (tezmo::test::displayNobodyRuns()))
        ::setenv ("DISPLAY", previous.toRawUTF8(), 1);
}
