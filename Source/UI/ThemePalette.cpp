/*
 * Implements the palette's out-of-line helpers: the single process-wide current palette, the text
 * form of a colour, luminance and contrast as the accessibility guidelines count them, CIE76
 * colour distance, the selection fill, and field-by-field equality. The colour measures read only
 * red, green and blue, so alpha never changes their results.
 */
#include "ThemePalette.h"

#include <array>
#include <cmath>
#include <utility>

namespace tezmo
{

ThemePalette& ThemePalette::getCurrent()
{
    // A function-local static: built once on first use, even with concurrent first calls.
    static ThemePalette current;
    return current;
}

juce::String ThemePalette::toColourText (juce::uint32 argb)
{
    // The uint32 widens to int64 without turning negative, and padding keeps a low alpha at eight
    // digits; for example, 0x0a000000 gives "#0a000000".
    return "#" + juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8);
}

double ThemePalette::relativeLuminance (juce::Colour c) noexcept
{
    // Texts over a picture weigh their backing at every paint: the 256 linear values once.
    static const auto linear = []
    {
        std::array<double, 256> values {};
        for (size_t v = 0; v < values.size(); ++v)
        {
            const double s = (double) v / 255.0;
            // Entry 255 is 1.0, so white's luminance is 0.2126 + 0.7152 + 0.0722 = 1.
            values[v] = s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return 0.2126 * linear[c.getRed()] + 0.7152 * linear[c.getGreen()] + 0.0722 * linear[c.getBlue()];
}

double ThemePalette::contrastRatio (juce::Colour a, juce::Colour b) noexcept
{
    auto la = relativeLuminance (a), lb = relativeLuminance (b);
    // Ordering the two values makes the ratio the same whichever colour comes first; for example,
    // white on black gives 1.05 / 0.05 = 21.
    if (la < lb)
        std::swap (la, lb);
    return (la + 0.05) / (lb + 0.05);
}

double ThemePalette::colourDifference (juce::Colour a, juce::Colour b) noexcept
{
    struct Lab { double l, a, b; };
    const auto lab = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            // This uses the sRGB threshold 0.04045, not the luminance table's 0.03928, and it is
            // computed on each call.
            return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        const double r = linear (c.getRed()), g = linear (c.getGreen()), bl = linear (c.getBlue());
        // sRGB to XYZ, relative to the D65 white.
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        // Below the cut-off the cube root is replaced by a straight line that meets it, avoiding
        // its steep slope near 0.
        const auto f = [] (double t) { return t > 0.008856 ? std::cbrt (t) : 7.787 * t + 16.0 / 116.0; };
        return Lab { 116.0 * f (y) - 16.0, 500.0 * (f (x) - f (y)), 200.0 * (f (y) - f (z)) };
    };
    const auto p = lab (a), q = lab (b);
    // Plain Euclidean distance in L*a*b*; black against white comes to about 100, all of it
    // lightness.
    return std::sqrt ((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

juce::Colour ThemePalette::selectionFill() const noexcept
{
    // A set selectionBg is used with its own alpha; otherwise accentDim at half alpha (0x80).
    const auto highlight = isSet (selectionBg) ? juce::Colour (selectionBg) : juce::Colour (accentDim).withAlpha ((juce::uint8) 0x80);
    return juce::Colour (panelAlt).overlaidWith (highlight);
}

bool ThemePalette::operator== (const ThemePalette& other) const noexcept
{
    // Every field is compared, cursor settings included, so a new field needs adding here or two
    // palettes that differ in it count as equal.
    return bg == other.bg && panel == other.panel && panelAlt == other.panelAlt && stroke == other.stroke
        && accent == other.accent && accentDim == other.accentDim && accentGlow == other.accentGlow
        && text == other.text && textDim == other.textDim && danger == other.danger && accent2 == other.accent2
        && textHover == other.textHover && buttonHover == other.buttonHover && sliderTrack == other.sliderTrack
        && sliderThumb == other.sliderThumb && scrollbarThumb == other.scrollbarThumb
        && tooltipBg == other.tooltipBg && tooltipText == other.tooltipText && selectionBg == other.selectionBg
        && linkColour == other.linkColour && focusRing == other.focusRing
        && cursorStyle == other.cursorStyle && cursorImage == other.cursorImage
        && cursorHotspotX == other.cursorHotspotX && cursorHotspotY == other.cursorHotspotY
        && cursorSize == other.cursorSize;
}

} // namespace tezmo
