#include "Platform/WindowState.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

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
        const int w = attributes.width, h = attributes.height;
        const auto sized = picture.getWidth() == w && picture.getHeight() == h ? picture : picture.rescaled (w, h);
        const juce::Image::BitmapData source (sized, juce::Image::BitmapData::readOnly);
        std::vector<juce::uint32> words ((size_t) w * (size_t) h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                words[(size_t) y * (size_t) w + (size_t) x] = source.getPixelColour (x, y).withAlpha ((juce::uint8) 255).getARGB();

        if (auto* image = XCreateImage (display, attributes.visual, (unsigned) attributes.depth, ZPixmap, 0,
                                        reinterpret_cast<char*> (words.data()), (unsigned) w, (unsigned) h, 32, w * 4))
        {
            // The words are in this machine's byte order; the server swaps them if it needs to.
            image->byte_order = juce::ByteOrder::isBigEndian() ? MSBFirst : LSBFirst;
            const auto pixmap = XCreatePixmap (display, window, (unsigned) w, (unsigned) h, (unsigned) attributes.depth);
            auto* gc = XCreateGC (display, pixmap, 0, nullptr);
            XPutImage (display, pixmap, gc, image, 0, 0, 0, 0, (unsigned) w, (unsigned) h);
            // The window keeps the picture after our names for it are gone.
            XSetWindowBackgroundPixmap (display, window, pixmap);
            XFreeGC (display, gc);
            XFreePixmap (display, pixmap);
            image->data = nullptr;  // the words are ours
            XDestroyImage (image);
            XSync (display, False);
            given = true;
        }
    }
    XCloseDisplay (display);
    return given;
}

} // namespace tezmo::platform
