#include "LookAndFeel.h"

namespace tezmo::ui
{

//==============================================================================
// Theme cursor

CursorPicture scaleCursorPicture (const juce::Image& source, int cursorSize, float hotspotX, float hotspotY)
{
    const int w = source.getWidth();
    const int h = source.getHeight();
    const int longer = juce::jmax (w, h);
    const float factor = longer < 1 ? 1.0f : (float) juce::jmax (cursorSize, 8) / (float) longer;

    const int newW = juce::jmax (1, juce::roundToInt ((float) w * factor));
    const int newH = juce::jmax (1, juce::roundToInt ((float) h * factor));

    CursorPicture result;
    result.image = juce::Image (source.getFormat(), newW, newH, true);
    if (w > 0 && h > 0)
    {
        juce::Graphics g (result.image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (source, juce::AffineTransform::scale ((float) newW / (float) w,
                                                                      (float) newH / (float) h));
    }

    result.hotspot = { (int) ((float) newW * juce::jlimit (0.0f, 1.0f, hotspotX)),
                       (int) ((float) newH * juce::jlimit (0.0f, 1.0f, hotspotY)) };
    return result;
}

juce::File resolveCursorImageFile (const ThemePalette& palette, const juce::String& folder)
{
    const auto& name = palette.cursorImage;
    if (name.isEmpty())
        return {};

    if (juce::File::isAbsolutePath (name))
        return juce::File (name);

    if (! juce::File::isAbsolutePath (folder))
        return {};

    // Theme files made on Windows may separate folders with backslashes.
    return juce::File (folder).getChildFile (name.replaceCharacter ('\\', '/'));
}

namespace
{
    std::optional<juce::MouseCursor> standardThemeCursor (const juce::String& style)
    {
        if (style == "hand")      return juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
        if (style == "crosshair") return juce::MouseCursor (juce::MouseCursor::CrosshairCursor);
        if (style == "ibeam")     return juce::MouseCursor (juce::MouseCursor::IBeamCursor);
        if (style == "none")      return juce::MouseCursor (juce::MouseCursor::NoCursor);
        return std::nullopt;
    }

    juce::MouseCursor cursorFromPicture (const CursorPicture& picture)
    {
        return juce::MouseCursor (picture.image, picture.hotspot.x, picture.hotspot.y, 1.0f);
    }
}

std::optional<juce::MouseCursor> makeThemeCursor (const ThemePalette& palette, const juce::String& folder)
{
    if (palette.cursorStyle != "custom")
        return standardThemeCursor (palette.cursorStyle);

    const auto file = resolveCursorImageFile (palette, folder);
    if (! file.existsAsFile())
        return std::nullopt;

    const auto image = juce::ImageFileFormat::loadFrom (file);
    if (! image.isValid())
        return std::nullopt;

    return cursorFromPicture (scaleCursorPicture (image, palette.cursorSize,
                                                  palette.cursorHotspotX, palette.cursorHotspotY));
}

//==============================================================================
LookAndFeel::LookAndFeel()
{
    applyPalette();
}

void LookAndFeel::applyPalette()
{
    const auto& p = ThemePalette::getCurrent();
    const auto c = [] (juce::uint32 argb) { return juce::Colour (argb); };

    setColour (juce::ResizableWindow::backgroundColourId, c (p.bg));
    setColour (juce::TextButton::buttonColourId, c (p.panelAlt));
    setColour (juce::TextButton::textColourOffId, c (p.text));
    setColour (juce::TextButton::textColourOnId, c (p.bg));
    setColour (juce::ComboBox::backgroundColourId, c (p.panelAlt));
    setColour (juce::ComboBox::outlineColourId, c (p.accent));
    setColour (juce::ComboBox::textColourId, c (p.text));
    setColour (juce::ComboBox::arrowColourId, c (p.accent));
    setColour (juce::Slider::trackColourId, c (p.accentDim));
    setColour (juce::Slider::thumbColourId, c (p.accent));
    setColour (juce::Slider::backgroundColourId, c (p.panelAlt));
    setColour (juce::Label::textColourId, c (p.text));
    setColour (juce::TextEditor::backgroundColourId, c (p.panelAlt));
    setColour (juce::TextEditor::outlineColourId, c (p.stroke));
    setColour (juce::TextEditor::focusedOutlineColourId, ThemePalette::roleOr (p.focusRing, p.accent));
    setColour (juce::TextEditor::textColourId, c (p.text));
    setColour (juce::TextEditor::highlightColourId,
               ThemePalette::isSet (p.selectionBg) ? c (p.selectionBg) : c (p.accentDim).withAlpha ((juce::uint8) 0x80));
    setColour (juce::ScrollBar::thumbColourId, ThemePalette::roleOr (p.scrollbarThumb, p.accentDim));
    setColour (juce::PopupMenu::backgroundColourId, c (p.panel));
    setColour (juce::PopupMenu::textColourId, c (p.text));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, c (p.accentDim));
    setColour (juce::PopupMenu::highlightedTextColourId, ThemePalette::roleOr (p.textHover, p.text));
    setColour (juce::TooltipWindow::backgroundColourId, ThemePalette::roleOr (p.tooltipBg, p.panelAlt));
    setColour (juce::TooltipWindow::textColourId, ThemePalette::roleOr (p.tooltipText, p.text));
    setColour (juce::TooltipWindow::outlineColourId, c (p.stroke));
    setColour (juce::HyperlinkButton::textColourId, ThemePalette::roleOr (p.linkColour, p.accent));

    rebuildCursor();
}

void LookAndFeel::setCursorImageFolder (const juce::String& folder)
{
    cursorImageFolder = folder;
    rebuildCursor();
}

void LookAndFeel::rebuildCursor()
{
    const auto& p = ThemePalette::getCurrent();
    if (p.cursorStyle != "custom")
    {
        themeCursor = standardThemeCursor (p.cursorStyle);
        return;
    }

    const auto file = resolveCursorImageFile (p, cursorImageFolder);
    if (! file.existsAsFile())
    {
        themeCursor.reset();
        return;
    }

    auto& cache = cursorCache;
    const auto path = file.getFullPathName();
    const auto modified = file.getLastModificationTime();
    const auto size = file.getSize();

    if (path != cache.path || modified != cache.modified || size != cache.size)
    {
        cache.path = path;
        cache.modified = modified;
        cache.size = size;
        cache.decoded = juce::ImageFileFormat::loadFrom (file);
        cache.cursor.reset();
        ++cache.decodeCount;
    }

    if (! cache.decoded.isValid())
    {
        themeCursor.reset();
        return;
    }

    if (! cache.cursor.has_value() || cache.builtForSize != p.cursorSize
        || cache.builtForHotspotX != p.cursorHotspotX || cache.builtForHotspotY != p.cursorHotspotY)
    {
        cache.cursor = cursorFromPicture (scaleCursorPicture (cache.decoded, p.cursorSize,
                                                              p.cursorHotspotX, p.cursorHotspotY));
        cache.builtForSize = p.cursorSize;
        cache.builtForHotspotX = p.cursorHotspotX;
        cache.builtForHotspotY = p.cursorHotspotY;
    }

    themeCursor = cache.cursor;
}

juce::MouseCursor LookAndFeel::getMouseCursorFor (juce::Component& component)
{
    auto cursor = juce::LookAndFeel_V4::getMouseCursorFor (component);

    if (themeCursor.has_value() && cursor == juce::MouseCursor::NormalCursor)
        return *themeCursor;

    return cursor;
}

} // namespace tezmo::ui
