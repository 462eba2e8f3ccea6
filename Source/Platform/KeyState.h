#pragma once

#include <JuceHeader.h>
#include <memory>

namespace tezmo::platform
{

// The state of the whole keyboard of the desktop session, readable while another program has
// the focus (for global hotkeys). Message thread only.
class KeyState
{
public:
    virtual ~KeyState() = default;

    // Takes a fresh snapshot of every key. False when the state could not be read.
    virtual bool refresh() = 0;

    // In the last snapshot: is the key with this framework key code down? Letters match in
    // either case. False for keys the keyboard does not have.
    virtual bool isKeyDown (int keyCode) const = 0;

    // Where the keys typed now go: to no window, to a window of this program, or to another
    // program's. Asked of the display at each call.
    enum class Focus { none, thisProgram, elsewhere };
    virtual Focus keyboardFocus() = 0;

    // In the last snapshot: is a key of this modifier (ctrl, shift or alt; left or right) down?
    virtual bool isModifierDown (juce::ModifierKeys::Flags modifier) const = 0;
};

// The session's keyboard with a connection of its own; nullptr where there is no global key
// state (no X display, e.g. a pure Wayland session).
std::unique_ptr<KeyState> openKeyState();

} // namespace tezmo::platform
