#include "ThemePalette.h"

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
    return "#" + juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8);
}

bool ThemePalette::operator== (const ThemePalette& other) const noexcept
{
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
