// The framework's X11 declarations are needed here (its window system's display), and only here:
// its headers bring Xlib's macros with them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "PumpUntil.h"

namespace juce
{
    extern ::Window juce_messageWindowHandle;   // the framework's own unmapped window
}

namespace tezmo::test
{

void wakeForQueuedWindowEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (XEventsQueued (display, QueuedAlready) == 0)
        return;

    // The loop drops client messages to this window; arriving, it makes the socket readable.
    static const auto nudge = XInternAtom (display, "TEZMO_TEST_NUDGE", False);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = juce::juce_messageWindowHandle;
    event.xclient.message_type = nudge;
    event.xclient.format = 32;
    XSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &event);
    XFlush (display);
}

} // namespace tezmo::test
