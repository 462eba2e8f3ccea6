// The framework's X11 declarations are needed here (its window system's paint bookkeeping), and
// only here: its headers bring Xlib's macros with them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "Platform/WindowPaint.h"

namespace tezmo::platform
{

namespace
{
    // The peer blits a frame through shared memory and counts it as pending until the server's
    // completion event for it has been read; while one is pending it paints nothing. The event
    // is read only when the message loop handles the connection, which is what is avoided here.
    // A round trip puts every event the server has sent so far into the connection's queue (the
    // server sends a completion before it answers a later request), and the window system then
    // takes this window's completions out of it, leaving every other event queued for the loop.
    void collectFinishedFrames (juce::XWindowSystem& windowSystem, ::Window window)
    {
        if (auto* display = windowSystem.getDisplay())
        {
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                XSync (display, False);
            }
            windowSystem.processPendingPaintsForWindow (window);
        }
    }
}

void paintWindowNow (juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || windowSystem == nullptr)
        return;

    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    collectFinishedFrames (*windowSystem, window);
    peer->performAnyPendingRepaintsNow();
    // This frame's completion too, so the peer's own painting goes on as before once the loop runs.
    collectFinishedFrames (*windowSystem, window);
}

} // namespace tezmo::platform
