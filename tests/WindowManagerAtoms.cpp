/*
 * Opens an X connection of its own, interns a fixed list of window-manager atoms so the server
 * creates them, then holds the connection until destruction so those atoms stay defined.
 */
#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

namespace tezmo::test
{

WindowManagerAtoms::WindowManagerAtoms (const std::string& displayName)
{
    auto* x = XOpenDisplay (displayName.c_str());
    display = x;
    if (x == nullptr)
        return;

    // With only_if_exists False the server creates each missing atom, so the returned atom values
    // are not needed.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                              "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                              "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE" })
        XInternAtom (x, name, False);

    // Waits until the server has handled every intern request before the constructor returns.
    XSync (x, False);
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

} // namespace tezmo::test
