#pragma once

#include <JuceHeader.h>

#include <cmath>
#include <optional>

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

/** Where a component's units land on the picture a context draws on: `scale` pixels a unit (the
    display's scale), its origin at `origin` in the picture's pixels, which at a scale other than
    1 may fall between pixels. A picture of the component drawn ahead (a kept image, a scaled
    frame) has its pixel (0, 0) on the picture's pixel `corner()` and is drawn with the origin
    `phase()` past it, so that its pixels are exactly the ones drawing straight would give. */
struct PixelGrid
{
    float scale = 1.0f;
    juce::Point<float> origin;

    juce::Point<int> corner() const noexcept { return { (int) std::floor (origin.x), (int) std::floor (origin.y) }; }
    juce::Point<float> phase() const noexcept { return origin - corner().toFloat(); }

    /** The grid of a component `offset` units from this one's origin (as the framework moves it). */
    PixelGrid movedBy (juce::Point<int> offset) const noexcept
    {
        return { scale, { (float) offset.x * scale + origin.x, (float) offset.y * scale + origin.y } };
    }

    /** From units to the pixels of a picture whose pixel (0, 0) is the corner. */
    juce::AffineTransform unitsToPixels() const noexcept { return juce::AffineTransform::scale (scale).translated (phase()); }

    /** Every pixel (from the corner) that the units touch, as the framework clips to them. */
    juce::Rectangle<int> pixelsOf (juce::Rectangle<int> units) const noexcept
    {
        return units.toFloat().transformedBy (unitsToPixels()).getSmallestIntegerContainer();
    }

    /** The units whose every pixel lies inside the pixels (from the corner). */
    juce::Rectangle<int> unitsWithin (juce::Rectangle<int> pixels) const noexcept
    {
        const auto p = phase();
        const int left = (int) std::ceil (((float) pixels.getX() - p.x) / scale);
        const int top = (int) std::ceil (((float) pixels.getY() - p.y) / scale);
        const int right = (int) std::floor (((float) pixels.getRight() - p.x) / scale);
        const int bottom = (int) std::floor (((float) pixels.getBottom() - p.y) / scale);
        return right > left && bottom > top ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom)
                                            : juce::Rectangle<int>();
    }

    bool operator== (const PixelGrid& other) const noexcept { return scale == other.scale && origin == other.origin; }
    bool operator!= (const PixelGrid& other) const noexcept { return ! operator== (other); }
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

    /** Puts the source's pixels of `area` (in its own pixels) onto the picture with the source's
        pixel (0, 0) on the picture's pixel `at`, where the clip allows, whatever the transform.
        False, with nothing drawn, under an opacity, a clip other than rectangles or a pixel
        format it does not handle. */
    bool putPixelsAt (const juce::Image& source, juce::Rectangle<int> area, juce::Point<int> at, PixelKind kind);

    /** How units land on the picture now; none under a rotation, a shear or unequal scales. */
    std::optional<PixelGrid> getPixelGrid() const;

    /** The pixels of the picture that the clip lets through (their bounds under a clip other
        than rectangles). */
    juce::RectangleList<int> getClipPixels() const;

    /** The picture drawn on, for drawing straight onto it within getClipPixels(). */
    const juce::Image& getPicture() const noexcept { return stack->image; }

    /** Makes the area fully transparent where the clip allows (as fillRect with replacement
        does). False, with nothing changed, as for putPixels. */
    bool clearPixels (juce::Rectangle<int> area);
};

/** Puts the source's pixels of each area on the context (see DirectPixelsContext::putPixels), or
    draws them through the framework where the context cannot (the same pixels, more slowly). */
void putImagePixels (juce::Graphics& g, const juce::Image& source, const juce::RectangleList<int>& areas, PixelKind kind);

/** Puts the pixels of each area of a picture drawn ahead on the grid (areas in the picture's own
    pixels; see PixelGrid) on the context. Where the context cannot put them straight, the whole
    picture is drawn through the framework (its transparent parts change nothing). */
void putPixelsOnGrid (juce::Graphics& g, const juce::Image& source, const PixelGrid& grid,
                      const juce::RectangleList<int>& areas, PixelKind kind);

/** Draws the image at the context's origin piece by piece, each piece only where it meets the
    clip. The framework draws an image under a clip of many rectangles (what a window repaints for
    a GIF frame or a colour-cycling step) by cutting every hole of the clip out of the image's
    whole area, row by row; in pieces of at most `largest` units, only the holes of each piece. */
void drawImageInPieces (juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& pieces, int largest = 128);

} // namespace tezmo::ui
