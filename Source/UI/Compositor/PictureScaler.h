#pragma once

#include <JuceHeader.h>

#include "UI/Compositor/PixelLanes.h"

#include <vector>

namespace tezmo::ui
{

/** An opaque picture whose rows are each made of a few runs of one colour (the window's backdrop:
    bands of a gradient and a line or two), kept as those runs: drawScaledOver can lay a picture
    over it without it being painted, or read, first. */
class ColourRuns
{
public:
    /** Appends the rows of an ARGB picture, which must be as wide as the rows before it; false,
        with the runs emptied, when one of them is not opaque or has more than `mostPerRow` runs. */
    bool addRows (const juce::Image& rows, int mostPerRow);

    void clear();
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return (int) rowStarts.size() - 1; }

    /** A run: its colour (as the framework keeps an ARGB pixel) up to the column before `end`,
        from the end of the one before it. */
    struct Run
    {
        int end;
        juce::uint32 colour;
    };
    const Run* rowBegin (int y) const noexcept { return runs.data() + rowStarts[(size_t) y]; }
    const Run* rowEnd (int y) const noexcept { return runs.data() + rowStarts[(size_t) y + 1]; }

private:
    int width = 0;
    std::vector<Run> runs;
    std::vector<size_t> rowStarts { 0 };
};

/** Lays a picture, scaled and moved by `placement` (from its pixels to the target's: a scale and
    a move only), over the target's pixels within `areas` at the opacity, as the framework's drawing
    of it at its default resampling does: the same bilinear weights, a pixel's source position
    found within 1/256 of a pixel of the framework's, rounded after each direction (so a channel
    may come out a level or two apart). The picture must cover the areas; they may overlap.
    Several times quicker than the framework, which works out each pixel's position and four
    weights anew: here a column's position and weights are found once, each row of the picture
    that the areas need is scaled across once (only where the areas lie), and each
    target row weighs the two scaled rows it lies between, four pixels at a time.
    With `under`, the picture is laid over those runs instead of the target's pixels, the runs'
    pixel (0, 0) on the target's pixel `underAt`: false, with nothing drawn, when they do not
    reach under every area.
    The target must be ARGB (it comes out opaque) and the picture ARGB (premultiplied) or RGB;
    false, with nothing drawn, for another transform or format. */
bool drawScaledOver (juce::Image& target, const juce::RectangleList<int>& areas, const juce::Image& picture,
                     const juce::AffineTransform& placement, float opacity, const ColourRuns* under = nullptr,
                     juce::Point<int> underAt = {});

} // namespace tezmo::ui
