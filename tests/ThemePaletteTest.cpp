/*
 * Checks the theme palette's defaults and how the look-and-feel turns the palette into framework
 * colours and a mouse cursor. The fixture copies the shared palette before each test and writes it
 * back afterwards. It also gives each test a new temporary folder, which writePng fills with
 * single-colour PNG files. Most tests edit the shared palette, call applyPalette on a LookAndFeel,
 * then read colours through findColour or the cursor through getThemeCursor. scaleCursorPicture
 * and makeThemeCursor are called directly with hand-built images and paths.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "UI/LookAndFeel.h"
#include "UI/ThemePalette.h"

using tezmo::ThemePalette;
using tezmo::ui::LookAndFeel;

namespace
{
    // Restores the process-wide palette after each test.
    class PaletteTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // getCurrent returns one process-wide object, so restoring this copy in TearDown keeps
            // each test's edits out of the tests that run after it.
            saved = ThemePalette::getCurrent();
            // getNonexistentChildFile picks an unused name, so each test gets an empty folder that
            // TearDown can delete whole.
            dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("palette", "", false);
            ASSERT_TRUE (dir.createDirectory().wasOk());
        }

        void TearDown() override
        {
            ThemePalette::getCurrent() = saved;
            dir.deleteRecursively();
        }

        static void writePng (const juce::File& file, int w, int h, juce::Colour colour = juce::Colours::red)
        {
            juce::Image image (juce::Image::ARGB, w, h, true);
            image.clear (image.getBounds(), colour);
            // FileOutputStream writes after an existing file's bytes, so without this delete a
            // rewritten file would hold old data ahead of the new PNG.
            file.deleteFile();
            juce::FileOutputStream out (file);
            // An ASSERT in a void helper only leaves the helper; the calling test keeps running
            // after a failed write.
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }

        ThemePalette saved;
        juce::File dir;
    };
}

TEST_F (PaletteTest, FreshPaletteIsDefaultGreen)
{
    const ThemePalette p;
    EXPECT_EQ (p.bg, 0xff0a0a0au);
    EXPECT_EQ (p.panel, 0xff121212u);
    EXPECT_EQ (p.panelAlt, 0xff181818u);
    EXPECT_EQ (p.stroke, 0xff2a2a2au);
    EXPECT_EQ (p.accent, 0xff2ee66bu);
    EXPECT_EQ (p.accentDim, 0xff1d8a45u);
    EXPECT_EQ (p.accentGlow, 0x552ee66bu);
    EXPECT_EQ (p.text, 0xffe8f5ecu);
    EXPECT_EQ (p.textDim, 0xff8fa398u);
    EXPECT_EQ (p.danger, 0xffe6543fu);
    EXPECT_EQ (p.accent2, p.accent);
    EXPECT_FALSE (p.hasAccentGradient());
    // Every optional role defaults to 0, an alpha of zero, which applyPalette treats as unset and
    // replaces with a base colour.
    for (auto role : { p.textHover, p.buttonHover, p.sliderTrack, p.sliderThumb, p.scrollbarThumb,
                       p.tooltipBg, p.tooltipText, p.selectionBg, p.linkColour, p.focusRing })
        EXPECT_EQ (role, 0u);
    EXPECT_EQ (p.cursorStyle, "default");
    EXPECT_TRUE (p.cursorImage.isEmpty());
    EXPECT_EQ (p.cursorSize, 32);
    EXPECT_EQ (p.cursorHotspotX, 0.0f);
    EXPECT_EQ (p.cursorHotspotY, 0.0f);

    // One shared instance.
    EXPECT_EQ (&ThemePalette::getCurrent(), &ThemePalette::getCurrent());
}

TEST_F (PaletteTest, ApplyPaletteSetsFrameworkColoursWithRoleFallbacks)
{
    LookAndFeel lf;
    auto& p = ThemePalette::getCurrent();
    // Starting from a default palette means only the fields set below differ from known values,
    // whatever earlier tests left behind.
    p = ThemePalette();
    p.bg = 0xff010203;
    p.focusRing = 0x00ff0000;      // alpha 0: unset, falls back to accent
    p.scrollbarThumb = 0x01000000; // alpha 1: set, used as it is
    p.tooltipText = 0xffc0d0e0;   // reads on the tooltip's panelAlt: kept as it is
    lf.applyPalette();

    // Returning raw ARGB lets each check compare directly with the uint32 palette fields.
    const auto colour = [&lf] (int id) { return lf.findColour (id).getARGB(); };
    EXPECT_EQ (colour (juce::ResizableWindow::backgroundColourId), 0xff010203u);
    // Text on a button that is switched on takes bg, so it reads against the accent-coloured
    // button.
    EXPECT_EQ (colour (juce::TextButton::textColourOnId), 0xff010203u);
    EXPECT_EQ (colour (juce::TextButton::buttonColourId), p.panelAlt);
    EXPECT_EQ (colour (juce::ComboBox::outlineColourId), p.accent);
    EXPECT_EQ (colour (juce::Slider::trackColourId), p.accentDim);
    EXPECT_EQ (colour (juce::Label::textColourId), p.text);
    EXPECT_EQ (colour (juce::TextEditor::outlineColourId), p.stroke);
    EXPECT_EQ (colour (juce::TextEditor::focusedOutlineColourId), p.accent);
    EXPECT_EQ (colour (juce::ScrollBar::thumbColourId), 0x01000000u);
    // With selectionBg unset, the highlight keeps accentDim's RGB at half alpha: 0x1d8a45 with
    // alpha 0x80.
    EXPECT_EQ (colour (juce::TextEditor::highlightColourId), 0x801d8a45u);
    EXPECT_EQ (colour (juce::PopupMenu::backgroundColourId), p.panel);
    EXPECT_EQ (colour (juce::PopupMenu::highlightedTextColourId), p.text);
    EXPECT_EQ (colour (juce::TooltipWindow::backgroundColourId), p.panelAlt);
    EXPECT_EQ (colour (juce::TooltipWindow::textColourId), 0xffc0d0e0u);
    EXPECT_EQ (colour (juce::HyperlinkButton::textColourId), p.accent);

    // Setting the roles and applying again shows that a set role replaces its fallback, and that
    // applyPalette can run repeatedly on one LookAndFeel.
    p.selectionBg = 0xff445566;
    p.textHover = 0xffabcdef;
    p.linkColour = 0xff0000ff;
    lf.applyPalette();
    EXPECT_EQ (colour (juce::TextEditor::highlightColourId), 0xff445566u);
    EXPECT_EQ (colour (juce::PopupMenu::highlightedTextColourId), 0xffabcdefu);
    EXPECT_EQ (colour (juce::HyperlinkButton::textColourId), 0xff0000ffu);
}

TEST_F (PaletteTest, ThemeCursorStyles)
{
    struct Case { const char* style; bool hasCursor; juce::MouseCursor::StandardCursorType type; };
    // Style names match exactly: "Hand" fails where "hand" works, and "default", an unknown name,
    // or "custom" without an image all give no theme cursor.
    const Case cases[] = {
        { "default", false, {} },
        { "hand", true, juce::MouseCursor::PointingHandCursor },
        { "crosshair", true, juce::MouseCursor::CrosshairCursor },
        { "ibeam", true, juce::MouseCursor::IBeamCursor },
        { "none", true, juce::MouseCursor::NoCursor },
        { "Hand", false, {} },
        { "custom", false, {} }, // no image named
        { "sparkles", false, {} },
    };

    LookAndFeel lf;
    for (const auto& c : cases)
    {
        ThemePalette::getCurrent().cursorStyle = c.style;
        lf.applyPalette();
        // ASSERT ends the loop on a mismatch, so the dereference below never reads an empty
        // optional.
        ASSERT_EQ (lf.getThemeCursor().has_value(), c.hasCursor) << c.style;
        if (c.hasCursor)
            EXPECT_TRUE (*lf.getThemeCursor() == c.type) << c.style;
    }
}

TEST_F (PaletteTest, CustomCursorPictureScaling)
{
    struct Case { int w, h, size; float hx, hy; int outW, outH, spotX, spotY; };
    // The longer side is scaled to size and the other keeps the ratio. For example, 16x48 at 24
    // becomes 8x24, and a hotspot of (-1, 0.25) clamps to (0, 0.25), giving (0, 6). For 3x1000 at
    // 32, the width falls below one pixel and is raised to 1.
    const Case cases[] = {
        { 64, 32, 32, 0.0f, 0.0f, 32, 16, 0, 0 },
        { 64, 32, 4, 0.0f, 0.0f, 8, 4, 0, 0 },    // never below 8 pixels
        { 64, 32, 32, 0.5f, 1.5f, 32, 16, 16, 16 }, // fractions clamped to 0..1
        { 16, 48, 24, -1.0f, 0.25f, 8, 24, 0, 6 },
        { 3, 1000, 32, 0.0f, 0.0f, 1, 32, 0, 0 },  // never below 1 pixel
    };

    for (const auto& c : cases)
    {
        juce::Image source (juce::Image::ARGB, c.w, c.h, true);
        const auto picture = tezmo::ui::scaleCursorPicture (source, c.size, c.hx, c.hy);
        EXPECT_EQ (picture.image.getWidth(), c.outW) << c.w << "x" << c.h << " size " << c.size;
        EXPECT_EQ (picture.image.getHeight(), c.outH) << c.w << "x" << c.h << " size " << c.size;
        EXPECT_EQ (picture.hotspot, juce::Point<int> (c.spotX, c.spotY)) << c.w << "x" << c.h;
    }

    // The picture is drawn scaled, not left blank.
    juce::Image red (juce::Image::ARGB, 64, 32, true);
    red.clear (red.getBounds(), juce::Colours::red);
    const auto picture = tezmo::ui::scaleCursorPicture (red, 32, 0, 0);
    // (16, 8) is the centre of the 32x16 result.
    EXPECT_EQ (picture.image.getPixelAt (16, 8).getARGB(), juce::Colours::red.getARGB());
}

TEST_F (PaletteTest, CustomCursorFileResolution)
{
    // arrow.png sits in the folder, abs.png sits in a subfolder, and broken.png is text, not an
    // image.
    writePng (dir.getChildFile ("arrow.png"), 20, 20);
    const auto other = dir.getChildFile ("elsewhere");
    ASSERT_TRUE (other.createDirectory().wasOk());
    writePng (other.getChildFile ("abs.png"), 20, 20);
    dir.getChildFile ("broken.png").replaceWithText ("not an image");

    ThemePalette p;
    p.cursorStyle = "custom";
    const auto folder = dir.getFullPathName();

    p.cursorImage = "arrow.png";
    EXPECT_TRUE (tezmo::ui::makeThemeCursor (p, folder).has_value());
    // A relative name resolves only against the folder passed in, and the subfolder has no
    // arrow.png.
    EXPECT_FALSE (tezmo::ui::makeThemeCursor (p, other.getFullPathName()).has_value());

    p.cursorImage = other.getChildFile ("abs.png").getFullPathName(); // absolute: folder ignored
    EXPECT_TRUE (tezmo::ui::makeThemeCursor (p, folder).has_value());
    // An absolute path loads even with an empty folder.
    EXPECT_TRUE (tezmo::ui::makeThemeCursor (p, "").has_value());

    p.cursorImage = "elsewhere\\abs.png"; // saved on Windows
    EXPECT_TRUE (tezmo::ui::makeThemeCursor (p, folder).has_value());

    // A missing file, an undecodable file and an empty name each give no cursor.
    for (const char* bad : { "missing.png", "broken.png", "" })
    {
        p.cursorImage = bad;
        EXPECT_FALSE (tezmo::ui::makeThemeCursor (p, folder).has_value()) << bad;
    }
}

TEST_F (PaletteTest, CustomCursorIsDecodedOnceWhileUnchanged)
{
    const auto file = dir.getChildFile ("cursor.png");
    writePng (file, 64, 32);

    LookAndFeel lf;
    auto& p = ThemePalette::getCurrent();
    p.cursorStyle = "custom";
    p.cursorImage = "cursor.png";
    lf.setCursorImageFolder (dir.getFullPathName());
    ASSERT_TRUE (lf.getThemeCursor().has_value());
    // This copy is kept to compare against the cursor after repeated applies and after a size
    // change.
    const auto first = *lf.getThemeCursor();

    // The colour cycler applies the palette many times a second.
    for (int i = 0; i < 200; ++i)
    {
        p.accent = 0xff000000u | (juce::uint32) i;
        lf.applyPalette();
    }
    // Two hundred colour-only applies reuse the picture, so the count stays at the single decode
    // from the first cursor build.
    EXPECT_EQ (lf.getCursorImageDecodeCount(), 1);
    EXPECT_TRUE (*lf.getThemeCursor() == first);

    // New cursor settings rebuild the cursor from the kept picture.
    p.cursorSize = 48;
    lf.applyPalette();
    EXPECT_EQ (lf.getCursorImageDecodeCount(), 1);
    // A new size builds a different cursor from the kept picture without reading the file again.
    EXPECT_TRUE (*lf.getThemeCursor() != first);

    // A changed file is read again; a removed one leaves no theme cursor.
    writePng (file, 100, 32, juce::Colours::blue);
    // After the file is rewritten with other contents, the next apply reads it again.
    lf.applyPalette();
    EXPECT_EQ (lf.getCursorImageDecodeCount(), 2);
    file.deleteFile();
    lf.applyPalette();
    // Once the file is deleted, the next apply leaves no theme cursor at all.
    EXPECT_FALSE (lf.getThemeCursor().has_value());
}

TEST_F (PaletteTest, ThemeCursorOnlyReplacesTheNormalCursor)
{
    LookAndFeel lf;
    ThemePalette::getCurrent().cursorStyle = "crosshair";
    lf.applyPalette();

    juce::Component parent, child;
    juce::TextEditor editor;
    parent.addChildComponent (child);
    parent.addChildComponent (editor);

    EXPECT_TRUE (lf.getMouseCursorFor (parent) == juce::MouseCursor::CrosshairCursor);
    // The theme cursor replaces only the normal cursor; the TextEditor keeps its I-beam.
    EXPECT_TRUE (lf.getMouseCursorFor (editor) == juce::MouseCursor::IBeamCursor);

    // A child asking for its parent's cursor gets what the parent asks for.
    child.setMouseCursor (juce::MouseCursor::ParentCursor);
    parent.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    EXPECT_TRUE (lf.getMouseCursorFor (child) == juce::MouseCursor::PointingHandCursor);
    parent.setMouseCursor (juce::MouseCursor::NormalCursor);
    // A child set to ParentCursor resolves through its parent, so it gets the theme cursor only
    // while the parent asks for the normal one.
    EXPECT_TRUE (lf.getMouseCursorFor (child) == juce::MouseCursor::CrosshairCursor);

    ThemePalette::getCurrent().cursorStyle = "default";
    lf.applyPalette();
    // Switching back to "default" removes the replacement, and plain components get the normal
    // cursor again.
    EXPECT_TRUE (lf.getMouseCursorFor (parent) == juce::MouseCursor::NormalCursor);
}
