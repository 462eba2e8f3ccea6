/*
 * Gives the application's controls their look from the current ThemePalette and UiStyle.
 * applyPalette maps palette colours onto the framework's colour ids, and the draw overrides paint
 * buttons, toggles, combo boxes, labels, sliders, file rows and alert boxes. Text colours are
 * chosen against the very fills the painters lay down, so some helpers (comboBodyFill,
 * textOverThePage, ButtonFill) restate a painter's colours and must change along with it. A custom
 * cursor is decoded from a picture file into a cache keyed on the file's path, modification time
 * and size. It is rebuilt only when that file, or the palette's cursor size or hotspot, changes.
 */
#include "LookAndFeel.h"

#include "UI/CaptionFonts.h"
#include "UI/Compositor/DirectPixels.h"
#include "UI/Compositor/KeptImages.h"
#include "UI/Compositor/WindowBackdrop.h"
#include "UI/NameFitting.h"
#include "UI/Pictures/PictureReader.h"
#include "UI/TextOnFill.h"
#include "UI/TextOverPicture.h"

#include <array>
#include <cmath>

namespace tezmo::ui
{

juce::Colour textOverThePage (juce::Colour text, const ThemePalette& p)
{
    const auto c = [] (juce::uint32 argb) { return juce::Colour (argb); };
    // The text colour as textKeeping settles it for readableContrast on each ground a page shows:
    // a panel's shaded fill as drawStyledPanel lays it without glass, the flat panelAlt, and the
    // window backdrop's gradient.
    return textKeeping (readableContrast, text,
                        { Fill (c (p.panel).brighter (0.02f), c (p.panel).darker (0.15f)), c (p.panelAlt),
                          Fill (WindowBackdrop::topColour (c (p.bg)), WindowBackdrop::bottomColour (c (p.bg))) });
}

namespace
{
    // A combo box's body as drawComboBox fills it, flat or shaded: what its texts lie on.
    Fill comboBodyFill (const ThemePalette& p)
    {
        // These are the same colours as drawComboBox's gradient; change both together, or the text
        // colours chosen from this fill no longer match the body.
        return Fill (juce::Colour (p.panelAlt).brighter (0.05f), juce::Colour (p.panelAlt).darker (0.1f));
    }
}

//==============================================================================
LookAndFeel::LookAndFeel()
{
    // The colours are set from the palette current at call time, so a later palette change needs
    // another applyPalette call.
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
    // A combo box's text on every colour of its body (drawComboBox), flat or shaded.
    setColour (juce::ComboBox::textColourId, captionOnPanel (comboBodyFill (p), p).caption);
    setColour (juce::ComboBox::arrowColourId, c (p.accent));
    setColour (juce::Slider::trackColourId, c (p.accentDim));
    setColour (juce::Slider::thumbColourId, c (p.accent));
    setColour (juce::Slider::backgroundColourId, c (p.panelAlt));
    setColour (juce::Label::textColourId, c (p.text));
    // Not among the framework's dark defaults' readable choices on a light theme: a slider's
    // value box is drawn over the page like any label, on a section's panel or the backdrop.
    setColour (juce::Slider::textBoxTextColourId, textOverThePage (c (p.text), p));
    setColour (juce::Slider::textBoxBackgroundColourId, c (p.panelAlt));
    setColour (juce::Slider::textBoxOutlineColourId, c (p.stroke));
    // The palette's selection colour if it is set, otherwise accentDim at half alpha.
    setColour (juce::Slider::textBoxHighlightColourId,
               ThemePalette::isSet (p.selectionBg) ? c (p.selectionBg) : c (p.accentDim).withAlpha ((juce::uint8) 0x80));
    // A colour picker stands on the page too, its value boxes and their names drawn over it.
    setColour (juce::ColourSelector::backgroundColourId, c (p.bg));
    setColour (juce::ColourSelector::labelTextColourId, textOverThePage (c (p.text), p));
    setColour (juce::TextEditor::backgroundColourId, c (p.panelAlt));
    setColour (juce::TextEditor::outlineColourId, c (p.stroke));
    setColour (juce::TextEditor::focusedOutlineColourId, ThemePalette::roleOr (p.focusRing, p.accent));
    setColour (juce::TextEditor::textColourId, c (p.text));
    // Selected text in the palette's colours too: the framework's own choice is white, which a
    // light theme's pale selection swallows. The selection is laid over the box's panelAlt body.
    const auto selection = captionOnEither (p.selectionFill(), c (p.text), c (p.bg));
    // This is the same choice as the slider text box's highlight. If captionOnEither left the
    // selection fill as it was, the editor keeps this palette highlight; if it moved the fill so
    // the text would read, the moved colour is used instead.
    const auto highlight = ThemePalette::isSet (p.selectionBg) ? c (p.selectionBg) : c (p.accentDim).withAlpha ((juce::uint8) 0x80);
    setColour (juce::TextEditor::highlightColourId, selection.fill.from == p.selectionFill() ? highlight : selection.fill.from);
    setColour (juce::TextEditor::highlightedTextColourId, selection.caption);
    setColour (juce::ScrollBar::thumbColourId, ThemePalette::roleOr (p.scrollbarThumb, p.accentDim));
    setColour (juce::PopupMenu::backgroundColourId, c (p.panel));
    setColour (juce::PopupMenu::textColourId, c (p.text));
    // A highlighted item keeps the theme's text; its accentDim fill darkens (or, under a light
    // theme's dark text, lightens) as far as the text needs, as it does while colours cycle.
    const auto menuText = ThemePalette::roleOr (p.textHover, p.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, fillUnder (menuText, c (p.accentDim)).from);
    setColour (juce::PopupMenu::highlightedTextColourId, menuText);
    const auto tooltipBg = ThemePalette::roleOr (p.tooltipBg, p.panelAlt);
    setColour (juce::TooltipWindow::backgroundColourId, tooltipBg);
    // The tooltip's text is settled on its own background, with the palette's tooltipText offered
    // to captionOnPanel.
    setColour (juce::TooltipWindow::textColourId, captionOnPanel (tooltipBg, p, p.tooltipText).caption);
    setColour (juce::TooltipWindow::outlineColourId, c (p.stroke));
    setColour (juce::HyperlinkButton::textColourId, ThemePalette::roleOr (p.linkColour, p.accent));

    // Dialogs and the file chooser: the framework's defaults are a dark box with a light path box
    // in black, whatever the theme.
    setColour (juce::AlertWindow::backgroundColourId, c (p.panel));
    setColour (juce::AlertWindow::textColourId, c (p.text));
    setColour (juce::AlertWindow::outlineColourId, c (p.stroke));
    setColour (juce::FileChooserDialogBox::titleTextColourId, c (p.text));
    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, c (p.panelAlt));
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, c (p.text));
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, c (p.accent));
    setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, c (p.panelAlt));
    setColour (juce::FileBrowserComponent::filenameBoxTextColourId, c (p.text));
    setColour (juce::ListBox::backgroundColourId, c (p.panelAlt));
    setColour (juce::ListBox::outlineColourId, c (p.stroke));
    setColour (juce::ListBox::textColourId, c (p.text));
    // The file list's selection uses the same settled fill and caption as a text editor's
    // selection, so the two always read alike.
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, selection.fill.from);
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, c (p.text));
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, selection.caption);

    // The cursor depends on the palette too, so every palette change rebuilds it.
    rebuildCursor();
}

void LookAndFeel::setCursorImageFolder (const juce::String& folder)
{
    // Changing the folder rebuilds at once, so a custom cursor found through the new folder shows
    // without waiting for a palette change.
    cursorImageFolder = folder;
    rebuildCursor();
}

void LookAndFeel::rebuildCursor()
{
    const auto& p = ThemePalette::getCurrent();
    // Any style other than "custom" takes a standard cursor and needs no file.
    if (p.cursorStyle != "custom")
    {
        themeCursor = standardThemeCursor (p.cursorStyle);
        return;
    }

    const auto file = resolveCursorImageFile (p, cursorImageFolder);
    // Without a file, or with one that gives no valid picture, no theme cursor is kept and
    // getMouseCursorFor falls back to the framework's cursor.
    if (! file.existsAsFile())
    {
        themeCursor.reset();
        return;
    }

    auto& cache = cursorCache;
    // getCursorPicture must run before the check below: a changed file makes it drop the built
    // cursor, which forces a rebuild here.
    if (! getCursorPicture (file).isValid())
    {
        themeCursor.reset();
        return;
    }

    // Scaling and building are redone only for a new picture or a changed size or hotspot;
    // otherwise the cached cursor is reused.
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

juce::Image LookAndFeel::getCursorPicture (const juce::File& file)
{
    auto& cache = cursorCache;
    const auto path = file.getFullPathName();
    const auto modified = file.getLastModificationTime();
    const auto size = file.getSize();

    // Any change of path, modification time or size counts as a new file, so it is decoded again
    // and decodeCount goes up. An invalid result is cached as well, and is returned without
    // rereading until one of the three changes.
    if (path != cache.path || modified != cache.modified || size != cache.size)
    {
        cache.path = path;
        cache.modified = modified;
        cache.size = size;
        cache.decoded = readPictureFile (file, pictureLimits::cursor);
        cache.cursor.reset();
        ++cache.decodeCount;
    }
    return cache.decoded;
}

juce::MouseCursor LookAndFeel::getMouseCursorFor (juce::Component& component)
{
    auto cursor = juce::LookAndFeel_V4::getMouseCursorFor (component);

    // Only the normal arrow is replaced; any other cursor a component asks for is kept.
    if (themeCursor.has_value() && cursor == juce::MouseCursor::NormalCursor)
        return *themeCursor;

    return cursor;
}

//==============================================================================
// Painters

namespace
{
    // Gradients need two distinct points; an empty area has nothing to paint anyway.
    bool hasArea (juce::Rectangle<float> r) noexcept
    {
        return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
    }

    // The area shrunk by d on every side, its size never negative.
    juce::Rectangle<float> inset (juce::Rectangle<float> r, float d) noexcept
    {
        return { r.getX() + d, r.getY() + d, juce::jmax (0.0f, r.getWidth() - 2.0f * d),
                 juce::jmax (0.0f, r.getHeight() - 2.0f * d) };
    }

    juce::Colour argb (juce::uint32 value) noexcept { return juce::Colour (value); }

    bool boolProperty (const juce::Component& c, const char* name)
    {
        // A property that is absent gives a void value, which reads as false.
        return (bool) c.getProperties()[name];
    }
}

juce::ColourGradient makeAngledGradient (juce::Rectangle<float> area, float angleDegrees,
                                        juce::Colour colour1, juce::Colour colour2)
{
    // The end points lie half the diagonal either side of the centre along the angle, so every
    // corner falls between them at any angle. Angle 0 runs left to right, and with y growing
    // downward, 90 runs top to bottom. The constant turns degrees into radians.
    const auto centre = area.getCentre();
    const float halfDiagonal = std::sqrt (area.getWidth() * area.getWidth() + area.getHeight() * area.getHeight()) * 0.5f;
    const float radians = angleDegrees * 0.017453292f;
    const juce::Point<float> along (halfDiagonal * std::cos (radians), halfDiagonal * std::sin (radians));
    return juce::ColourGradient (colour1, centre - along, colour2, centre + along, false);
}

std::pair<float, float> angledGradientShownPart (juce::Rectangle<float> area, float angleDegrees)
{
    // The gradient runs along the angle over the area's diagonal, centred on it: the area's own
    // extent along that line is the part of it that shows.
    const float diagonal = std::sqrt (area.getWidth() * area.getWidth() + area.getHeight() * area.getHeight());
    // A zero or NaN diagonal, as for an empty area, shows only the middle of the gradient.
    if (! (diagonal > 0.0f))
        return { 0.5f, 0.5f };
    const float radians = angleDegrees * 0.017453292f;
    // extent is the area's length along the angle, and it never exceeds the diagonal, so the clamp
    // only guards against rounding. Example: a 30×40 area at 0 degrees has diagonal 50 and extent
    // 30, giving 0.2 to 0.8; that matches makeAngledGradient spreading 50 units across a 30-unit
    // width.
    const float extent = area.getWidth() * std::abs (std::cos (radians)) + area.getHeight() * std::abs (std::sin (radians));
    const float half = juce::jlimit (0.0f, 0.5f, 0.5f * extent / diagonal);
    return { 0.5f - half, 0.5f + half };
}

int grainDotCount (float width, float height, float grainAmount)
{
    if (grainAmount <= 0.0f)
        return 0;
    // At amount 1 this gives one dot for about every 67 square units, so a 200×100 area gets 300
    // dots. The cap is tested on the float before converting, so a huge area gives 4000 rather
    // than an out-of-range int. A negative size gives 0.
    const float count = height * width * 0.015f * grainAmount;
    return count >= 4000.0f ? 4000 : juce::jmax (0, (int) count);
}

void drawStyledPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const ThemePalette& p,
                      const UiStyle& s, float r)
{
    if (! hasArea (bounds))
        return;

    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    // The shadow sits lower by 1 + 2.5 × strength and is one unit wider on each side, with alpha
    // 0.18 × strength up to 0.6. At strength 2 it drops 6 units, at alpha 0.36.
    if (s.shadowStrength > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 0.6f, 0.18f * s.shadowStrength)));
        g.fillRoundedRectangle ({ x - 1.0f, y + 1.0f + 2.5f * s.shadowStrength, w + 2.0f, h + 2.0f }, r);
    }

    // The area the ring and the effects cover: with glass, the part below the sheen band.
    auto inner = bounds;

    if (s.glassPanels)
    {
        const float glow = s.glowStrength;
        if (glow > 0.0f)
        {
            // The glow spreads 3 × glowStrength units past the panel, with a corner radius 3 units
            // larger.
            g.setColour (argb (p.accentGlow).withAlpha (juce::jlimit (0.0f, 0.35f, 0.12f * glow)));
            g.fillRoundedRectangle (bounds.expanded (3.0f * glow), r + 3.0f);
        }

        // Opacity is clamped to at least 0.05, so a glass panel never vanishes entirely.
        g.setColour (argb (p.panel).withAlpha (juce::jlimit (0.05f, 1.0f, s.glassOpacity)));
        g.fillRoundedRectangle (bounds, r);

        // The sheen band is 40% of the height, up to 40 units: a panel 50 tall gets 20, one 200
        // tall gets 40.
        const float band = juce::jmin (h, 40.0f, 0.4f * h);
        inner = { x, y + band, w, h - band };
        if (band > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 26), x, y,
                                                     juce::Colours::white.withAlpha ((juce::uint8) 0), x, y + band, false));
            g.fillRoundedRectangle ({ x, y, w, band }, r);
        }

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
        g.drawRoundedRectangle (inset (bounds, 0.5f), r, s.borderWidth);
    }
    else
    {
        // These gradient colours are repeated in textOverThePage; change both together.
        if (s.gradientFills)
            g.setGradientFill (juce::ColourGradient (argb (p.panel).brighter (0.02f), x, y,
                                                     argb (p.panel).darker (0.15f), x, y + h, false));
        else
            g.setColour (argb (p.panel));
        g.fillRoundedRectangle (bounds, r);

        g.setColour (argb (p.stroke));
        g.drawRoundedRectangle (inset (bounds, 0.5f), r, s.borderWidth);
    }

    if (s.outerRing)
    {
        // The ring is drawn 1.5 units outside inner, so with glass its top edge lies at the bottom
        // of the sheen band rather than at the panel's top.
        g.setColour (argb (p.accent).withAlpha (juce::jlimit (0.0f, 0.55f, 0.15f * s.glowStrength + 0.2f)));
        g.drawRoundedRectangle ({ inner.getX() - 1.5f, inner.getY() - 1.5f, juce::jmax (0.0f, inner.getWidth() + 3.0f),
                                  juce::jmax (0.0f, inner.getHeight() + 3.0f) }, r + 1.5f, 1.5f);
    }

    if (! (s.scanlines || s.grainAmount > 0.0f || s.vignette > 0.0f) || ! hasArea (inner))
        return;

    const float ix = inner.getX(), iy = inner.getY(), iw = inner.getWidth(), ih = inner.getHeight();
    // The saved state undoes the rounded clip when the function returns.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addRoundedRectangle (inner, r);
    g.reduceClipRegion (clip);

    if (s.scanlines)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 26));
        // One line every 3 units, from the top of inner.
        for (float line = iy; line < iy + ih; line += 3.0f)
            g.drawLine (ix, line, ix + iw, line, 1.0f);
    }

    if (s.grainAmount > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));
        // Seeded from the panel's place and width, so repaints draw the same dots.
        juce::Random random ((juce::int64) (iy * 977.0f + ix * 733.0f + iw * 131.0f));
        for (int i = grainDotCount (iw, ih, s.grainAmount); --i >= 0;)
        {
            // fy is drawn before fx; the order of the two draws fixes where each dot falls.
            const float fy = random.nextFloat();
            const float fx = random.nextFloat();
            g.fillRect (juce::Rectangle<float> (ix + fx * iw, iy + fy * ih, 1.0f, 1.0f));
        }
    }

    if (s.vignette > 0.0f)
    {
        const auto centre = inner.getCentre();
        // Radial, from transparent at the centre to the darkest alpha (0.6 × vignette, at most
        // 0.85) at inner's top-left corner, which sets the radius. All four corners are equally
        // far from the centre, so they darken alike.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, centre.x, centre.y,
                                                 juce::Colours::black.withAlpha (juce::jlimit (0.0f, 0.85f, 0.6f * s.vignette)),
                                                 ix, iy, true));
        g.fillRoundedRectangle (inner, r);
    }
}

namespace
{
    // A button's fill as drawButtonBackground lays it: the colours at its top and bottom, or, for
    // the accent's two-colour gradient, at its start and far end.
    struct ButtonFill
    {
        // danger, accentKind and fromHover exclude one another and are decided in that order by
        // buttonFill. twoColour marks an accent button whose bottom is the palette's second
        // accent.
        bool danger = false, accentKind = false, fromHover = false, twoColour = false;
        juce::Colour top, bottom;
        // The button's bounds inset by half a unit, as the background is drawn.
        juce::Rectangle<float> area;

        // Every colour it shows (of the accent's angled gradient, the part across the button),
        // and the caption's colour on them.
        Fill shown() const
        {
            if (twoColour)
            {
                // A little wider: the renderer's table for a small button has coarser steps.
                const auto [start, end] = angledGradientShownPart (area, UiStyle::current.gradientAngle);
                // Widened by 1/64 at each end: a 30×40 button at 0 degrees goes from 0.2–0.8 to
                // about 0.184–0.816.
                return Fill (top, bottom, start - 1.0f / 64.0f, end + 1.0f / 64.0f);
            }
            return UiStyle::current.gradientFills ? Fill (top, bottom) : Fill (top);
        }
        CaptionedFill captioned (bool highlighted) const
        {
            const auto& p = ThemePalette::getCurrent();
            // Danger and accent buttons are captioned against the accent; other buttons against
            // the panel, with the palette's textHover offered only while hovered and 0 otherwise.
            if (danger || accentKind)
                return captionOnAccent (shown(), p);
            return captionOnPanel (shown(), p, highlighted ? p.textHover : 0u);
        }
    };

    ButtonFill buttonFill (const juce::Button& button, bool highlighted, bool down)
    {
        const auto& p = ThemePalette::getCurrent();

        ButtonFill f;
        f.area = inset (button.getLocalBounds().toFloat(), 0.5f);
        // danger wins: a danger button is never accent-kind or hover-filled, even when it is
        // primary or toggled on.
        f.danger = boolProperty (button, "danger");
        f.accentKind = ! f.danger && (boolProperty (button, "primary") || button.getToggleState());
        // Only plain buttons use the palette's hover colour, and only when it is set.
        f.fromHover = ! f.danger && ! f.accentKind && highlighted && ThemePalette::isSet (p.buttonHover);

        if (f.danger)          { f.top = argb (p.danger).brighter (0.15f);      f.bottom = argb (p.danger).darker (0.35f); }
        else if (f.accentKind) { f.top = argb (p.accent).brighter (0.25f);      f.bottom = argb (p.accent).darker (0.25f); }
        else if (f.fromHover)  { f.top = argb (p.buttonHover).brighter (0.05f); f.bottom = argb (p.buttonHover).darker (0.08f); }
        else                   { f.top = argb (p.panelAlt).brighter (0.06f);    f.bottom = argb (p.panelAlt).darker (0.12f); }

        // Pressing darkens both ends by 0.2. Hovering brightens them, except for a hover fill,
        // which already is the hover colour.
        if (down)
        {
            f.top = f.top.darker (0.2f);
            f.bottom = f.bottom.darker (0.2f);
        }
        else if (highlighted && ! f.fromHover)
        {
            f.top = f.top.brighter (0.08f);
            f.bottom = f.bottom.brighter (0.04f);
        }

        // A two-colour accent keeps its adjusted top and takes accent2 as the bottom, darkened
        // when down and brightened when hovered like the rest.
        f.twoColour = f.accentKind && p.hasAccentGradient();
        if (f.twoColour)
        {
            const auto partner = argb (p.accent2);
            f.bottom = down ? partner.darker (0.2f) : (highlighted ? partner.brighter (0.08f) : partner);
        }
        return f;
    }
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto& p = ThemePalette::getCurrent();
    const auto& s = UiStyle::current;

    const auto area = inset (button.getLocalBounds().toFloat(), 0.5f);
    if (! hasArea (area))
        return;

    // Pill shapes round fully at half the height; otherwise the style's radius is used, up to half
    // the height.
    const float radius = s.pillShapes ? area.getHeight() * 0.5f : juce::jmin (s.cornerRadius, area.getHeight() * 0.5f);

    // The colour argument is unused; the fill comes from the button's properties and the palette.
    const auto fill = buttonFill (button, highlighted, down);
    // As the caption's colour is chosen for it: moved where no caption would read on it.
    const auto shown = fill.captioned (highlighted).fill;
    if (fill.twoColour)
        g.setGradientFill (makeAngledGradient (area, s.gradientAngle, shown.from, shown.to));
    else if (s.gradientFills)
        g.setGradientFill (juce::ColourGradient (shown.from, 0.5f, 0.5f, shown.to, 0.5f, area.getHeight() + 0.5f, false));
    else
        g.setColour (shown.from);
    g.fillRoundedRectangle (area, radius);

    // The outline is the danger or accent colour at half alpha for those kinds, and the stroke
    // colour for others.
    if (fill.danger)          g.setColour (argb (p.danger).withAlpha ((juce::uint8) 0x80));
    else if (fill.accentKind) g.setColour (argb (p.accent).withAlpha ((juce::uint8) 0x80));
    else                      g.setColour (argb (p.stroke));
    g.drawRoundedRectangle (area, radius, s.borderWidth);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto& s = UiStyle::current;

    // The same buttonFill and captioned call as the background, so for the same highlighted and
    // down state the caption matches the fill actually drawn.
    g.setColour (buttonFill (button, highlighted, down).captioned (highlighted).caption);
    g.setFont (juce::Font (14.0f * s.fontScale, juce::Font::bold));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto& p = ThemePalette::getCurrent();
    const auto& s = UiStyle::current;

    // The track is 38 units wide and at most 20 tall, centred vertically at the left. The knob is
    // 4 units smaller and sits 2 units in from the end it is on. A height of 24 gives a track from
    // y 2 to 22 and a 16-unit knob at x 2 when off or x 20 when on.
    const float height = (float) button.getHeight();
    const float t = juce::jmin (20.0f, height);
    const float y0 = (height - t) * 0.5f;
    const juce::Rectangle<float> track (0.0f, y0, 38.0f, t);
    const bool on = button.getToggleState();

    // A zero-height button draws no switch, only its caption.
    if (t > 0.0f)
    {
        const auto first = on ? argb (p.accent).brighter (0.2f) : argb (p.panelAlt).brighter (0.05f);
        const auto second = on ? argb (p.accent).darker (0.2f) : argb (p.panelAlt).darker (0.1f);
        if (s.gradientFills)
            g.setGradientFill (juce::ColourGradient (first, 0.0f, y0, second, 0.0f, y0 + t, false));
        else
            g.setColour (first);
        g.fillRoundedRectangle (track, t * 0.5f);

        // Only the off track gets an outline.
        if (! on)
        {
            g.setColour (argb (p.stroke));
            g.drawRoundedRectangle (track, t * 0.5f, s.borderWidth);
        }

        const float knob = t - 4.0f;
        if (knob > 0.0f)
        {
            g.setColour (highlighted ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 235));
            g.fillEllipse (on ? 38.0f - knob - 2.0f : 2.0f, y0 + 2.0f, knob, knob);
        }
    }

    g.setFont (toggleCaptionFont());
    // The caption starts at toggleCaptionLeft and stays on one line, in textHover while hovered if
    // the palette sets it.
    drawFittedTextOverPicture (g, button, button.getButtonText(),
                               juce::Rectangle<int> (toggleCaptionLeft, 0, juce::jmax (0, button.getWidth() - toggleCaptionLeft),
                                                     button.getHeight()),
                               juce::Justification::centredLeft, 1, 0.0f,
                               highlighted && ThemePalette::isSet (p.textHover) ? argb (p.textHover) : argb (p.text));
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto& p = ThemePalette::getCurrent();
    const auto& s = UiStyle::current;

    // Inset half a unit, with a size that is never negative.
    const juce::Rectangle<float> area (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));
    if (hasArea (area))
    {
        const float radius = juce::jmin (s.cornerRadius, area.getHeight() * 0.5f);

        if (s.gradientFills)
            g.setGradientFill (juce::ColourGradient (argb (p.panelAlt).brighter (0.05f), 0.5f, 0.5f,
                                                     argb (p.panelAlt).darker (0.1f), 0.5f, area.getHeight() + 0.5f, false));
        else
            g.setColour (argb (p.panelAlt));
        g.fillRoundedRectangle (area, radius);

        // The outline is full accent while the box or any child of it has focus, and dimmed
        // otherwise; its width is never under 0.6.
        g.setColour (box.hasKeyboardFocus (true) ? argb (p.accent) : argb (p.accent).withAlpha ((juce::uint8) 0x8c));
        g.drawRoundedRectangle (area, radius, juce::jmax (s.borderWidth * 1.2f, 0.6f));
    }

    const float midY = (float) height * 0.5f;
    juce::Path arrow;
    // The arrow is drawn even when the body is not: a 10×7 triangle whose right corner sits 13
    // units from the right edge, around the middle height. A 100×24 box puts it from x 77 to 87
    // and y 9 to 16.
    arrow.addTriangle ((float) width - 23.0f, midY - 3.0f, (float) width - 13.0f, midY - 3.0f,
                       (float) width - 18.0f, midY + 4.0f);
    g.setColour (argb (p.accent));
    g.fillPath (arrow);
}

void LookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // Dim, so that it reads as a hint and not as a choice, yet at the contrast of a thin font.
    g.setColour (dimTextOn ({ comboBodyFill (ThemePalette::getCurrent()) }, ThemePalette::getCurrent(), plainTextContrast));
    g.setFont (labelFont (label));
    // Where a chosen item's name shows, on one line as it does.
    g.drawText (comboBoxText (box, label).shown, comboBoxTextArea (label) + label.getPosition(), label.getJustificationType(), true);
}

juce::Label* LookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // The box keeps this label as its text box; drawLabel recognises it by its ComboBox parent.
    return new ComboBoxTextLabel();
}

void LookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&, const juce::String& filename,
                                      juce::Image* icon, const juce::String& fileSizeDescription,
                                      const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                                      int, juce::DirectoryContentsDisplayComponent& display)
{
    const auto& p = ThemePalette::getCurrent();
    // The display is cast to its component so that colours set on that list are read; when it is
    // not a component, this look-and-feel's own colours are used.
    auto* list = dynamic_cast<juce::Component*> (&display);
    const auto colourOf = [&] (int id) { return list != nullptr ? list->findColour (id) : findColour (id); };

    // What the row's texts lie on: the list's background (a tree's, in the tree view), over the
    // dialog's panel, and the selection's fill over that.
    const bool tree = dynamic_cast<juce::TreeView*> (list) != nullptr;
    // under is built up the way the row is painted, so the text colour is checked against the real
    // blend of translucent colours.
    auto under = argb (p.panel).overlaidWith (colourOf (tree ? (int) juce::TreeView::backgroundColourId : (int) juce::ListBox::backgroundColourId));
    if (isItemSelected)
    {
        const auto highlight = colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId);
        g.fillAll (highlight);
        under = under.overlaidWith (highlight);
    }

    constexpr int textX = 32;
    // An opaque colour, so the image icon is drawn at full opacity.
    g.setColour (juce::Colours::black);
    // A supplied icon fits the 28-unit column left of the text, shrinking but never growing;
    // otherwise the default folder or document picture is drawn there.
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, textX - 4, height - 4,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    else if (auto* picture = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        picture->drawWithin (g, juce::Rectangle<float> (2.0f, 2.0f, textX - 4.0f, (float) height - 4.0f),
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    // The list's own colour for the name, adjusted by textKeeping to readableContrast on under.
    const auto name = textKeeping (readableContrast,
                                   colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                                            : juce::DirectoryContentsDisplayComponent::textColourId),
                                   { Fill (under) });
    g.setColour (name);
    g.setFont ((float) height * 0.7f);

    // Room for the size and date columns: a file's name, then its size and date in a smaller font,
    // dim beside the name, on a selection in the selection's text.
    if (width > 450 && ! isDirectory)
    {
        // A width of 600 gives the name 32 to 420, the size 420 to 472 right-aligned, and the date
        // 480 to 592.
        const int sizeX = juce::roundToInt ((float) width * 0.7f), dateX = juce::roundToInt ((float) width * 0.8f);
        g.drawFittedText (filename, textX, 0, sizeX - textX, height, juce::Justification::centredLeft, 1);

        g.setFont ((float) height * 0.5f);
        // The smaller texts use textDim when unselected and the name's colour when selected, kept
        // at the contrast set for small text.
        g.setColour (textKeeping (smallPlainTextContrast, isItemSelected ? name : argb (p.textDim), { Fill (under) }));
        g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
        g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
    }
    else
    {
        g.drawFittedText (filename, textX, 0, width - textX, height, juce::Justification::centredLeft, 1);
    }
}

juce::PopupMenu::Options LookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The framework shrinks the list's font to fit rows as tall as the box's text; a list never
    // gets rows smaller than those of a pop-up menu left to its own size.
    int ideal = 0, rowHeight = 0;
    // Measures the row height a menu item gets at its default size, on a sample text.
    getIdealPopupMenuItemSize ("Ag", false, -1, ideal, rowHeight);
    const auto options = juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label);
    return options.withStandardItemHeight (juce::jmax (options.getStandardItemHeight(), rowHeight));
}

void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto font = labelFont (label);

    // A combo box shows one choice: on one line, inside the box's outline, a name too long for
    // it shortened in its middle, where two names of one device maker differ.
    if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
    {
        // Nothing chosen: the box draws its hint (drawComboBoxTextWhenNothingSelected).
        if (label.getText().isEmpty())
            return;
        // One line, at full horizontal scale, inside comboBoxTextArea.
        g.setFont (font);
        drawFittedTextOverPicture (g, label, comboBoxText (*box, label).shown, comboBoxTextArea (label),
                                   label.getJustificationType(), 1, 1.0f, labelTextColour (label));
        return;
    }

    // A label given room for more than one line (help texts, warnings) wraps inside it, at full
    // width, rather than squeezing or cutting its text to an ellipsis; a one-line label stays on
    // one line.
    const int lines = juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight()));

    g.setFont (font);
    drawFittedTextOverPicture (g, label, label.getText(), label.getLocalBounds(), label.getJustificationType(), lines,
                               lines > 1 ? 1.0f : label.getMinimumHorizontalScale(), labelTextColour (label));
}

// The framework's alert box, with its icon drawn inside the window: the framework's own places
// the icon partly above and left of the window, where it is cut off.
std::unique_ptr<juce::LowLevelGraphicsContext> LookAndFeel::createGraphicsContext (const juce::Image& imageToRenderOn,
                                                                                   juce::Point<int> origin,
                                                                                   const juce::RectangleList<int>& initialClip)
{
    // Every graphics context this look-and-feel is asked for is a DirectPixelsContext, with the
    // image, origin and clip passed on unchanged.
    return std::make_unique<DirectPixelsContext> (imageToRenderOn, origin, initialClip);
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    constexpr int iconColumn = 80;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The outline is drawn first, on the edge. The fill below is clipped one unit in, so it leaves
    // the outline's band along the edge showing.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    int iconSpaceUsed = 0;
    const auto type = alert.getAlertType();
    // The icon is at most 56 units and needs 40 units of height to spare; below that no icon is
    // drawn and the text starts at the left. When drawn, it is centred in an 80-unit column, 20
    // units below the top.
    const int iconSize = juce::jmin (56, bounds.getHeight() - 40);
    if (type != juce::MessageBoxIconType::NoIcon && iconSize > 0)
    {
        const auto iconRect = juce::Rectangle<int> (bounds.getX() + (iconColumn - iconSize) / 2, bounds.getY() + 20,
                                                    iconSize, iconSize).toFloat();
        juce::Path icon;
        juce::juce_wchar character;
        juce::Colour colour;
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            icon.addTriangle (iconRect.getCentreX(), iconRect.getY(), iconRect.getRight(), iconRect.getBottom(),
                              iconRect.getX(), iconRect.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0x66ff2a00);
        }
        else
        {
            character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconRect);
            colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
        }

        juce::GlyphArrangement glyphs;
        // The character is fitted to 90% of the icon's height and its outline added to the shape;
        // filled even-odd, it shows as a hole through the triangle or circle.
        glyphs.addFittedText ({ iconRect.getHeight() * 0.9f, juce::Font::bold }, juce::String::charToString (character),
                              iconRect.getX(), iconRect.getY(), iconRect.getWidth(), iconRect.getHeight(),
                              juce::Justification::centred, 1);
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (icon);
        iconSpaceUsed = iconColumn;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts right of the icon column when an icon was drawn, 30 units down, and leaves
    // the button row plus 20 more units at the bottom.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    const auto& p = ThemePalette::getCurrent();
    const auto& s = UiStyle::current;

    const float left = (float) x;
    // sliderPos is a horizontal position in the slider's coordinates; the track is a 4-unit bar
    // across the full width, centred at cy.
    const float cy = (float) y + (float) height * 0.5f;

    g.setColour (ThemePalette::roleOr (p.sliderTrack, p.panelAlt));
    g.fillRoundedRectangle (left, cy - 2.0f, (float) width, 4.0f, 2.0f);

    // Filled from the left edge to sliderPos, and nothing when the thumb is at or left of that
    // edge.
    const float filled = juce::jmax (sliderPos - left, 0.0f);
    if (filled > 0.0f)
    {
        const juce::Rectangle<float> fill (left, cy - 2.0f, filled, 4.0f);
        // With an accent gradient the fill is angled from accentDim to accent2; otherwise it runs
        // from accentDim to accent across the filled part, or is flat accent.
        if (p.hasAccentGradient())
            g.setGradientFill (makeAngledGradient (fill, s.gradientAngle, argb (p.accentDim), argb (p.accent2)));
        else if (s.gradientFills)
            g.setGradientFill (juce::ColourGradient (argb (p.accentDim), left, cy, argb (p.accent), left + filled, cy, false));
        else
            g.setColour (argb (p.accent));
        g.fillRoundedRectangle (fill, 2.0f);
    }

    const auto thumb = ThemePalette::roleOr (p.sliderThumb, p.accent);

    if (s.glowStrength > 0.0f)
    {
        // The glow reaches 3 × glowStrength units past the knob's radius of 7: radius 10 at
        // strength 1, in accent2 when the palette has an accent gradient.
        const float radius = 3.0f * s.glowStrength + 7.0f;
        g.setColour ((p.hasAccentGradient() ? argb (p.accent2) : thumb).withAlpha (juce::jlimit (0.0f, 0.6f, 0.25f * s.glowStrength)));
        g.fillEllipse (sliderPos - radius, cy - radius, radius * 2.0f, radius * 2.0f);
    }

    const juce::Rectangle<float> knob (sliderPos - 7.0f, cy - 7.0f, 14.0f, 14.0f);
    // Radial, from near-white at the knob's top-left to its colour at the bottom-right.
    if (p.hasAccentGradient() || s.gradientFills)
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 230), sliderPos - 7.0f, cy - 7.0f,
                                                 p.hasAccentGradient() ? argb (p.accent2) : thumb,
                                                 sliderPos + 7.0f, cy + 7.0f, true));
    else
        g.setColour (thumb);
    g.fillEllipse (knob);

    // A ring in the page colour sets the knob off from the track.
    g.setColour (argb (p.bg));
    g.drawEllipse (knob, 1.2f);
}

} // namespace tezmo::ui
