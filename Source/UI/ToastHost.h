#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

/** A component that shows short notices over itself (the main component). */
class ToastHost
{
public:
    virtual ~ToastHost() = default;

    /** Shows text centred over the host, at most maxWidth wide, for durationMs. */
    virtual void showToast (const juce::String& text, int maxWidth, int durationMs) = 0;

    /** Shows a notice the user must not miss, all of its text, for at least durationMs on screen
        (see ToastStack::showNotice); a toast unless the host has notices of its own. */
    virtual void showNotice (const juce::String& text, int maxWidth, int durationMs) { showToast (text, maxWidth, durationMs); }
};

/** Tells the user about a failure from anywhere on the message thread: shows text as a notice on
    the main window, found among the desktop's windows (no reference to it is needed). A shown
    host is preferred; while the main window is still hidden (start-up) the toast waits on it.
    False when no window can show toasts (e.g. before the main window exists or after it is
    gone); nothing is shown then. */
bool showFailureToast (const juce::String& text);

/** The toast host the above would use, or null. */
ToastHost* findToastHost();

} // namespace tezmo::ui
