/*
 * Draws one soundboard slot card and turns clicks on it into the owner's callbacks. refresh()
 * copies the slot's name, colour, hotkey and play mode into the card. tick() polls the slot's
 * progress and repaints only on a visible change. Dragging along the progress strip seeks. On a
 * context that exposes its pixel grid, the card body and the button looks are painted once into
 * pictures and copied. Those pictures live in the card or in function-level static caches shared
 * by every card, so this painting belongs on the message thread. The accent-coloured border, glow,
 * dot and progress are drawn live over the body picture.
 */
#include "Soundboard/SoundSlotCard.h"

#include "UI/Compositor/SplitPicture.h"
#include "UI/TextOnFill.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

#include <optional>
#include <vector>

namespace tezmo::ui
{

namespace
{
    // Reads one colour field of the current theme through a pointer to member; used as the card
    // colour when the slot has none of its own.
    juce::Colour paletteColour (juce::uint32 ThemePalette::* member)
    {
        return juce::Colour (ThemePalette::getCurrent().*member);
    }

    juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

    // A second tap on the hotkey button within this time removes the hotkey.
    constexpr juce::uint32 doubleTapMs = 400;

    // Pictures of button looks, shared by every card: the cards on screen show the same few
    // looks, which colour cycling has repainted many times a second. A look is painted once per
    // colour step and copied onto the other cards. Message thread only.
    /** A picture of what `paint` draws in width by height units, on the grid's pixels. */
    juce::Image pictureOnGrid (const PixelGrid& grid, int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        // The image is sized to the far pixel edges of the unit rectangle, at least 1 by 1, and
        // cleared. The units-to-pixels transform lets `paint` keep drawing in component units.
        const auto pixels = grid.pixelsOf ({ width, height });
        juce::Image image (juce::Image::ARGB, juce::jmax (1, pixels.getRight()), juce::jmax (1, pixels.getBottom()), true);
        juce::Graphics g (image);
        g.addTransform (grid.unitsToPixels());
        paint (g);
        return image;
    }

    // A small first-in, first-out cache of painted looks, one per static instance. N is the key
    // length, so each button type packs everything its look depends on into a fixed array of
    // words.
    template <size_t N>
    class SharedLooks
    {
    public:
        using Key = std::array<juce::uint32, N>;

        explicit SharedLooks (size_t capacityToKeep) : capacity (capacityToKeep) {}

        /** The look on the grid's pixels (see PixelGrid). */
        const SplitPicture& get (const Key& key, const PixelGrid& grid, int width, int height,
                                 const std::function<void (juce::Graphics&)>& paint)
        {
            // A hit needs the same key and the same grid scale and phase. A picture made at
            // another scale, or at another sub-pixel offset, would land on the wrong pixels.
            for (const auto& entry : entries)
                if (entry.key == key && entry.scale == grid.scale && entry.phase == grid.phase())
                    return entry.picture;
            // When full, the oldest entry goes, not the least recently used. With 16 or 64 entries
            // and only a few looks on screen, this is enough to keep cycling colours from
            // refilling the cache every frame.
            if (entries.size() >= capacity)
                entries.erase (entries.begin());
            entries.push_back ({ key, grid.scale, grid.phase(), SplitPicture (pictureOnGrid (grid, width, height, paint)) });
            return entries.back().picture;
        }

    private:
        struct Entry
        {
            Key key;
            float scale;
            juce::Point<float> phase;
            SplitPicture picture;
        };
        std::vector<Entry> entries;
        size_t capacity;
    };

    // Pictures are copied pixel for pixel onto a context that can say where a unit lands, at any
    // display scale; onto another one the looks are painted.
    std::optional<PixelGrid> pixelGridOf (juce::Graphics& g)
    {
        // A null result means "paint directly": either the context is not a DirectPixelsContext,
        // or nothing is visible to copy into.
        auto* direct = dynamic_cast<DirectPixelsContext*> (&g.getInternalContext());
        if (direct == nullptr || direct->isClipEmpty())
            return std::nullopt;
        return direct->getPixelGrid();
    }

    // Packs a flag into a key word, so boolean state counts alongside sizes and colours.
    juce::uint32 bit (bool b) { return b ? 1u : 0u; }

    // The stroke of a rounded rectangle's outline, as drawRoundedRectangle makes it: the cards
    // show the same few outlines, and stroking one costs far more than filling the stroke.
    // Message thread only.
    const juce::Path& roundedOutline (juce::Graphics& g, juce::Rectangle<float> r, float corner, float thickness)
    {
        struct Entry
        {
            juce::Rectangle<float> r;
            float corner, thickness, scale;
            juce::Path stroke;
        };
        static std::vector<Entry> entries;
        // The physical pixel scale is part of the key because the stroke is flattened for that
        // density. The same rectangle on a denser display needs a finer path.
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        for (const auto& entry : entries)
            if (entry.r == r && entry.corner == corner && entry.thickness == thickness && entry.scale == scale)
                return entry.stroke;
        // Keeps at most 8 outlines and drops the oldest first.
        if (entries.size() >= 8)
            entries.erase (entries.begin());
        juce::Path outline, stroke;
        outline.addRoundedRectangle (r, corner);
        // The scale goes in as the extra-accuracy argument, so curves are subdivided finely enough
        // for the physical pixels they will cover.
        juce::PathStrokeType (thickness).createStrokedPath (stroke, outline, {}, scale);
        entries.push_back ({ r, corner, thickness, scale, std::move (stroke) });
        return entries.back().stroke;
    }
}

//==============================================================================
SoundSlotCard::PlayButton::PlayButton() : juce::Button ({}) {}

// Paints the play button through the shared looks cache when the grid is known, else draws it
// straight into the context.
void SoundSlotCard::PlayButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto grid = pixelGridOf (g);
    if (! grid)
    {
        paintLook (g, highlighted, down);
        return;
    }
    static SharedLooks<11> looks (16);
    const auto& p = ThemePalette::getCurrent();
    // Everything paintLook reads goes into the key: size, empty and playing state, hover, press,
    // and the five palette colours it uses. Leaving one out would show a stale look after it
    // changed.
    const SharedLooks<11>::Key key { (juce::uint32) getWidth(), (juce::uint32) getHeight(), bit (isEmpty), bit (isPlaying),
                                     bit (highlighted), bit (down), p.accent, p.panelAlt, p.stroke, p.bg, p.text };
    looks.get (key, *grid, getWidth(), getHeight(), [&] (juce::Graphics& ig) { paintLook (ig, highlighted, down); }).drawOnGrid (g, *grid);
}

// A pill-shaped button whose fill, sign and caption depend on whether the slot is empty and
// whether it plays. An empty slot gets the panel colours and a "Load" caption; a slot with a sound
// gets the accent with a triangle, or two bars while playing.
void SoundSlotCard::PlayButton::paintLook (juce::Graphics& g, bool highlighted, bool down) const
{
    const auto& p = ThemePalette::getCurrent();
    // One unit is kept back, and the body starts at 0.5, so one-unit outlines sit on pixel centres
    // instead of blurring across two pixels.
    const float w = juce::jmax (0.0f, (float) getWidth() - 1.0f);
    const float h = juce::jmax (0.0f, (float) getHeight() - 1.0f);

    juce::Colour top, bottom;
    if (isEmpty)
    {
        top = juce::Colour (p.panelAlt).brighter (0.08f);
        bottom = juce::Colour (p.panelAlt).darker (0.1f);
    }
    else
    {
        top = juce::Colour (p.accent).brighter (0.25f);
        bottom = juce::Colour (p.accent).darker (0.2f);
    }
    // Pressing darkens both ends of the gradient; hovering brightens them, the top a little more
    // than the bottom. Pressing wins when both apply.
    if (down)
    {
        top = top.darker (0.2f);
        bottom = bottom.darker (0.2f);
    }
    else if (highlighted)
    {
        top = top.brighter (0.08f);
        bottom = bottom.brighter (0.04f);
    }

    // The sign and the caption in the colour that reads on all of the fill ("Load" in the
    // theme's text on an empty slot's panel, the rest as on the accent).
    const auto shown = isEmpty ? captionOnPanel (Fill (top, bottom), p) : captionOnAccent (Fill (top, bottom), p);
    const auto onFill = shown.caption;
    const juce::Rectangle<float> body (0.5f, 0.5f, w, h);
    g.setGradientFill (juce::ColourGradient (shown.fill.from, 0.0f, 0.5f, shown.fill.to, 0.0f, h + 0.5f, false));
    // A corner radius of half the height turns the rectangle into a pill.
    g.fillRoundedRectangle (body, h / 2.0f);

    if (isEmpty)
    {
        g.setColour (juce::Colour (p.stroke));
        g.drawRoundedRectangle (body, h / 2.0f, 1.0f);
    }
    else if (isPlaying)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
        g.drawRoundedRectangle (body, h / 2.0f, 1.5f);
    }

    // Every sign is scaled from s, 32% of the height. For a 36-unit button, h is 35 and s is 11.2,
    // so the triangle is about 12.3 units tall and 10.1 wide.
    const float s = h * 0.32f;
    const float cx = w / 2.0f + 0.5f, cy = h / 2.0f + 0.5f;
    if (isEmpty)
    {
        g.setColour (juce::Colour (p.accent));
        g.drawRoundedRectangle (cx - 0.6f * s, cy - 0.4f * s, 1.3f * s, 0.8f * s, 1.5f, 1.6f);
    }
    else
    {
        g.setColour (onFill);
        const float x0 = cx - 0.35f * s;
        if (isPlaying)
        {
            g.fillRoundedRectangle (x0, cy - 0.5f * s, 0.35f * s, s, 1.0f);
            g.fillRoundedRectangle (x0 + 0.55f * s, cy - 0.5f * s, 0.35f * s, s, 1.0f);
        }
        else
        {
            juce::Path triangle;
            triangle.addTriangle (x0, cy - 0.55f * s, x0, cy + 0.55f * s, x0 + 0.9f * s, cy);
            g.fillPath (triangle);
        }
    }

    // The caption starts 1.6·s plus half a unit from the left edge (18.4 units when s is 11.2) and
    // gets the rest of the width, at least zero. It is fitted to one line.
    const juce::String label = isEmpty ? "Load" : (isPlaying ? "Playing" : "Play");
    const float left = 1.6f * s + 0.5f;
    g.setColour (onFill);
    g.setFont (boldFont (13.0f));
    g.drawFittedText (label, juce::Rectangle<float> (left, 0.0f, juce::jmax (0.0f, w + 0.5f - left), h).toNearestInt(),
                      juce::Justification::centredLeft, 1);
}

//==============================================================================
SoundSlotCard::GlyphButton::GlyphButton (int g)
    : juce::Button ({}), glyph (g)
{
}

// Paints a row button through its own 64-entry looks cache, keyed like the play button's but with
// the glyph number and the optional colour.
void SoundSlotCard::GlyphButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto grid = pixelGridOf (g);
    if (! grid)
    {
        paintLook (g, highlighted, down);
        return;
    }
    static SharedLooks<12> looks (64);
    const auto& p = ThemePalette::getCurrent();
    // The colour is stored as ARGB plus a presence flag, so a set colour whose ARGB is 0 still
    // gets a different key from no colour.
    const SharedLooks<12>::Key key { (juce::uint32) getWidth(), (juce::uint32) getHeight(), (juce::uint32) glyph, bit (active),
                                     bit (highlighted), bit (down), colour.has_value() ? colour->getARGB() : 0u, bit (colour.has_value()),
                                     p.accent, p.danger, p.panelAlt, p.stroke };
    looks.get (key, *grid, getWidth(), getHeight(), [&] (juce::Graphics& ig) { paintLook (ig, highlighted, down); }).drawOnGrid (g, *grid);
}

// A rounded tile whose outline is thicker and in the accent while active. The shape drawn inside
// it is chosen by the glyph number.
void SoundSlotCard::GlyphButton::paintLook (juce::Graphics& g, bool highlighted, bool down) const
{
    const auto& pal = ThemePalette::getCurrent();
    const float W = (float) getWidth(), H = (float) getHeight();

    auto background = juce::Colour (pal.panelAlt);
    if (down)
        background = background.darker (0.4f);
    else if (highlighted)
        background = background.brighter (0.1f);
    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 6.0f);

    const juce::Rectangle<float> outline (0.5f, 0.5f, juce::jmax (0.0f, W - 1.0f), juce::jmax (0.0f, H - 1.0f));
    g.setColour (juce::Colour (active ? pal.accent : pal.stroke));
    g.drawRoundedRectangle (outline, 6.0f, active ? 1.4f : 1.0f);

    const auto accent = juce::Colour (pal.accent);
    // Glyph 4 uses the danger colour, glyph 3 the button's own colour when set, and every other
    // glyph the accent.
    g.setColour (glyph == 4 ? juce::Colour (pal.danger) : (glyph == 3 ? colour.value_or (accent) : accent));

    // The vertical margin is taken from the width too, as the row's cells are wider than high.
    const float p = 0.22f * W;
    // For a 25 by 18 button, p is 5.5, so the shape area is 14 by 7. A margin taken from the
    // larger width keeps the shape inside a short cell.
    const float gw = juce::jmax (0.0f, W - 2.0f * p), gh = juce::jmax (0.0f, H - 2.0f * p);
    // Glyphs 0 to 5 draw an outlined box, a filled box, a box with three dots, a filled ellipse, a
    // cross, and two offset boxes. Any other number draws only the tile.
    switch (glyph)
    {
        case 0:
            g.drawRoundedRectangle (p, p + 0.2f * gh, gw, 0.7f * gh, 1.5f, 1.4f);
            break;
        case 1:
            g.fillRoundedRectangle (p, p, gw, gh, 1.5f);
            break;
        case 2:
            g.drawRoundedRectangle (p, p, gw, gh, 1.5f, 1.4f);
            for (int k = 0; k < 3; ++k)
                g.fillEllipse (p + 2.0f + (float) k * gw / 3.2f, p + gh / 2.0f - 1.0f, 2.0f, 2.0f);
            break;
        case 3:
            g.fillEllipse (p, p, gw, gh);
            break;
        case 4:
            g.drawLine (p, p, p + gw, p + gh, 1.6f);
            g.drawLine (p, p + gh, p + gw, p, 1.6f);
            break;
        case 5:
        {
            const float bw = 0.72f * gw, bh = 0.72f * gh;
            const float bx = p + (gw - bw) / 2.0f, by = p + (gh - bh) / 2.0f;
            g.setColour (accent.withAlpha ((juce::uint8) 140));
            g.drawRoundedRectangle (bx - 0.14f * gw, by - 0.14f * gh, bw, bh, 1.5f, 1.3f);
            g.setColour (accent);
            g.drawRoundedRectangle (bx + 0.14f * gw, by + 0.14f * gh, bw, bh, 1.5f, 1.3f);
            break;
        }
        default:
            break;
    }

    // An active button also gets a small accent dot in its top-right corner.
    if (active)
    {
        g.setColour (accent);
        g.fillEllipse (W - 6.0f, 1.0f, 5.0f, 5.0f);
    }
}

//==============================================================================
SoundSlotCard::SoundSlotCard (int index)
    : slotIndex (index)
{
    // Clicking a card leaves the keyboard focus where it was, so Space and Return stay hotkeys
    // rather than clicking the last pressed button again.
    for (juce::Button* b : { (juce::Button*) &playButton, (juce::Button*) &loadButton, (juce::Button*) &stopButton,
                             (juce::Button*) &hotkeyButton, (juce::Button*) &colourButton,
                             (juce::Button*) &playModeButton, (juce::Button*) &clearButton })
    {
        // The buttons are children of the card but never take keyboard focus.
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (b);
    }

    loadButton.setTooltip ("Load a sound file into this slot");
    stopButton.setTooltip ("Stop this slot if it's playing");
    colourButton.setTooltip ("Pick a colour for this card");
    clearButton.setTooltip ("Clear this slot");

    // Skips callbacks the owner never set, so an unconnected card does nothing on a click.
    const auto call = [] (const std::function<void()>& f) { if (f) f(); };
    // The big button loads when the slot is empty and plays otherwise. The choice is made at click
    // time from the card's current state.
    playButton.onClick = [this, call] { call (isEmpty ? onLoad : onPlay); };
    loadButton.onClick = [this, call] { call (onLoad); };
    stopButton.onClick = [this, call] { call (onStop); };
    hotkeyButton.onClick = [this] { hotkeyTapped(); };
    colourButton.onClick = [this] { openColourPicker(); };
    playModeButton.onClick = [this] { cyclePlayMode(); };
    clearButton.onClick = [this, call] { call (onClear); };
}

SoundSlotCard::~SoundSlotCard() = default;

//==============================================================================
void SoundSlotCard::refresh()
{
    // A slot counts as filled only when it exists and holds a buffer. A slot with an empty name
    // shows "Untitled".
    if (slot != nullptr && slot->buffer != nullptr)
    {
        isEmpty = false;
        displayName = slot->name.isEmpty() ? juce::String ("Untitled") : slot->name;
        if (slot->hasColour)
            ownColour = juce::Colour (slot->colour);
    }
    else
    {
        isEmpty = true;
        displayName = "Empty";
    }

    playButton.isEmpty = isEmpty;
    playButton.repaint();

    // With no slot, the hotkey reads as empty and the play mode as 0. Both drive the buttons'
    // active state and tooltips.
    const auto hotkey = slot != nullptr ? slot->hotkey : juce::String();
    hotkeyButton.active = hotkey.isNotEmpty();
    hotkeyButton.setTooltip (hotkey.isNotEmpty()
                                 ? "Hotkey: " + hotkey.toUpperCase() + ", double-tap to remove, single-tap to rebind"
                                 : juce::String ("Click, then press a key to bind a hotkey to this slot"));
    hotkeyButton.repaint();

    playMode = slot != nullptr ? (int) slot->playMode : 0;
    updatePlayModeTooltip();

    colourButton.colour = ownColour;
    colourButton.repaint();
    repaint();
}

void SoundSlotCard::updatePlayModeTooltip()
{
    // The play-mode button is marked active for every mode except 0, the default overlap mode.
    playModeButton.active = playMode != 0;
    const juce::String mode = playMode == 1   ? "Retrigger (restarts itself, doesn't stack)"
                              : playMode == 2 ? "Stop Others (solo, stops every other sound)"
                                              : "Overlap (default, can play on top of itself and others)";
    playModeButton.setTooltip ("Playback mode: " + mode + ". Click to cycle.");
    playModeButton.repaint();
    repaint();
}

void SoundSlotCard::cyclePlayMode()
{
    // Clicks cycle 0, 1, 2 and back to 0. The tooltip is updated before the owner hears the new
    // mode.
    playMode = playMode == 0 ? 1 : (playMode == 1 ? 2 : 0);
    updatePlayModeTooltip();
    if (onPlayModeChanged)
        onPlayModeChanged ((PlayMode) playMode);
}

// A tap binds or rebinds. A second tap within doubleTapMs of the first removes the hotkey instead.
// A last tap time of 0 means no tap is waiting.
void SoundSlotCard::hotkeyTapped()
{
    const auto now = millisecondCounter();
    // The unsigned difference stays correct across a wrap of the millisecond counter. For example,
    // taps at 1000 and 1300 ms are 300 ms apart, which is under 400, so the hotkey is removed.
    if (lastHotkeyTapMs != 0 && (juce::uint32) (now - lastHotkeyTapMs) < doubleTapMs)
    {
        lastHotkeyTapMs = 0;
        if (onRemoveHotkey)
            onRemoveHotkey();
        return;
    }

    lastHotkeyTapMs = now;
    if (onBindHotkey)
        onBindHotkey();
}

void SoundSlotCard::tick()
{
    // While the user drags the strip, the dragged position stays on screen instead of the slot's
    // playback position.
    if (isSeeking)
        return;

    const float p = slot != nullptr ? slot->progress.load() : 0.0f;
    const bool playing = p > 0.0f && p < 100.0f;
    // Progress runs from 0 to 100, and only values strictly between them count as playing. Changes
    // of half a percent or less are ignored, to avoid repainting for every small step.
    if (std::abs (p - progress) > 0.5f || playing != isPlaying)
    {
        progress = p;
        isPlaying = playing;
        playButton.isPlaying = playing;
        playButton.repaint();
        repaint();
    }
}

//==============================================================================
void SoundSlotCard::openColourPicker()
{
    // The picker opens 200 by 200 next to the colour button, starting from the card's current
    // colour. The choice comes back through changeListenerCallback.
    colourPicker.open (juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop
                           | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace,
                       200, 200, getColour(), colourButton);
}

void SoundSlotCard::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Broadcasts from anything but the open selector are ignored.
    if (! colourPicker.isOpenSelector (source))
        return;
    auto* picker = colourPicker.getSelector();

    // The picked colour becomes the card's own colour, goes to the colour button, and is reported
    // to the owner.
    ownColour = picker->getCurrentColour();
    colourButton.colour = ownColour;
    if (onColourChanged)
        onColourChanged (*ownColour);
    repaint();
}

//==============================================================================
void SoundSlotCard::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void SoundSlotCard::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

// Pressing and dragging both seek. seekAt ignores positions outside the strip, and releasing the
// mouse ends the seek.
void SoundSlotCard::mouseDown (const juce::MouseEvent& e) { seekAt (e.position); }

void SoundSlotCard::mouseDrag (const juce::MouseEvent& e) { seekAt (e.position); }

void SoundSlotCard::mouseUp (const juce::MouseEvent&) { isSeeking = false; }

// Ignores empty cards and points outside the strip's hit band. Otherwise it moves the shown
// progress and reports a fraction from 0 to 1.
void SoundSlotCard::seekAt (juce::Point<float> position)
{
    if (isEmpty)
        return;

    // The hit band matches the painted track: x from 15 for (width − 2) − 28 units, y over 15
    // units starting at height − 37. For a 200 by 140 card, that is x 15 to 185 and y 103 to 118.
    const int stripWidth = juce::jmax (juce::jmax (getWidth() - 2, 0) - 28, 0);
    const int y0 = juce::jmax (getHeight() - 2, 0) + 1 - 30 - 6;
    const float x = position.x, y = position.y;
    if (x < 15.0f || x >= (float) (15 + stripWidth) || y < (float) y0 || y >= (float) (y0 + 15))
        return;

    isSeeking = true;
    // The fraction is clamped to 0–1, and the divisor is at least 1 for a card too narrow for a
    // strip. With a 170-unit strip, x = 100 gives (100 − 15) / 170 = 0.5, so progress is 50.
    const float f = juce::jlimit (0.0f, 1.0f, (x - 15.0f) / (float) juce::jmax (stripWidth, 1));
    progress = f * 100.0f;
    repaint();
    if (onSeek)
        onSeek (f);
}

//==============================================================================
void SoundSlotCard::resized()
{
    // The layout is a 12-unit margin, 20 units for the name painted in paintBody, a 36-unit play
    // button, an 8-unit gap and a 22-unit row of buttons.
    auto area = getLocalBounds().reduced (12);
    area.setSize (juce::jmax (0, getWidth() - 24), juce::jmax (0, getHeight() - 24));
    const int width = area.getWidth();

    area.removeFromTop (20);                          // the painted name
    playButton.setBounds (area.removeFromTop (36));
    area.removeFromTop (8);

    auto row = area.removeFromTop (22);
    for (auto* b : { &loadButton, &stopButton, &hotkeyButton, &colourButton, &playModeButton, &clearButton })
    {
        // Each row button gets a sixth of the width, inset by 2 units on every side. With an inner
        // width of 176, a cell is 29 wide and its button 25 by 18.
        auto cell = row.removeFromLeft (width / 6);
        b->setBounds (cell.getX() + 2, cell.getY() + 2, juce::jmax (0, cell.getWidth() - 4),
                      juce::jmax (0, cell.getHeight() - 4));
    }
}

// The load button is the row's first cell and the clear button its last, so the union with the
// play button covers the whole button area.
void SoundSlotCard::repaintAccentParts()
{
    // A card with a sound has its border, dot, progress bar and buttons in the accent, spread over
    // the whole card: one rectangle is cheaper for the window to put on screen than a dozen small
    // ones, and the body under them is a kept picture. An empty card's border and name are in
    // other colours: only its buttons, in one rectangle around them.
    if (isEmpty && ! isPlaying)
        repaint (playButton.getBounds().getUnion (loadButton.getBounds()).getUnion (clearButton.getBounds()));
    else
        repaint();
}

namespace
{
    struct CardShadow
    {
        int width = 0, height = 0;
        bool hovered = false;
        juce::Image image;
        juce::Point<int> origin;
    };

    /** The card's drop shadow, blurred once per card size and hover state: blurring it on every
        paint cost more than everything else the Board draws (every card repaints when the
        colours cycle). Message thread only. */
    const CardShadow& cardShadow (int width, int height, bool hovered)
    {
        // Shadows are shared by every card of the same size and hover state.
        static std::vector<CardShadow> cache;
        for (const auto& entry : cache)
            if (entry.width == width && entry.height == height && entry.hovered == hovered)
                return entry;

        // When the cache reaches 8 entries it is emptied entirely.
        if (cache.size() >= 8)   // sizes left behind by window resizes
            cache.clear();

        const float w = (float) juce::jmax (width - 2, 0), h = (float) juce::jmax (height - 2, 0);
        juce::Path shape;
        shape.addRoundedRectangle (juce::Rectangle<float> (1.0f, 1.0f, w, h), 14.0f);
        const juce::DropShadow shadow (juce::Colours::black.withAlpha (hovered ? 0.55f : 0.35f), hovered ? 14 : 8,
                                       { 0, hovered ? 5 : 3 });

        CardShadow entry { width, height, hovered, {}, {} };
        // The image covers the card shape moved by the shadow's offset and grown by its radius
        // plus 2, so the blur is not cut off. Its origin is where paintBody draws it.
        const auto area = (shape.getBounds().getSmallestIntegerContainer() + shadow.offset).expanded (shadow.radius + 2);
        entry.origin = area.getPosition();
        entry.image = juce::Image (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
        {
            juce::Graphics ig (entry.image);
            ig.setOrigin (-area.getPosition());
            shadow.drawForPath (ig, shape);
        }
        cache.push_back (std::move (entry));
        return cache.back();
    }
}

juce::Colour SoundSlotCard::getColour() const
{
    // The card's own colour if it has one, else the theme's current accent.
    return ownColour.value_or (paletteColour (&ThemePalette::accent));
}

// Everything on the card that does not use the card's colour: shadow, panel, name and the empty
// progress track. paint() can therefore keep it as a picture while colours cycle.
void SoundSlotCard::paintBody (juce::Graphics& g) const
{
    const auto& pal = ThemePalette::getCurrent();
    const auto& style = UiStyle::current;
    const float w = (float) juce::jmax (getWidth() - 2, 0), h = (float) juce::jmax (getHeight() - 2, 0);
    const float R = style.cornerRadius;
    const juce::Rectangle<float> card (1.0f, 1.0f, w, h);

    {
        // The cached shadow is drawn before the panel so the card covers its centre.
        const auto& shadow = cardShadow (getWidth(), getHeight(), isHovered);
        g.drawImageAt (shadow.image, shadow.origin.x, shadow.origin.y);
    }

    const auto panel = juce::Colour (pal.panel);
    const auto glassTint = isHovered ? panel.brighter (0.06f) : panel;
    if (style.glassPanels)
    {
        g.setColour (glassTint.withAlpha (juce::jlimit (0.05f, 1.0f, style.glassOpacity)));
        g.fillRoundedRectangle (card, R);
        // The gloss band is 40% of the card height, capped at 24 units, and fades from faint white
        // to nothing.
        const float gloss = juce::jlimit (0.0f, 24.0f, h * 0.4f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 26), 0.0f, 1.0f,
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, 1.0f + gloss, false));
        g.fillRoundedRectangle (1.0f, 1.0f, w, gloss, R);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (panel.brighter (isHovered ? 0.06f : 0.02f), 0.0f, 1.0f,
                                                 panel.darker (0.18f), 0.0f, h + 1.0f, false));
        g.fillRoundedRectangle (card, R);
    }

    // The name and the progress track lie clear of the border, so they can go under it.
    const float textWidth = juce::jmax (w - 28.0f, 0.0f);
    const float nameHeight = juce::jmin (juce::jmax (h - 16.0f, 0.0f), 20.0f);
    // On a card with a sound, the name moves right by up to 14 units to leave room for the dot
    // that paint() draws at x 13 to 20.
    const float d = isEmpty ? 0.0f : juce::jmin (textWidth, 14.0f);
    // The name reads on every colour of the card's body, whatever the theme's colours (or colour
    // cycling's tint of them) make of it.
    const auto bodyFill = style.glassPanels ? Fill (glassTint) : Fill (panel.brighter (isHovered ? 0.06f : 0.02f), panel.darker (0.18f));
    g.setColour (isEmpty ? dimTextOn ({ bodyFill }, pal) : captionOnPanel (bodyFill, pal).caption);
    g.setFont (boldFont (13.0f));
    g.drawFittedText (displayName, juce::Rectangle<float> (15.0f + d, 9.0f, textWidth - d, nameHeight).toNearestInt(),
                      juce::Justification::centredLeft, 1);

    if (isEmpty)
        return;

    // Hovering or seeking thickens the track from 3 to 6 units and lifts it by 1.5. paint() uses
    // the same numbers so the fill lines up with it.
    const bool raised = isHovered || isSeeking;
    const float thickness = raised ? 6.0f : 3.0f;
    const float x = 15.0f, y = h + 1.0f - 30.0f - (raised ? 1.5f : 0.0f);
    g.setColour (juce::Colour (pal.panelAlt));
    g.fillRoundedRectangle (x, y, textWidth, thickness, thickness / 2.0f);
}

// The body comes from the card's picture when the grid is known, else it is painted directly. The
// accent parts are always drawn live on top.
void SoundSlotCard::paint (juce::Graphics& g)
{
    const auto& pal = ThemePalette::getCurrent();
    const auto colour = getColour();
    const auto& style = UiStyle::current;
    const float w = (float) juce::jmax (getWidth() - 2, 0), h = (float) juce::jmax (getHeight() - 2, 0);
    const float R = style.cornerRadius;
    const juce::Rectangle<float> card (1.0f, 1.0f, w, h);

    if (const auto grid = pixelGridOf (g))
    {
        const std::array<juce::uint32, 9> key { (juce::uint32) getWidth(), (juce::uint32) getHeight(), bit (isHovered),
                                                bit (isSeeking), bit (isEmpty), pal.panel, pal.panelAlt, pal.text, pal.textDim };
        // The picture is remade when anything paintBody reads has changed. That includes size,
        // hover, seeking, emptiness, four palette colours, the name, the style, and the grid's
        // scale and phase. The accent is not in the key because paintBody does not use it.
        if (! body.picture.isValid() || body.key != key || body.name != displayName || body.style != style
            || body.scale != grid->scale || body.phase != grid->phase())
        {
            body.picture = SplitPicture (pictureOnGrid (*grid, getWidth(), getHeight(), [this] (juce::Graphics& bg) { paintBody (bg); }));
            body.key = key;
            body.name = displayName;
            body.style = style;
            body.scale = grid->scale;
            body.phase = grid->phase();
        }
        body.picture.drawOnGrid (g, *grid);
    }
    else
    {
        paintBody (g);
    }

    if (isPlaying)
    {
        // While playing, a glow is stroked in the card colour just inside the edge. Its opacity is
        // half the style's glow strength, and its width is twice that strength, at least 0.2
        // units.
        g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, style.glowStrength * 0.5f)));
        g.fillPath (roundedOutline (g, { 1.5f, 1.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, R,
                                    juce::jmax (style.glowStrength, 0.1f) * 2.0f));
    }

    g.setColour (isEmpty ? juce::Colour (pal.stroke) : colour.withAlpha (isPlaying ? 0.9f : 0.6f));
    // The border is drawn as a cached stroked path rather than with drawRoundedRectangle. It is
    // the stroke colour on an empty card and the card colour otherwise, stronger and further inset
    // while playing.
    g.fillPath (roundedOutline (g, card.reduced (isPlaying ? 1.5f : 0.5f), R, style.borderWidth * 1.2f));

    if (isEmpty)
        return;

    g.setColour (colour);
    // The colour dot sits in the space paintBody left before the name.
    g.fillEllipse (13.0f, 11.0f, 7.0f, 7.0f);

    const float textWidth = juce::jmax (w - 28.0f, 0.0f);
    const bool raised = isHovered || isSeeking;
    const float thickness = raised ? 6.0f : 3.0f;
    const float x = 15.0f, y = h + 1.0f - 30.0f - (raised ? 1.5f : 0.0f);
    if (progress > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.2f), x, 0.0f, colour, x + textWidth, 0.0f, false));
        // The fill grows with progress over the track's width. For a 170-unit track at 50%, it is
        // 85 units long.
        g.fillRoundedRectangle (x, y, juce::jmax (textWidth * progress / 100.0f, 0.0f), thickness, thickness / 2.0f);
    }
    if (isSeeking)
    {
        g.setColour (juce::Colours::white);
        // While seeking, a white knob marks the dragged position at the end of the fill, centred
        // on the track's midline.
        const float knobX = x + textWidth * progress / 100.0f;
        g.fillEllipse (knobX - 4.0f, y + thickness / 2.0f - 4.0f, 8.0f, 8.0f);
    }
}

} // namespace tezmo::ui
