/*
 * Queries and changes the program's X11 windows. Each call opens its own short-lived connection to
 * the display, addresses the window by the peer's native X window id, and closes the connection
 * before returning. Calls that change something use XSync, so the server has handled the requests
 * before the connection goes. showInPlace does no X11 calls itself: it relies on paintWindowNow to
 * paint the first frame.
 */
#include "Platform/WindowState.h"

#include "Platform/WindowPaint.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace tezmo::platform
{

namespace
{
    ::Window windowOf (juce::ComponentPeer& peer)
    {
        // On this platform the peer's native handle holds the X window id in a pointer, so it is
        // converted through an integer of pointer size.
        return (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
    }
}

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
    // IsViewable requires the window and all of its ancestors to be mapped; IsUnmapped and
    // IsUnviewable both give false.
    const bool viewable = XGetWindowAttributes (display, windowOf (*peer), &attributes) != 0
                          && attributes.map_state == IsViewable;
    XCloseDisplay (display);
    return viewable;
}

bool setWindowBackgroundPicture (juce::Component& component, const juce::Image& picture)
{
    auto* peer = component.getPeer();
    if (peer == nullptr || ! picture.isValid())
        return false;

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    XWindowAttributes attributes {};
    bool given = false;
    // The usual 24- or 32-bit true-colour windows, whose pixels are ARGB words as the picture's.
    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.visual != nullptr
        && attributes.visual->c_class == TrueColor && (attributes.depth == 24 || attributes.depth == 32)
        && attributes.visual->red_mask == 0xff0000 && attributes.visual->green_mask == 0xff00
        && attributes.visual->blue_mask == 0xff && attributes.width > 0 && attributes.height > 0)
    {
        // Example: for an 800x600 window and a 400x300 picture, the picture is rescaled to
        // 800x600. Every pixel is forced opaque with alpha 255.
        const int w = attributes.width, h = attributes.height;
        const auto sized = picture.getWidth() == w && picture.getHeight() == h ? picture : picture.rescaled (w, h);
        const juce::Image::BitmapData source (sized, juce::Image::BitmapData::readOnly);
        // Holds one 32-bit word per pixel, row by row. The vector outlives the XImage, which
        // points at it rather than copying it.
        std::vector<juce::uint32> words ((size_t) w * (size_t) h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                words[(size_t) y * (size_t) w + (size_t) x] = source.getPixelColour (x, y).withAlpha ((juce::uint8) 255).getARGB();

        // A pad of 32 and w*4 bytes per line match the packed word layout.
        if (auto* image = XCreateImage (display, attributes.visual, (unsigned) attributes.depth, ZPixmap, 0,
                                        reinterpret_cast<char*> (words.data()), (unsigned) w, (unsigned) h, 32, w * 4))
        {
            // The words are in this machine's byte order; the server swaps them if it needs to.
            image->byte_order = juce::ByteOrder::isBigEndian() ? MSBFirst : LSBFirst;
            // The pixmap gets the window's depth, as a background pixmap must.
            const auto pixmap = XCreatePixmap (display, window, (unsigned) w, (unsigned) h, (unsigned) attributes.depth);
            auto* gc = XCreateGC (display, pixmap, 0, nullptr);
            XPutImage (display, pixmap, gc, image, 0, 0, 0, 0, (unsigned) w, (unsigned) h);
            // The window keeps the picture after our names for it are gone.
            XSetWindowBackgroundPixmap (display, window, pixmap);
            XFreeGC (display, gc);
            XFreePixmap (display, pixmap);
            // Otherwise XDestroyImage would free the vector's memory.
            image->data = nullptr;  // the words are ours
            XDestroyImage (image);
            XSync (display, False);
            given = true;
        }
    }
    XCloseDisplay (display);
    return given;
}

juce::Rectangle<int> windowBoundsOnScreen (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    juce::Rectangle<int> bounds;
    XWindowAttributes attributes {};
    int x = 0, y = 0;
    ::Window child = 0;
    const auto window = windowOf (*peer);
    // XTranslateCoordinates takes the window's origin into root coordinates. attributes.x and y
    // are relative to the parent, which for a framed window is the window manager's frame.
    if (XGetWindowAttributes (display, window, &attributes) != 0
        && XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        bounds = { x, y, attributes.width, attributes.height };

    XCloseDisplay (display);
    return bounds;
}

void moveWindowOnScreen (juce::Component& component, juce::Point<int> topLeft)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    // XSync makes the server receive the move before the connection closes.
    XMoveWindow (display, windowOf (*peer), topLeft.x, topLeft.y);
    XSync (display, False);
    XCloseDisplay (display);
}

void showInPlace (juce::Component& window)
{
    window.setVisible (true);
    // setVisible may leave the component without a window, and then there is nothing to paint.
    if (window.getPeer() == nullptr)
        return;
    // Marking the whole window dirty gives paintWindowNow a complete first frame to paint.
    window.repaint();
    paintWindowNow (window);
}

void markAsModalDialogOf (juce::Component& dialog, juce::Component& parent)
{
    auto* dialogPeer = dialog.getPeer();
    auto* parentPeer = parent.getPeer();
    // A dialog sharing its parent's window gets no hint.
    if (dialogPeer == nullptr || parentPeer == nullptr || dialogPeer == parentPeer)
        return;

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    const auto window = windowOf (*dialogPeer);
    XSetTransientForHint (display, window, windowOf (*parentPeer));

    // The framework calls every window "normal"; a dialog type keeps window managers from placing
    // it by their own rules or giving it a taskbar entry of its own.
    const auto dialogType = XInternAtom (display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (&dialogType), 1);

    const auto modal = XInternAtom (display, "_NET_WM_STATE_MODAL", False);
    // Append keeps states already set on the window, whereas the window type above is replaced
    // because a window has exactly one.
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_STATE", False), XA_ATOM, 32,
                     PropModeAppend, reinterpret_cast<const unsigned char*> (&modal), 1);

    // Done before the framework's own connection asks for the window to be shown.
    XSync (display, False);
    XCloseDisplay (display);
}

} // namespace tezmo::platform
