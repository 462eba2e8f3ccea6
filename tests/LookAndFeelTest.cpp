/*
 * Checks the custom look-and-feel painters by drawing each control or panel into a small blank
 * image and comparing chosen pixels with colours derived from the shared palette and style. The
 * Painters fixture gives every test one LookAndFeel. Tests change palette() and style() fields
 * between paints to switch fill rules, glow, shadow, glass, grain and the other effects, and they
 * reset the style to a default UiStyle where later checks need a plain start. Further checks cover
 * zero-size drawing, the geometry of angled gradients and the row height of combo box pop-up
 * lists.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "PainterTestUtil.h"
#include "UI/LookAndFeel.h"

using namespace painter_test;
using juce::Colour;
using tezmo::ui::LookAndFeel;

namespace
{
    class Painters : public StyleGuard
    {
    protected:
        LookAndFeel lf;

        // The left edge at mid-height: the fill covers half of pixel column 0, the 1-pixel
        // outline all of it.
        static Colour edgeOver (Colour background, Colour fill, Colour outline)
        {
            // For example, a black background gives half of the body colour, and the outline is
            // then laid over that blend.
            return background.interpolatedWith (fill, 0.5f).overlaidWith (outline);
        }
    };
}

TEST_F (Painters, ButtonBackgroundByKindAndState)
{
    useFlatStyle();
    const auto& p = palette();
    const Colour accent (p.accent), danger (p.danger), panelAlt (p.panelAlt), stroke (p.stroke);

    // A buttonHover of 0 means no hover colour is set; the other flags map to the "primary" and
    // "danger" properties, the toggle state, and the highlighted and down arguments.
    struct Case
    {
        const char* what;
        bool primary, dangerProp, toggled, highlighted, down;
        juce::uint32 buttonHover;
        Colour body, outline;
    };
    // Rules the table pins: a plain body is panelAlt brightened by 0.06 with a stroke outline;
    // hovering brightens it by a further 0.08, or uses a set hover colour brightened by 0.05;
    // pressing darkens it by 0.2. Primary and toggled both give the accent brightened by 0.25 with
    // the accent at alpha 0x80 as the outline, and danger wins over primary with the danger colour
    // brightened by 0.15.
    const Case cases[] = {
        { "plain", false, false, false, false, false, 0, panelAlt.brighter (0.06f), stroke },
        { "plain hovered", false, false, false, true, false, 0, panelAlt.brighter (0.06f).brighter (0.08f), stroke },
        { "plain hovered, hover colour set", false, false, false, true, false, 0xff336699,
          Colour (0xff336699).brighter (0.05f), stroke },
        { "plain pressed", false, false, false, true, true, 0, panelAlt.brighter (0.06f).darker (0.2f), stroke },
        { "primary", true, false, false, false, false, 0, accent.brighter (0.25f), accent.withAlpha ((juce::uint8) 0x80) },
        { "toggled on", false, false, true, false, false, 0, accent.brighter (0.25f), accent.withAlpha ((juce::uint8) 0x80) },
        { "primary and danger", true, true, false, false, false, 0, danger.brighter (0.15f), danger.withAlpha ((juce::uint8) 0x80) },
        { "danger pressed", false, true, false, false, true, 0, danger.brighter (0.15f).darker (0.2f), danger.withAlpha ((juce::uint8) 0x80) },
    };

    for (const auto& c : cases)
    {
        // The palette is shared across iterations, so the hover colour is set on every case to
        // keep one case's value from reaching the next.
        palette().buttonHover = c.buttonHover;
        juce::TextButton button ("x");
        button.setSize (120, 30);
        button.getProperties().set ("primary", c.primary);
        button.getProperties().set ("danger", c.dangerProp);
        button.setToggleState (c.toggled, juce::dontSendNotification);

        auto image = blankImage (120, 30);
        {
            juce::Graphics g (image);
            // The background colour argument is left empty; the expected bodies depend only on the
            // palette and the button state.
            lf.drawButtonBackground (g, button, Colour(), c.highlighted, c.down);
        }
        // The centre pixel shows the body; the left-edge pixel, with a tolerance of 3, shows the
        // body blended with the outline.
        EXPECT_TRUE (colourNear (image.getPixelAt (60, 15), c.body)) << c.what;
        EXPECT_TRUE (colourNear (image.getPixelAt (0, 15), edgeOver (juce::Colours::black, c.body, c.outline), 3)) << c.what;
    }
}

TEST_F (Painters, ButtonTextColour)
{
    palette().textHover = 0xffffa0ff;   // light enough to read on the hovered fill as it is
    // Expected text colours: plain buttons use text, hovered plain buttons use textHover, and
    // primary or danger buttons use bg.
    struct Case { const char* what; bool primary, dangerProp, highlighted; juce::uint32 colour; };
    const Case cases[] = {
        { "plain", false, false, false, palette().text },
        { "plain hovered", false, false, true, 0xffffa0ff },
        { "primary", true, false, true, palette().bg },
        { "danger", false, true, false, palette().bg },
    };

    for (const auto& c : cases)
    {
        // A run of wide glyphs overflowing a 60-pixel button leaves plenty of inked pixels for the
        // count of more than 10.
        juce::TextButton button (juce::String::repeatedString ("W", 20));
        button.setSize (60, 30);
        button.getProperties().set ("primary", c.primary);
        button.getProperties().set ("danger", c.dangerProp);

        // A mid-grey background keeps the palette text colours apart from the backdrop.
        auto image = blankImage (60, 30, Colour (0xff808080));
        {
            juce::Graphics g (image);
            lf.drawButtonText (g, button, c.highlighted, false);
        }
        EXPECT_GT (countNear (image, image.getBounds(), Colour (c.colour), 20), 10) << c.what;
    }
}

TEST_F (Painters, ToggleSwitchGeometry)
{
    useFlatStyle();
    const auto& p = palette();
    // The knob is white at alpha 235 laid over whichever track colour is showing.
    const Colour onTrack = Colour (p.accent).brighter (0.2f), offTrack = Colour (p.panelAlt).brighter (0.05f);
    const Colour knob = onTrack.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 235));

    const auto paint = [this] (int height, bool on)
    {
        juce::ToggleButton toggle;
        toggle.setSize (100, height);
        toggle.setToggleState (on, juce::dontSendNotification);
        auto image = blankImage (100, height);
        juce::Graphics g (image);
        lf.drawToggleButton (g, toggle, false, false);
        return image;
    };

    // 14 high: a 14-pixel track and a 10-pixel knob at the right end when on.
    auto on14 = paint (14, true);
    // In a 38-wide, 14-high track the 10-pixel knob is inset by 2 pixels, so when on its centre
    // sits at x 38 - 2 - 5 = 31 and row 1 above it is still track.
    EXPECT_TRUE (colourNear (on14.getPixelAt (10, 7), onTrack));
    EXPECT_TRUE (colourNear (on14.getPixelAt (31, 7), knob));
    EXPECT_TRUE (colourNear (on14.getPixelAt (31, 1), onTrack));

    auto off14 = paint (14, false);
    EXPECT_TRUE (colourNear (off14.getPixelAt (25, 7), offTrack));
    // When off, the knob sits at the left end, centred at x 2 + 5 = 7.
    EXPECT_TRUE (colourNear (off14.getPixelAt (7, 7), offTrack.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 235))));

    // 30 high: the track stays 20 high, centred (rows 5 to 24).
    auto off30 = paint (30, false);
    EXPECT_TRUE (colourNear (off30.getPixelAt (19, 3), juce::Colours::black));
    EXPECT_TRUE (colourNear (off30.getPixelAt (19, 6), offTrack));
    EXPECT_TRUE (colourNear (off30.getPixelAt (19, 26), juce::Colours::black));

    // Nothing to the right of the 38-pixel track but the text area.
    EXPECT_TRUE (colourNear (on14.getPixelAt (42, 7), juce::Colours::black));
}

TEST_F (Painters, LinearSliderTrackFillThumbAndGlow)
{
    useFlatStyle();
    auto& p = palette();
    juce::Slider slider;

    const auto paint = [&] (float pos)
    {
        auto image = blankImage (200, 20);
        juce::Graphics g (image);
        // The slider position is given in pixels, with the range running from 0 to 200 across the
        // image.
        lf.drawLinearSlider (g, 0, 0, 200, 20, pos, 0, 200, juce::Slider::LinearHorizontal, slider);
        return image;
    };

    // At the minimum: track only, no fill.
    auto atMin = paint (0.0f);
    EXPECT_TRUE (colourNear (atMin.getPixelAt (100, 10), Colour (p.panelAlt)));

    // At position 150 the accent fill runs up to the thumb and the track colour shows beyond it.
    auto atPos = paint (150.0f);
    EXPECT_TRUE (colourNear (atPos.getPixelAt (50, 10), Colour (p.accent)));
    EXPECT_TRUE (colourNear (atPos.getPixelAt (180, 10), Colour (p.panelAlt)));
    EXPECT_TRUE (colourNear (atPos.getPixelAt (150, 10), Colour (p.accent))); // thumb
    EXPECT_TRUE (colourNear (atPos.getPixelAt (150, 1), juce::Colours::black)); // no glow at strength 0

    // Glow 1: a halo of radius 10 around the thumb.
    style().glowStrength = 1.0f;
    EXPECT_FALSE (colourNear (paint (150.0f).getPixelAt (150, 1), juce::Colours::black, 10));

    // Role colours for track and thumb.
    style().glowStrength = 0.0f;
    // Setting the track and thumb roles replaces panelAlt and the accent in those two places.
    p.sliderTrack = 0xff0000ff;
    p.sliderThumb = 0xffff0000;
    auto roles = paint (150.0f);
    EXPECT_TRUE (colourNear (roles.getPixelAt (180, 10), Colour (0xff0000ff)));
    EXPECT_TRUE (colourNear (roles.getPixelAt (150, 10), Colour (0xffff0000)));
}

TEST_F (Painters, ComboBoxBodyOutlineAndArrow)
{
    useFlatStyle();
    const auto& p = palette();
    juce::ComboBox box;
    box.setSize (160, 24);

    auto image = blankImage (160, 24);
    {
        juce::Graphics g (image);
        // The arrow button area spans x 130 to 160, so pixel 142 lies inside it.
        lf.drawComboBox (g, 160, 24, false, 130, 0, 30, 24, box);
    }
    EXPECT_TRUE (colourNear (image.getPixelAt (60, 12), Colour (p.panelAlt)));
    EXPECT_TRUE (colourNear (image.getPixelAt (142, 12), Colour (p.accent))); // inside the arrow
    // Unfocused: the outline is the accent at alpha 0x8c (1.2 pixels wide on the top edge).
    const auto outline = juce::Colours::black.interpolatedWith (Colour (p.panelAlt), 0.5f)
                             .overlaidWith (Colour (p.accent).withAlpha ((juce::uint8) 0x8c));
    EXPECT_TRUE (colourNear (image.getPixelAt (80, 0), outline, 12));
}

// A parent's label colour must not reach the label: with no colour of its own it draws in the
// palette text colour, and once it sets one, that colour is used.
TEST_F (Painters, LabelUsesItsOwnColourNotItsParents)
{
    juce::Component parent;
    parent.setColour (juce::Label::textColourId, juce::Colours::blue);
    juce::Label label ({}, juce::String::repeatedString ("W", 10));
    parent.addAndMakeVisible (label);
    label.setSize (100, 20);

    const auto paint = [&]
    {
        auto image = blankImage (100, 20, Colour (0xff808080));
        juce::Graphics g (image);
        lf.drawLabel (g, label);
        return image;
    };

    auto fromLookAndFeel = paint();
    EXPECT_GT (countNear (fromLookAndFeel, fromLookAndFeel.getBounds(), Colour (palette().text), 20), 10);
    // The looser tolerance of 60 catches any bluish pixel at all.
    EXPECT_EQ (countNear (fromLookAndFeel, fromLookAndFeel.getBounds(), juce::Colours::blue, 60), 0);

    label.setColour (juce::Label::textColourId, juce::Colours::red);
    auto own = paint();
    EXPECT_GT (countNear (own, own.getBounds(), juce::Colours::red, 20), 10);
}

TEST_F (Painters, StyledPanelBodies)
{
    const auto& p = palette();
    const juce::Rectangle<float> bounds (20, 20, 100, 60);
    const auto paint = [&] (Colour background)
    {
        auto image = blankImage (140, 110, background);
        juce::Graphics g (image);
        // The card occupies 20,20 to 120,80 inside a 140 by 110 image, leaving a margin to inspect
        // shadow, glow and ring.
        tezmo::ui::drawStyledPanel (g, bounds, p, style(), style().cornerRadius);
        return image;
    };

    // Flat: panel body, stroke outline.
    style().gradientFills = false;
    auto flat = paint (juce::Colours::black);
    EXPECT_TRUE (colourNear (flat.getPixelAt (70, 50), Colour (p.panel)));
    EXPECT_TRUE (colourNear (flat.getPixelAt (20, 50), Colour (p.stroke)));
    // Row 85 lies below the card's bottom edge at 80.
    EXPECT_TRUE (colourNear (flat.getPixelAt (70, 85), juce::Colours::black)); // no shadow by default

    // Gradient: lighter at the top than at the bottom.
    style().gradientFills = true;
    auto gradient = paint (juce::Colours::black);
    EXPECT_GT (gradient.getPixelAt (70, 22).getBrightness(), gradient.getPixelAt (70, 77).getBrightness());

    // Shadow under the card, moved down by 2 + 2.5 s.
    style().shadowStrength = 1.0f;
    // With strength 1 the shadow drops 4.5 pixels, so row 83, three below the card, shows black at
    // alpha 0.18 over the white background.
    auto shadowed = paint (juce::Colours::white);
    EXPECT_TRUE (colourNear (shadowed.getPixelAt (70, 83), juce::Colours::white.overlaidWith (juce::Colours::black.withAlpha (0.18f)), 3));
    style().shadowStrength = 0.0f;

    // Glass: see-through panel colour below the sheen, glow around it.
    style().glassPanels = true;
    style().glassOpacity = 0.5f;
    style().glowStrength = 1.0f;
    auto glass = paint (juce::Colours::white);
    // Expected glass body: the accent glow at alpha 0.12 over white, then the panel colour at the
    // glass opacity of 0.5.
    const auto glassBody = juce::Colours::white.overlaidWith (Colour (p.accentGlow).withAlpha (0.12f))
                               .overlaidWith (Colour (p.panel).withAlpha (0.5f));
    EXPECT_TRUE (colourNear (glass.getPixelAt (70, 70), glassBody, 3));
    EXPECT_FALSE (colourNear (glass.getPixelAt (70, 18), juce::Colours::white, 2));

    // Outer ring just outside the bounds.
    style() = tezmo::UiStyle();
    style().outerRing = true;
    auto ring = paint (juce::Colours::black);
    EXPECT_FALSE (colourNear (ring.getPixelAt (70, 18), juce::Colours::black, 10));
}

TEST_F (Painters, StyledPanelEffects)
{
    const juce::Rectangle<float> bounds (0, 0, 120, 90);
    const auto paint = [&] (juce::Rectangle<float> area)
    {
        auto image = blankImage (140, 110);
        juce::Graphics g (image);
        tezmo::ui::drawStyledPanel (g, area, palette(), style(), style().cornerRadius);
        return image;
    };

    // Vignette: darker corners than centre, and nothing outside the card.
    style().gradientFills = false;
    style().vignette = 1.0f;
    auto vignette = paint (bounds);
    EXPECT_LT (vignette.getPixelAt (10, 10).getBrightness(), vignette.getPixelAt (60, 45).getBrightness());
    // The card ends at 120,90, so 130,100 lies outside it and must stay black.
    EXPECT_TRUE (colourNear (vignette.getPixelAt (130, 100), juce::Colours::black));
    style().vignette = 0.0f;

    // Grain: the same dots at every paint, other dots elsewhere.
    style().grainAmount = 1.0f;
    // Every one of the 140 by 110 pixels must match between two paints of the same bounds, while a
    // one-pixel shift must change at least one pixel.
    const auto first = paint (bounds), again = paint (bounds), moved = paint (bounds.translated (1, 0));
    int same = 0, differentWhenMoved = 0;
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 140; ++x)
        {
            same += first.getPixelAt (x, y) == again.getPixelAt (x, y) ? 1 : 0;
            differentWhenMoved += first.getPixelAt (x, y) != moved.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_EQ (same, 140 * 110);
    EXPECT_GT (differentWhenMoved, 0);

    // Expected dot counts for two sizes and amounts; an amount of 0 gives no dots.
    EXPECT_EQ (tezmo::ui::grainDotCount (400, 300, 0.45f), 810);
    EXPECT_EQ (tezmo::ui::grainDotCount (1000, 800, 1.0f), 4000);
    EXPECT_EQ (tezmo::ui::grainDotCount (100, 100, 0.0f), 0);

    // Scanlines every third row.
    style().grainAmount = 0.0f;
    style().scanlines = true;
    auto lines = paint (bounds);
    // Rows 30 and 31 must differ, as only one of them carries a scanline.
    EXPECT_NE (lines.getPixelAt (60, 30), lines.getPixelAt (60, 31));

    // Zero-size cards draw nothing (and build no gradient between equal points).
    style() = tezmo::UiStyle();
    style().glassPanels = true;
    style().vignette = 1.0f;
    style().shadowStrength = 1.0f;
    for (const auto& empty : { juce::Rectangle<float> (10, 10, 0, 50), juce::Rectangle<float> (10, 10, 50, 0),
                               juce::Rectangle<float> (10, 10, 0, 0) })
    {
        auto image = paint (empty);
        // A tolerance of 0 requires every pixel to stay exactly black.
        EXPECT_EQ (countNear (image, image.getBounds(), juce::Colours::black, 0), 140 * 110);
    }
}

// Drawing each control at 0x0, 1x1 and 50x0 must simply return; SUCCEED only records that the loop
// finished.
TEST_F (Painters, ZeroSizeControlsPaintWithoutGradientsBetweenEqualPoints)
{
    palette().accent2 = 0xff0000ff; // angled accent gradients on
    juce::TextButton button ("x");
    button.getProperties().set ("primary", true);
    juce::ToggleButton toggle ("t");
    juce::ComboBox box;
    juce::Slider slider;

    auto image = blankImage (10, 10);
    juce::Graphics g (image);
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (50, 0) })
    {
        button.setSize (size.x, size.y);
        toggle.setSize (size.x, size.y);
        box.setSize (size.x, size.y);
        lf.drawButtonBackground (g, button, Colour(), true, false);
        lf.drawButtonText (g, button, true, false);
        lf.drawToggleButton (g, toggle, true, false);
        lf.drawComboBox (g, size.x, size.y, false, 0, 0, 0, 0, box);
        lf.drawLinearSlider (g, 0, 0, size.x, size.y, 0.0f, 0, 0, juce::Slider::LinearHorizontal, slider);
    }
    SUCCEED();
}

TEST (AngledGradient, DirectionFollowsTheAngle)
{
    // The centre is at 30,40 and the half-diagonal is sqrt(30² + 40²) = 50; the gradient runs 50
    // pixels either side of the centre along the angle.
    const juce::Rectangle<float> area (0, 0, 60, 80); // half-diagonal 50
    // At 90 degrees the points lie at y 40 - 50 = -10 and 40 + 50 = 90 on the centre column, with
    // red at the start.
    const auto down = tezmo::ui::makeAngledGradient (area, 90.0f, juce::Colours::red, juce::Colours::blue);
    EXPECT_NEAR (down.point1.x, 30.0f, 1e-3f);
    EXPECT_NEAR (down.point1.y, -10.0f, 1e-3f);
    EXPECT_NEAR (down.point2.y, 90.0f, 1e-3f);
    EXPECT_EQ (down.getColourAtPosition (0.0), juce::Colours::red);

    // At 0 degrees they lie at x 30 - 50 = -20 and 30 + 50 = 80 on the centre row.
    const auto across = tezmo::ui::makeAngledGradient (area, 0.0f, juce::Colours::red, juce::Colours::blue);
    EXPECT_NEAR (across.point1.x, -20.0f, 1e-3f);
    EXPECT_NEAR (across.point2.x, 80.0f, 1e-3f);
    EXPECT_NEAR (across.point2.y, 40.0f, 1e-3f);
}

// A combo box's list has the rows, and so the type, of every other pop-up list, whatever the
// height of the box: a settings row's short box once got a much smaller font than a tall one's.
TEST_F (Painters, ComboBoxListsHaveTheRowsOfEveryOtherPopUp)
{
    int ideal = 0, popUpRow = 0;
    // With a standard height of -1 this yields the row height of an ordinary pop-up menu item,
    // which must be taller than 16.
    lf.getIdealPopupMenuItemSize ("Ag", false, -1, ideal, popUpRow);
    ASSERT_GT (popUpRow, 16);

    for (const int boxHeight : { 16, 24, 40 })
    {
        juce::ComboBox box;
        box.setLookAndFeel (&lf);
        box.setBounds (0, 0, 300, boxHeight);
        // Finds the box's own text label among its children, which getOptionsForComboBoxPopupMenu
        // takes as an argument.
        juce::Label* label = nullptr;
        for (auto* child : box.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                label = l;
        ASSERT_NE (label, nullptr);
        // The list rows must be at least as tall as an ordinary pop-up row and as the label,
        // whatever the box height.
        const int rows = lf.getOptionsForComboBoxPopupMenu (box, *label).getStandardItemHeight();
        EXPECT_GE (rows, popUpRow) << "a box " << boxHeight << " pixels high";
        EXPECT_GE (rows, label->getHeight()) << "a box " << boxHeight << " pixels high";
        box.setLookAndFeel (nullptr);
    }
}
