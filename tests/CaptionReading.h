#pragma once

// Reading a caption off painted pixels, with the contrast counted here by the accessibility
// guidelines' formula: the tests of the colour of texts on fills take nothing from the code that
// decides it.

#include <JuceHeader.h>

#include <cmath>
#include <map>
#include <vector>

namespace tezmo::test
{

inline double luminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

inline double contrast (juce::Colour a, juce::Colour b)
{
    auto la = luminance (a), lb = luminance (b);
    if (la < lb)
        std::swap (la, lb);
    return (la + 0.05) / (lb + 0.05);
}

/** The component painted as it shows, down to `height` rows (the part that is read). */
inline juce::Image renderTop (juce::Component& c, int height)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, juce::jmin (height, c.getHeight())), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

struct CaptionReading
{
    juce::Colour text, fill;   // the caption's colour, and the fill's colour it reads worst on
    double ratio = 0.0;
    bool found = false;        // false: no pixel stands out from the fill
};

/** A caption over a fill that changes only from row to row (the vertical gradients of the
    default style), in an area where the fill covers most of each row. Per row the fill is its
    most frequent colour; the caption's colour is the pixel that stands out most from its row's
    fill. The reading is the caption against the worst row of the area: a caption must read over
    all of its fill, wherever its letters fall. */
inline CaptionReading readCaption (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    std::vector<juce::Colour> fills;
    CaptionReading r;
    double most = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        std::map<juce::uint32, int> counts;
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
        auto best = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->second > best->second)
                best = it;
        fills.push_back (juce::Colour (best->first));
        for (const auto& [argb, n] : counts)
            if (const auto ratio = contrast (juce::Colour (argb), fills.back()); ratio > most)
            {
                most = ratio;
                r.text = juce::Colour (argb);
                r.found = ratio > 1.0;
            }
    }

    r.ratio = 21.0;
    for (const auto fill : fills)
        if (contrast (r.text, fill) < r.ratio)
        {
            r.ratio = contrast (r.text, fill);
            r.fill = fill;
        }
    return r;
}

} // namespace tezmo::test
