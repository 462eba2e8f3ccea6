#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

// The framework's software renderer puts an image's pixels on the window's picture one at a
// time: each converted (a picture without alpha onto the window's ARGB) or blended (an ARGB
// one, also where it is fully opaque). An animated background and the kept images in front of it
// put most of the window's pixels on screen at every frame, so those pixels are written here
// whole rows at a time instead: copied where they are opaque, laid over with the framework's own
// arithmetic where they are not. The window's picture is the same to the last bit.

/** What the pixels put on a picture hold. */
enum class PixelKind
{
    opaque,          // every pixel fully opaque (or a picture without alpha): copied
    premultiplied    // premultiplied ARGB with any alpha: laid over what is there
};

/** The software renderer the look-and-feel gives the window (and KeptImage its own pictures),
    which can also put an image's pixels straight onto the picture it draws on. */
class DirectPixelsContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    /** Puts the source's pixels of `area` onto the picture at the same place as drawing the
        whole source at the origin would, where the clip allows, exactly as that drawing shows
        them. False, with nothing drawn, when that cannot be done straight: a transform other
        than a whole-pixel move, an opacity, a clip other than rectangles or a pixel format it
        does not handle; the caller then draws through the framework. */
    bool putPixels (const juce::Image& source, juce::Rectangle<int> area, PixelKind kind);

    /** Makes the area fully transparent where the clip allows (as fillRect with replacement
        does). False, with nothing changed, as for putPixels. */
    bool clearPixels (juce::Rectangle<int> area);
};

/** Puts the source's pixels of each area on the context (see DirectPixelsContext::putPixels), or
    draws them through the framework where the context cannot (the same pixels, more slowly). */
void putImagePixels (juce::Graphics& g, const juce::Image& source, const juce::RectangleList<int>& areas, PixelKind kind);

/** Draws the image at the context's origin piece by piece, each piece only where it meets the
    clip. The framework draws an image under a clip of many rectangles (what a window repaints for
    a GIF frame or a colour-cycling step) by cutting every hole of the clip out of the image's
    whole area, row by row; in pieces of at most `largest` units, only the holes of each piece. */
void drawImageInPieces (juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& pieces, int largest = 128);

} // namespace tezmo::ui
