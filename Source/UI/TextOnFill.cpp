#include "UI/TextOnFill.h"

#include "UI/ThemePalette.h"

#include <cmath>

namespace tezmo::ui
{

namespace
{
    bool channelsMoveTogether (juce::Colour a, juce::Colour b) noexcept
    {
        const int dr = (int) b.getRed() - (int) a.getRed(), dg = (int) b.getGreen() - (int) a.getGreen(),
                  db = (int) b.getBlue() - (int) a.getBlue();
        return (dr >= 0 && dg >= 0 && db >= 0) || (dr <= 0 && dg <= 0 && db <= 0);
    }

    void include (Lightness& range, juce::Colour c) noexcept
    {
        const auto l = ThemePalette::relativeLuminance (c);
        range.darkest = juce::jmin (range.darkest, l);
        range.lightest = juce::jmax (range.lightest, l);
    }

    double contrastOfLuminances (double a, double b) noexcept
    {
        return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05);
    }

    struct Choice
    {
        juce::Colour colour;
        float share = 2.0f;   // how far it had to move: above 1 when it cannot read at all
    };

    // A text colour moved toward its farther end until it reads over the fill, and by how much.
    Choice movedToRead (juce::Colour text, Lightness range)
    {
        const auto end = farthestEnd (range);
        const auto share = leastShareThatHolds ([&] (float s) { return lowestContrast (text.interpolatedWith (end, s), range) >= readableContrast; });
        return { text.interpolatedWith (end, juce::jmin (share, 1.0f)), share };
    }

    // A fill moved toward the end that stands out from the text until the text reads over it.
    Choice fillMovedUnder (juce::Colour text, const Fill& fill, double aim, Fill& moved)
    {
        const auto end = farthestEnd (lightnessOf ({ text }));
        const auto share = leastShareThatHolds ([&] (float s) { return lowestContrast (text, { fill.mixedToward (end, s) }) >= aim; });
        moved = fill.mixedToward (end, juce::jmin (share, 1.0f));
        return { text, share };
    }
}

Fill Fill::mixedToward (juce::Colour target, float share) const noexcept
{
    return { from.interpolatedWith (target.withAlpha (from.getAlpha()), share),
             to.interpolatedWith (target.withAlpha (to.getAlpha()), share), start, end };
}

Lightness lightnessOf (std::initializer_list<Fill> fills) noexcept
{
    Lightness range;
    for (const auto& fill : fills)
    {
        if (fill.from == fill.to)
        {
            include (range, fill.from);
            continue;
        }

        // The framework draws a gradient from a table of up to 256 steps, each one `tween`ed
        // from the first colour as here; the part that shows uses the steps from its start to
        // its end. When every channel runs one way, so does the lightness, and the two steps at
        // the ends bound it. Else a step between them can be darker than both (red to green
        // passes a dull olive).
        const auto first = (juce::uint32) juce::jlimit (0, 255, (int) std::floor (fill.start * 256.0f));
        const auto last = (juce::uint32) juce::jlimit (0, 255, (int) std::ceil (fill.end * 256.0f));
        const auto step = [&fill] (juce::uint32 amount)
        {
            auto pixel = fill.from.getPixelARGB();
            pixel.tween (fill.to.getPixelARGB(), amount);
            pixel.unpremultiply();
            return juce::Colour (pixel.getRed(), pixel.getGreen(), pixel.getBlue());
        };
        if (fill.end >= 1.0f)
            include (range, fill.to);
        const bool oneWay = channelsMoveTogether (fill.from, fill.to);
        for (auto amount = first; amount <= last; amount = oneWay && amount < last ? last : amount + 1)
            include (range, step (amount));
    }
    return range;
}

double lowestContrast (juce::Colour text, Lightness fills) noexcept
{
    const auto l = ThemePalette::relativeLuminance (text);
    if (l >= fills.lightest)
        return contrastOfLuminances (l, fills.lightest);
    if (l <= fills.darkest)
        return contrastOfLuminances (l, fills.darkest);
    return 1.0;
}

double lowestContrast (juce::Colour text, std::initializer_list<Fill> fills) noexcept
{
    return lowestContrast (text, lightnessOf (fills));
}

juce::Colour farthestEnd (Lightness fills) noexcept
{
    return lowestContrast (juce::Colours::white, fills) >= lowestContrast (juce::Colours::black, fills)
               ? juce::Colours::white
               : juce::Colours::black;
}

juce::Colour textKeeping (double aim, juce::Colour text, std::initializer_list<Fill> fills) noexcept
{
    const auto range = lightnessOf (fills);
    return leastMixToward (text, farthestEnd (range), [&] (juce::Colour c) { return lowestContrast (c, range) >= aim; });
}

Fill fillUnder (juce::Colour text, const Fill& fill, double aim) noexcept
{
    auto moved = fill;
    fillMovedUnder (text, fill, aim, moved);
    return moved;
}

CaptionedFill captionOn (const Fill& fill, juce::Colour preferred, juce::Colour other) noexcept
{
    const auto range = lightnessOf ({ fill });
    for (const auto candidate : { preferred, other })
        if (lowestContrast (candidate, range) >= readableContrast)
            return { fill, candidate };

    // The caption's colour moves first, within its hue: the fill is what the theme shows most.
    const auto first = movedToRead (preferred, range), second = movedToRead (other, range);
    const auto& best = second.share < first.share ? second : first;
    if (best.share <= 1.0f)
        return { fill, best.colour };

    // A fill that runs from dark to light: the caption in black or white, whichever lets the
    // fill move less toward the other end.
    CaptionedFill result { fill, juce::Colours::black };
    float least = 3.0f;
    for (const auto text : { juce::Colours::black, juce::Colours::white })
    {
        auto moved = fill;
        if (const auto choice = fillMovedUnder (text, fill, readableContrast, moved); choice.share < least)
        {
            least = choice.share;
            result = { moved, text };
        }
    }
    return result;
}

CaptionedFill captionOnEither (const Fill& fill, juce::Colour first, juce::Colour second) noexcept
{
    const auto middle = fill.middle();
    return ThemePalette::contrastRatio (second, middle) > ThemePalette::contrastRatio (first, middle) ? captionOn (fill, second, first)
                                                                                                      : captionOn (fill, first, second);
}

CaptionedFill captionOnAccent (const Fill& fill, const ThemePalette& palette) noexcept
{
    return captionOnEither (fill, juce::Colour (palette.bg), juce::Colour (palette.text));
}

CaptionedFill captionOnPanel (const Fill& fill, const ThemePalette& palette, juce::uint32 role) noexcept
{
    return captionOn (fill, ThemePalette::roleOr (role, palette.text), juce::Colour (palette.bg));
}

juce::Colour dimTextOn (std::initializer_list<Fill> fills, const ThemePalette& palette, double aim) noexcept
{
    return textKeeping (aim, juce::Colour (palette.textDim), fills);
}

} // namespace tezmo::ui
