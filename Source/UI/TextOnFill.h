#pragma once

#include <JuceHeader.h>
#include <initializer_list>

namespace tezmo
{
struct ThemePalette;
}

namespace tezmo::ui
{

// The one place that decides the colour of a text on a fill. Whatever paints a fill with text on
// it (a button, a card, a chip, a menu's highlight, a plate over a picture, the accent while it
// cycles) hands over the colours it fills with and paints what comes back: the text's colour and,
// when no text colour can read on the fill as it was, the fill itself. A text is judged against
// every colour of its fill: while colours cycle, a gradient's two ends can each leave a caption
// readable while a colour between them does not (the middle of a red-to-green gradient is darker
// than either end).

/** What a text lies on, in the colours it shows in (opaque): one colour, or a gradient between two
    colours, every step of which the renderer may draw under the text; of a gradient that reaches
    beyond the painted shape (an angled one), only the part from `start` to `end` of the way shows. */
struct Fill
{
    juce::Colour from, to;
    float start = 0.0f, end = 1.0f;

    Fill (juce::Colour plain) noexcept : from (plain), to (plain) {}
    Fill (juce::Colour first, juce::Colour last, float shownFrom = 0.0f, float shownTo = 1.0f) noexcept
        : from (first), to (last), start (juce::jlimit (0.0f, 1.0f, shownFrom)), end (juce::jlimit (start, 1.0f, shownTo)) {}

    /** Both colours mixed toward `target` (white or black, which keeps their hue) by `share`, 0 to 1. */
    Fill mixedToward (juce::Colour target, float share) const noexcept;

    /** The colour halfway along the part that shows. */
    juce::Colour middle() const noexcept { return from.interpolatedWith (to, 0.5f * (start + end)); }

    bool operator== (const Fill& other) const noexcept
    {
        return from == other.from && to == other.to && start == other.start && end == other.end;
    }
    bool operator!= (const Fill& other) const noexcept { return ! operator== (other); }
};

/** The darkest and the lightest relative luminance anywhere on one or more fills. */
struct Lightness
{
    double darkest = 1.0, lightest = 0.0;
};

/** Over every colour the renderer draws for the fills: a gradient's steps are those of the
    framework's gradient tables, 256 between its two colours. */
Lightness lightnessOf (std::initializer_list<Fill> fills) noexcept;

/** The lowest contrast, as the accessibility guidelines count it, between the text's colour and
    any colour of the fills: 1 when some colour lies as light as the text itself. */
double lowestContrast (juce::Colour text, Lightness fills) noexcept;
double lowestContrast (juce::Colour text, std::initializer_list<Fill> fills) noexcept;

/** The accessibility guidelines' figure for small text: every caption on a fill keeps it. */
constexpr double readableContrast = 4.5;

/** Of white and black, the one that stands out more from all of the fills: where a colour that
    must stand out from them is moved. */
juce::Colour farthestEnd (Lightness fills) noexcept;

/** The least share, from 0 to 1, for which `holds` is true, found in `halvings` halvings (ten
    are finer than a step of a channel); above 1 when not even a share of 1 is enough. `holds`
    must stay true once it is true along the way. */
template <typename Holds>
float leastShareThatHolds (Holds&& holds, int halvings = 10)
{
    if (holds (0.0f))
        return 0.0f;
    if (! holds (1.0f))
        return 2.0f;
    float low = 0.0f, high = 1.0f;
    for (int step = 0; step < halvings; ++step)
    {
        const float middle = 0.5f * (low + high);
        (holds (middle) ? high : low) = middle;
    }
    return high;
}

/** The colour mixed toward `end` (white or black, which keeps its hue, and its own alpha) by the
    least share for which `holds` is true; all the way when no share is enough. `holds` must stay
    true once it is true along the way. */
template <typename Holds>
juce::Colour leastMixToward (juce::Colour colour, juce::Colour end, Holds&& holds)
{
    const auto to = end.withAlpha (colour.getAlpha());
    const auto share = leastShareThatHolds ([&] (float s) { return holds (colour.interpolatedWith (to, s)); });
    return colour.interpolatedWith (to, juce::jmin (share, 1.0f));
}

/** A text's colour moved toward white or black, keeping its hue, by the least share for which it
    keeps `aim` over every colour of the fills (texts drawn in a colour that cycles). */
juce::Colour textKeeping (double aim, juce::Colour text, std::initializer_list<Fill> fills) noexcept;

/** A fill under a text that keeps its colour (a menu's highlighted item in the theme's text): the
    fill moved within its hue toward the end that stands out from the text, by the least share for
    which the text keeps `aim` over all of it. */
Fill fillUnder (juce::Colour text, const Fill& fill, double aim = readableContrast) noexcept;

/** What a painter draws: the fill (moved, if it had to be) and its caption's colour. */
struct CaptionedFill
{
    Fill fill;
    juce::Colour caption;
};

/** A caption on a fill. `preferred` where it reads at readableContrast over all of the fill, else
    `other` where that does. Where neither does, the one that needs less moves toward white or
    black within its hue; where not even white or black reads (a fill from dark to light), the
    fill moves within its hue toward the end that lets one of them read. */
CaptionedFill captionOn (const Fill& fill, juce::Colour preferred, juce::Colour other) noexcept;

/** As captionOn, with the one of the two that reads better on the fill's middle preferred (the
    first on a tie). */
CaptionedFill captionOnEither (const Fill& fill, juce::Colour first, juce::Colour second) noexcept;

/** A caption on a fill of the accent or danger colours: the theme pairs those with its background
    colour, or with its text colour where that reads better on the fill's middle (a light theme's
    text on a light fill). */
CaptionedFill captionOnAccent (const Fill& fill, const ThemePalette& palette) noexcept;

/** A caption in the theme's text colour (or `role` where that is set, as the hover colour) on a
    fill of its panels; its background colour where the text does not read. */
CaptionedFill captionOnPanel (const Fill& fill, const ThemePalette& palette, juce::uint32 role = 0) noexcept;

/** What a text in a thin (plain) font aims at: its strokes cover pixels only in part, so what is
    painted of it lies a little toward its fill; the more so the smaller the font. */
constexpr double plainTextContrast = 5.0, smallPlainTextContrast = 6.0;

/** A text in the theme's dim colour (an empty slot's name, a caption) on fills of its panels: the
    dim colour where it reads at `aim` over all of them, else moved within its hue toward white or
    black, as little as it needs: it stays set apart from the theme's text. */
juce::Colour dimTextOn (std::initializer_list<Fill> fills, const ThemePalette& palette, double aim = readableContrast) noexcept;

} // namespace tezmo::ui
