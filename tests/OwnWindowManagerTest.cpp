#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "OwnWindowManager.h"
#include "XvfbDisplay.h"

namespace tezmo::test
{

// The manager must be taking windows by the time the fixture returns: a window mapped at once is
// framed (reparented away from the root) and given the keyboard, as on a desktop.
TEST (OwnWindowManager, FramesAndFocusesAWindowMappedRightAfterStart)
{
    XvfbDisplay xvfb;
    ASSERT_TRUE (xvfb.isRunning());
    OwnWindowManager wm (xvfb.getName());
    ASSERT_TRUE (wm.isRunning());

    auto* display = wm.getDisplay();
    const auto root = DefaultRootWindow (display);
    XSetWindowAttributes attributes {};
    attributes.event_mask = StructureNotifyMask | FocusChangeMask;
    const auto window = XCreateWindow (display, root, 0, 0, 200, 100, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWEventMask, &attributes);
    XMapWindow (display, window);
    XFlush (display);

    const auto parentOf = [&] (Window w)
    {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, w, &r, &parent, &children, &count);
        if (children != nullptr)
            XFree (children);
        return parent;
    };

    EXPECT_TRUE (wm.waitUntil ([&] { return parentOf (window) != root && wm.focusedWindow() == window; }, 30000))
        << "parent " << parentOf (window) << ", focus " << wm.focusedWindow();
    XDestroyWindow (display, window);
    XSync (display, False);
}

} // namespace tezmo::test
