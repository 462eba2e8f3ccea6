#pragma once

#include <JuceHeader.h>

namespace tezmo
{

// The interface colours and cursor settings every custom painter reads. Colours are ARGB values;
// a role colour whose alpha byte is 0 is unset and its reader falls back to a base colour.
// The defaults are the built-in "Default Green" theme.
struct ThemePalette
{
    juce::uint32 bg = 0xff0a0a0a;
    juce::uint32 panel = 0xff121212;
    juce::uint32 panelAlt = 0xff181818;
    juce::uint32 stroke = 0xff2a2a2a;
    juce::uint32 accent = 0xff2ee66b;
    juce::uint32 accentDim = 0xff1d8a45;
    juce::uint32 accentGlow = 0x552ee66b;
    juce::uint32 text = 0xffe8f5ec;
    juce::uint32 textDim = 0xff8fa398;
    juce::uint32 danger = 0xffe6543f;
    juce::uint32 accent2 = 0xff2ee66b; // equal to accent: accent gradients off

    // Role colours (0 = unset).
    juce::uint32 textHover = 0;
    juce::uint32 buttonHover = 0;
    juce::uint32 sliderTrack = 0;
    juce::uint32 sliderThumb = 0;
    juce::uint32 scrollbarThumb = 0;
    juce::uint32 tooltipBg = 0;
    juce::uint32 tooltipText = 0;
    juce::uint32 selectionBg = 0;
    juce::uint32 linkColour = 0;
    juce::uint32 focusRing = 0;

    juce::String cursorStyle { "default" }; // "default", "hand", "crosshair", "ibeam", "none", "custom"
    juce::String cursorImage;               // absolute path, or a name in the cursor image folder
    float cursorHotspotX = 0.0f;            // fractions of the cursor's size, 0..1
    float cursorHotspotY = 0.0f;
    juce::int32 cursorSize = 32;            // longer side of a custom cursor in pixels

    ThemePalette() = default;

    // The one palette of the process. Message thread only.
    static ThemePalette& getCurrent();

    static constexpr bool isSet (juce::uint32 argb) noexcept { return argb >= 0x01000000u; }

    // The role colour when it is set, else the base colour.
    static juce::Colour roleOr (juce::uint32 role, juce::uint32 base) noexcept
    {
        return juce::Colour (isSet (role) ? role : base);
    }

    static juce::Colour colour (juce::uint32 argb) noexcept { return juce::Colour (argb); }

    // How documents store a colour: "#" and eight lower-case hex digits, alpha first
    // (0xff2ee66b -> "#ff2ee66b").
    static juce::String toColourText (juce::uint32 argb);

    bool hasAccentGradient() const noexcept { return accent2 != accent; }

    // An opaque colour's lightness as the accessibility guidelines count it: 0 for black, 1 for white.
    static double relativeLuminance (juce::Colour c) noexcept;

    // The contrast between two opaque colours as the accessibility guidelines count it: 1 for
    // equal lightness up to 21 for black on white.
    static double contrastRatio (juce::Colour a, juce::Colour b) noexcept;

    // How far apart two opaque colours look (CIE76 distance in L*a*b*): around 2 is just
    // noticeable, 20 and more tells them apart at a glance, hue differences included.
    static double colourDifference (juce::Colour a, juce::Colour b) noexcept;

    // The colour of a text on a fill is decided in one place: UI/TextOnFill.h.

    // The tint of a section badge's chip (from accentDim), laid over its panel under the badge's
    // accent letter.
    static juce::Colour badgeTint (juce::uint32 accentDim) noexcept { return juce::Colour (accentDim).withAlpha ((juce::uint8) 0x66); }

    // The fill of selected text in a text box, as it shows over the box's panelAlt body.
    juce::Colour selectionFill() const noexcept;

    bool operator== (const ThemePalette& other) const noexcept;
    bool operator!= (const ThemePalette& other) const noexcept { return ! operator== (other); }
};

} // namespace tezmo
