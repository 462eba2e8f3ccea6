#pragma once

#include <JuceHeader.h>

#include "UI/Compositor/DirectPixels.h"

namespace tezmo::ui
{

/** A kept picture with see-through parts (rounded corners, a shadow's edge) that is drawn many
    times a second, as colour cycling does with slot cards. Blending a pixel costs several times
    copying it: on the window's own picture the largest fully opaque rectangle of the picture, most
    of it, is copied, and only the rest is blended. What lands on screen is exactly what blending
    the whole picture gives. */
class SplitPicture
{
public:
    SplitPicture() = default;
    /** Splits a premultiplied ARGB picture (any other one is only blended). */
    explicit SplitPicture (juce::Image picture);

    bool isValid() const noexcept { return picture.isValid(); }
    const juce::Image& getImage() const noexcept { return picture; }
    /** The area copied rather than blended, in the picture's own coordinates: the largest
        rectangle of fully opaque pixels, or none when that is small. */
    juce::Rectangle<int> getOpaqueArea() const noexcept { return opaque; }

    /** Draws a picture drawn ahead on the grid (its pixel (0, 0) on the grid's corner; see
        PixelGrid): at a display scale other than 1, a component's picture at the window's own
        pixels. */
    void drawOnGrid (juce::Graphics& g, const PixelGrid& grid) const;

private:
    juce::Image picture;
    juce::Rectangle<int> opaque;
};

} // namespace tezmo::ui
