#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

/** Lays a picture, scaled and moved by `placement` (from its pixels to the target's: a scale and
    a move only), over the target's pixels within `area` at the opacity, as the framework's drawing
    of it at its default resampling does: the same bilinear weights, a pixel's source position
    found within 1/256 of a pixel of the framework's, rounded after each direction (so a channel
    may come out a level or two apart). The picture must cover the area. Several times quicker
    than the framework, which works out each pixel's position and four weights anew: here a
    column's position and weights are found once, each row of the picture is weighed vertically
    once per target row, and every channel of two pixels is weighed at once.
    The target must be ARGB (it comes out opaque) and the picture ARGB (premultiplied) or RGB;
    false, with nothing drawn, for another transform or format. */
bool drawScaledOver (juce::Image& target, juce::Rectangle<int> area, const juce::Image& picture,
                     const juce::AffineTransform& placement, float opacity);

} // namespace tezmo::ui
