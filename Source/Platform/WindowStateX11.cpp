#include "Platform/WindowState.h"

#include <X11/Xlib.h>

namespace tezmo::platform
{

bool isWindowOnScreen (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;

    // A connection of our own: window ids are the server's, so any connection can ask about them.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XWindowAttributes attributes {};
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    const bool viewable = XGetWindowAttributes (display, window, &attributes) != 0
                          && attributes.map_state == IsViewable;
    XCloseDisplay (display);
    return viewable;
}

} // namespace tezmo::platform
