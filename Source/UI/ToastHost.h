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

    /** Takes a notice of this text off the host, on screen or waiting for its place. */
    virtual void withdrawNotice (const juce::String& text) { juce::ignoreUnused (text); }
};

/** Tells the user about a failure from anywhere on the message thread: shows text as a notice on
    the main window, found among the desktop's windows (no reference to it is needed), or keeps it
    in the WaitingFailureToasts while they wait for the window to show. True when it was shown at
    once. */
bool showFailureToast (const juce::String& text);

/** Writes the text to the log, then tells it with showFailureToast: for a failure told once,
    whose notice goes away while the log keeps it. */
void logAndShowFailure (const juce::String& text);

/** The same for a failure whose notice says less than the log: the log keeps all of it. */
void logAndShowShorter (const juce::String& logged, const juce::String& shown);

/** A text told by showFailureToast that a later one makes needless: dropped if it still waits
    for the main window, and taken off the window if it is on it already. */
void withdrawFailureToast (const juce::String& text);

/** True when the text was told already and waits for the main window. */
bool isFailureToastWaiting (const juce::String& text);

/** Failures told while the program starts wait here for the main window: the application makes
    this before anything can fail and shows it once the window is on screen. Until then every text
    told waits, in order and each once, whoever told it (a store that is gone since included):
    nothing reaches a window that is not built yet, or one hidden behind the splash where the
    notice would run out unseen. Message thread only; the latest made is the one in use. */
class WaitingFailureToasts
{
public:
    WaitingFailureToasts();
    ~WaitingFailureToasts();

    /** The main window is on screen: every text that waited is shown on it, oldest first, and from
        now on each is shown when told. */
    void showOnMainWindow();

private:
    friend bool showFailureToast (const juce::String&);
    friend void withdrawFailureToast (const juce::String&);
    friend bool isFailureToastWaiting (const juce::String&);

    WaitingFailureToasts* const previous;
    juce::StringArray texts;
    bool windowShown = false;

    JUCE_DECLARE_NON_COPYABLE (WaitingFailureToasts)
};

/** The toast host the above would use, or null. */
ToastHost* findToastHost();

} // namespace tezmo::ui
