#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

/** True when the component's window is mapped and viewable on the display, so what is painted
    into it now reaches the screen. A window the window manager has not mapped yet drops what is
    drawn into it. False when the component has no window. */
bool isWindowOnScreen (juce::Component& component);

/** Gives the component's window a picture that the display shows in it from the moment the
    window appears, before the program has painted anything into it (and wherever the window is
    exposed before a repaint). The picture is scaled to the window's size on the display. False
    when the component has no window yet or the display cannot take the picture; the window then
    shows what it shows without one. */
bool setWindowBackgroundPicture (juce::Component& component, const juce::Image& picture);

/** Where the display server shows the component's window, in physical pixels of the screen:
    the framework's own record can lag behind a window manager that moved the window into its
    frame. Empty when the component has no window. */
juce::Rectangle<int> windowBoundsOnScreen (juce::Component& component);

/** Asks for the component's window to stand with its top-left corner at this point of the screen,
    in physical pixels, as the framework does when it first places a window. */
void moveWindowOnScreen (juce::Component& component, juce::Point<int> topLeft);

/** Shows the component's window (when it is not showing yet) and paints its first frame at once,
    in this turn of the message loop. Use it wherever a window is first shown, or right after the
    framework has shown one.

    The framework sends a window's bounds again from its own record when it paints the window for
    the first time, and that record follows what the display shows. A window manager framing a
    new window holds it in the screen's corner for a moment before moving it where it was asked:
    on a busy machine the program can hear of that moment before its first paint, which then asks
    the window manager to leave the window in the corner. Painted now, the record is still where
    the program put the window. */
void showInPlace (juce::Component& window);

/** Tells the window manager that `dialog`'s window is a modal dialog of `parent`'s window: it is
    kept in front of the parent, may take the focus from it, and clicks on the parent go to the
    dialog. Call it before the dialog is first shown; nothing happens when either has no window. */
void markAsModalDialogOf (juce::Component& dialog, juce::Component& parent);

} // namespace tezmo::platform
