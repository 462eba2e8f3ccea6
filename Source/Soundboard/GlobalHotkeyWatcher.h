#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/KeyState.h"

namespace tezmo::ui
{

struct HotkeyBinding
{
    juce::String keyDescription;   // the hotkey text
    juce::KeyPress key;            // parsed from the text
    bool wasDown = false;          // held in the last poll; a binding fires on the press only
};

// Fires hotkeys while another program has the focus, by polling the keyboard every 16 ms. While
// this program is in front, its own key handler serves the keys instead. Stays idle where the
// platform has no global key state (a pure Wayland session).
class GlobalHotkeyWatcher : public juce::Timer
{
public:
    GlobalHotkeyWatcher();
    ~GlobalHotkeyWatcher() override;

    // Called with the binding's hotkey text when its combination goes down.
    std::function<void (const juce::String&)> onHotkey;

    // Whether this program has the focus (or no window has it: a dialog of ours may be taking
    // it over); replaceable for tests.
    std::function<bool()> isForeground;

    std::vector<HotkeyBinding> bindings;

    // Replaces the bindings with these hotkey texts (duplicates kept, empty texts skipped) and,
    // once started, polls exactly while there is at least one binding and the key state can be read.
    void setHotkeys (const juce::StringArray& texts);

    // Polling may begin: until then the bindings are only kept, so nothing fires while the
    // window that handles the hotkeys is still being built.
    void start();

    // One poll of every binding.
    void timerCallback() override;

    // True when the key is one that the poll can see. Others (keypad, punctuation, F25 and up,
    // media keys) work only through the focused key handler.
    static bool canWatchKey (int keyCode);

    // False where the platform offers no global key state.
    bool hasKeyState();

private:
    void pollWhileBound();

    std::unique_ptr<platform::KeyState> keyState;
    bool triedToOpenKeyState = false;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (GlobalHotkeyWatcher)
};

} // namespace tezmo::ui
