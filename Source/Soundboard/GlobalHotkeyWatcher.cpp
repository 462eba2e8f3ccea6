/*
 * Polls the platform key state every 16 ms and reports each binding's hotkey text through onHotkey
 * when its combination goes down while another program has the focus. setHotkeys and start both
 * end in pollWhileBound, which runs the timer only when the watcher has been started, has at least
 * one binding and could open the key state. The key state is opened lazily, once, by hasKeyState.
 * Each poll reads the three modifiers once, compares every binding against them, and calls back
 * only after the loop, with the texts it collected.
 */
#include "GlobalHotkeyWatcher.h"

#include "Soundboard/HotkeyText.h"

namespace tezmo::ui
{

namespace
{
    constexpr int pollMs = 16;

    bool isInRange (int keyCode, int first, int last)
    {
        return keyCode >= first && keyCode <= last;
    }
}

GlobalHotkeyWatcher::GlobalHotkeyWatcher()
{
    // The framework's answer lags the display's while the focus moves between this program's
    // windows, such as from the main window to a dialog it opens: the display decides then.
    isForeground = [this]
    {
        return juce::Process::isForegroundProcess()
            || (keyState != nullptr && keyState->keyboardFocus() != platform::KeyState::Focus::elsewhere);
    };
}

GlobalHotkeyWatcher::~GlobalHotkeyWatcher()
{
    stopTimer();
}

bool GlobalHotkeyWatcher::hasKeyState()
{
    // One connection for the program's life; a failure is not retried at every rebuild.
    if (! triedToOpenKeyState)
    {
        triedToOpenKeyState = true;
        keyState = platform::openKeyState();
    }

    return keyState != nullptr;
}

bool GlobalHotkeyWatcher::canWatchKey (int keyCode)
{
    using KP = juce::KeyPress;

    // Named keys the poll can see, besides the ranges below; any other code, such as a keypad key,
    // makes canWatchKey false.
    for (const auto code : { KP::backspaceKey, KP::tabKey, KP::returnKey, KP::escapeKey, KP::spaceKey,
                             KP::pageUpKey, KP::pageDownKey, KP::endKey, KP::homeKey,
                             KP::leftKey, KP::upKey, KP::rightKey, KP::downKey,
                             KP::insertKey, KP::deleteKey })
        if (keyCode == code)
            return true;

    // Digits and letters match only their upper-case character codes here.
    return isInRange (keyCode, KP::F1Key, KP::F16Key)
        || isInRange (keyCode, KP::F17Key, KP::F24Key)
        || isInRange (keyCode, '0', '9')
        || isInRange (keyCode, 'A', 'Z');
}

void GlobalHotkeyWatcher::setHotkeys (const juce::StringArray& texts)
{
    bindings.clear();

    for (const auto& text : texts)
        if (text.isNotEmpty())
            bindings.push_back ({ text, keyPressFromHotkeyText (text), false });

    pollWhileBound();
}

void GlobalHotkeyWatcher::start()
{
    started = true;
    pollWhileBound();
}

void GlobalHotkeyWatcher::pollWhileBound()
{
    // Any failing condition stops the timer, so an empty setHotkeys or a key state that could not
    // be opened leaves the watcher idle.
    if (started && ! bindings.empty() && hasKeyState())
    {
        // A running timer is not restarted, so a rebuild keeps the current poll rhythm.
        if (! isTimerRunning())
            startTimer (pollMs);
    }
    else
    {
        stopTimer();
    }
}

void GlobalHotkeyWatcher::timerCallback()
{
    // Nothing is polled while this program is in front or when a refresh fails, and every wasDown
    // keeps its last value until the next real poll.
    if (keyState == nullptr || isForeground())
        return;

    if (! keyState->refresh())
        return;

    using Mods = juce::ModifierKeys;
    const bool ctrl  = keyState->isModifierDown (Mods::ctrlModifier);
    const bool shift = keyState->isModifierDown (Mods::shiftModifier);
    const bool alt   = keyState->isModifierDown (Mods::altModifier);

    // Collected first: the callback may rebuild the bindings.
    juce::StringArray fired;

    for (auto& binding : bindings)
    {
        const auto keyCode = binding.key.getKeyCode();
        // A key the poll cannot see never fires, and its edge state is reset.
        if (! canWatchKey (keyCode))
        {
            binding.wasDown = false;
            continue;
        }

        const auto mods = binding.key.getModifiers();
        // Extra or missing modifiers make a different combination.
        const bool down = keyState->isKeyDown (keyCode)
                       && ctrl  == mods.isCtrlDown()
                       && shift == mods.isShiftDown()
                       && alt   == mods.isAltDown();

        // Fires only on the up-to-down edge: ctrl + a held through ten polls fires once, on the
        // first.
        if (down && ! binding.wasDown)
            fired.add (binding.keyDescription);

        binding.wasDown = down;
    }

    for (const auto& text : fired)
        if (onHotkey)
            onHotkey (text);
}

} // namespace tezmo::ui
