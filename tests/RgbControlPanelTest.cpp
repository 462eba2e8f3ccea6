/*
 * Tests the colour hex parser, swatch painting under scroll clips, and the RGB control panel
 * driving a real engine. The fixture builds a look-and-feel, a theme manager and an engine, then a
 * panel whose `onSettingsChanged` counts every push into `changes`. Each panel test works the
 * controls or the panel's helpers (`addStop`, `removeStop`, `applyStopHex`, `openStopPicker`). It
 * then checks the engine's settings, the controls' alpha and bounds, and that count. The picker
 * tests keep a `SafePointer` to the open selector, so they can still drive it after its rows are
 * rebuilt or the panel is gone, and then wait for it to be deleted.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "FreshWorkingDirectory.h"
#include "PainterTestUtil.h"
#include "PumpUntil.h"
#include "Themes/ColourEditing.h"
#include "Themes/RgbControlPanel.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"

using tezmo::RgbSettings;
using tezmo::ui::RgbControlPanel;

namespace
{
    // The panel headless over a real engine; colour pickers are driven through their selectors.
    class RgbControlPanelTest : public painter_test::StyleGuard
    {
    protected:
        void SetUp() override
        {
            // The base set-up runs first, so the panel is built under the style state the guard
            // establishes.
            StyleGuard::SetUp();
            makePanel();
        }

        void TearDown() override
        {
            // The panel is destroyed before the guard tears down. It goes while the engine and
            // style it was built against still exist.
            panel.reset();
            StyleGuard::TearDown();
        }

        void makePanel()
        {
            // Resetting first destroys the old panel before the new one is constructed, so only
            // one panel is attached to the engine at a time.
            panel.reset();
            panel = std::make_unique<RgbControlPanel> (engine);
            panel->onSettingsChanged = [this] { ++changes; };
            // The counter is zeroed after the callback is attached, so a rebuilt panel starts
            // counting from nothing; construction itself is never counted.
            changes = 0;
        }

        // What the open picker's user does: the selector reports the change to its listeners.
        static void pickColour (juce::ColourSelector& selector, juce::uint32 argb)
        {
            // `sendNotification` only posts the change message. Dispatching it here runs the
            // selector's listeners synchronously, before the test checks anything.
            selector.setCurrentColour (juce::Colour (argb), juce::sendNotification);
            selector.dispatchPendingMessages();
        }

        // Members are built in declaration order: the themes need the look-and-feel, and the
        // engine needs both. The panel is declared last, so it is destroyed first.
        tezmo::test::FreshWorkingDirectory work;
        tezmo::ui::LookAndFeel lookAndFeel;
        tezmo::ThemeManager themes { lookAndFeel };
        tezmo::ui::RgbEngine engine { lookAndFeel, themes };
        std::unique_ptr<RgbControlPanel> panel;
        int changes = 0;
    };
}

TEST (ColourEditingTest, EditorHexFieldsAcceptSixOrEightDigitsOnly)
{
    // Surrounding whitespace is trimmed and the `#` is optional. Six digits come back opaque, and
    // eight keep their alpha byte. Wrong lengths, a doubled `#`, a non-hex digit and the empty
    // string all yield no value.
    const struct { const char* text; std::optional<juce::uint32> expected; } cases[] = {
        { "#12ab34", 0xff12ab34u }, { "  #12AB34\t", 0xff12ab34u }, { "12ab34", 0xff12ab34u },
        { "#8012ab34", 0x8012ab34u }, { "00abcdef", 0x00abcdefu },
        { "#12345", std::nullopt }, { "#1234567", std::nullopt }, { "##123456", std::nullopt },
        { "#12g456", std::nullopt }, { "#ff12ab3x", std::nullopt }, { "", std::nullopt }, { "#123456789", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tezmo::parseEditorHex (c.text), c.expected) << c.text;

    // The display text drops the alpha byte: `0x80012345` becomes `#012345`.
    EXPECT_EQ (tezmo::toRgbHexText (0x80012345u), "#012345");
}

// A swatch scrolled part way out of its page is painted under a clip that shows a strip of it
// (a few rows at its top or bottom edge, a few columns at a side). A see-through colour shows a
// checkerboard under it, cut to the swatch's rounded corners; the framework's own checkerboard
// copied overlapping memory there (seen by the sanitizers). Each strip shows the pixels of the
// whole swatch painted unclipped, inside its outline.
TEST (ColourEditingTest, SeeThroughSwatchPaintsTheSameUnderTheClipsOfAScroll)
{
    tezmo::ui::ColourSwatchButton swatch;
    swatch.setColour (juce::TextButton::buttonColourId, juce::Colour (0x8011aa22u));
    swatch.setSize (44, 32);   // as both editors lay it out
    const int w = swatch.getWidth(), h = swatch.getHeight();

    // The image is 16 pixels larger each way so that the (7, 5) origin still fits. The clip is
    // moved by the origin before the origin is set, so it lands on the swatch where it is drawn.
    const auto paint = [&] (juce::Point<int> origin, juce::Rectangle<int> shown)
    {
        juce::Image image (juce::Image::ARGB, w + 16, h + 16, true);
        juce::Graphics g (image);
        g.reduceClipRegion (shown + origin);
        g.setOrigin (origin);
        swatch.paintEntireComponent (g, false);
        return image;
    };

    const juce::Point<int> at0 { 0, 0 };
    const auto whole = paint (at0, swatch.getLocalBounds());
    // The checkerboard shows through: two tones across the middle row.
    EXPECT_NE (whole.getPixelAt (w / 2 - 3, h / 2 - 3), whole.getPixelAt (w / 2 + 3, h / 2 - 3));

    std::vector<juce::Rectangle<int>> strips;
    // For the 44 by 32 swatch this gives 32 top and 32 bottom strips, then 44 left and 44 right
    // strips. That is 152 clips, each painted at two origins.
    for (int k = 1; k <= h; ++k)
    {
        strips.push_back ({ 0, 0, w, k });
        strips.push_back ({ 0, h - k, w, k });
    }
    for (int k = 1; k <= w; ++k)
    {
        strips.push_back ({ 0, 0, k, h });
        strips.push_back ({ w - k, 0, k, h });
    }

    int differing = 0;
    // The second origin puts the swatch off the image's corner, so offsets in the clipped path are
    // exercised too.
    for (const auto origin : { at0, juce::Point<int> (7, 5) })
        for (const auto& shown : strips)
        {
            const auto image = paint (origin, shown);
            // Inside the outline: the renderer rounds the corners' edges a little differently
            // when the clip cuts the shape.
            const auto inside = shown.getIntersection (swatch.getLocalBounds().reduced (2));
            for (int y = inside.getY(); y < inside.getBottom(); ++y)
                for (int x = inside.getX(); x < inside.getRight(); ++x)
                {
                    // The clipped image is read at the origin's offset, while the reference is
                    // always read in swatch-local coordinates.
                    const auto a = image.getPixelAt (x + origin.x, y + origin.y), b = whole.getPixelAt (x, y);
                    const auto apart = [&] (juce::uint8 (juce::Colour::*channel)() const noexcept)
                    {
                        // Each channel may differ by up to 2 levels before a pixel counts as
                        // different.
                        return std::abs ((int) (a.*channel)() - (int) (b.*channel)()) > 2;
                    };
                    if (apart (&juce::Colour::getRed) || apart (&juce::Colour::getGreen) || apart (&juce::Colour::getBlue)
                        || apart (&juce::Colour::getAlpha))
                        if (++differing <= 5)
                            ADD_FAILURE() << "at " << x << "," << y << " under " << shown.toString() << " from "
                                          << origin.toString() << ": " << a.toDisplayString (true) << " not "
                                          << b.toDisplayString (true);
                }
        }
    EXPECT_EQ (differing, 0);
}

TEST_F (RgbControlPanelTest, ModeChoicePushesToTheEngineOnceAndDimsUnusedControls)
{
    // Selecting with a synchronous notification runs the panel's handler before the next line, so
    // the engine already holds mode 5.
    panel->modeBox.setSelectedItemIndex (5, juce::sendNotificationSync); // "Strobe Rainbow"
    EXPECT_EQ (panel->modeBox.getText(), "Strobe Rainbow");
    EXPECT_EQ (engine.getMode(), 5);
    EXPECT_TRUE (engine.isCycling());
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (panel->saturationSlider.getAlpha(), 1.0f);
    EXPECT_EQ (panel->strobeSlider.getAlpha(), 1.0f);
    // In this mode the gradient stop controls are dimmed to 0.4 alpha, while saturation and strobe
    // stay fully opaque.
    EXPECT_FLOAT_EQ (panel->stopRows[0]->swatchButton.getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (panel->addStopButton.getAlpha(), 0.4f);

    panel->modeBox.setSelectedItemIndex (3, juce::sendNotificationSync); // "Pulse / Breathe"
    for (auto* dimmed : std::initializer_list<juce::Component*> { &panel->saturationSlider, &panel->strobeSlider,
                                                                  &panel->stopRows[2]->hexEditor, &panel->removeStopButton })
        EXPECT_FLOAT_EQ (dimmed->getAlpha(), 0.4f);
    EXPECT_EQ (panel->saturationLabel.getAlpha(), 1.0f);
    EXPECT_EQ (panel->speedSlider.getAlpha(), 1.0f);

    panel->modeBox.setSelectedItemIndex (6, juce::sendNotificationSync); // "Chase"
    EXPECT_EQ (panel->stopRows[0]->swatchButton.getAlpha(), 1.0f);
    // Three selections give three pushes, one each.
    EXPECT_EQ (changes, 3);

    // Sliders and the tint toggle write their field and push once each.
    panel->brightnessSlider.setValue (1.2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine.getSettings().brightness, 1.2f);
    // The toggle's state is set without notifying, then `onClick` is called directly, as a click
    // would.
    panel->tintToggle.setToggleState (true, juce::dontSendNotification);
    panel->tintToggle.onClick();
    EXPECT_TRUE (engine.getSettings().applyToBackground);
    // The three mode changes, the slider and the toggle make five pushes.
    EXPECT_EQ (changes, 5);
    EXPECT_EQ (engine.getSettings(), panel->getWorkingSettings());
}

TEST_F (RgbControlPanelTest, StopsGrowByHueStepsBetweenTwoAndEightAndSetTheHeight)
{
    // Default stops give 536. The later heights (746 at eight stops, 494 at two) differ by 42 per
    // row, which puts the default count at three.
    EXPECT_EQ (panel->getPreferredHeight(), 536);

    for (int i = 0; i < 6; ++i)
        panel->addStop(); // the sixth press does nothing
    const auto& stops = engine.getSettings().gradientStops;
    ASSERT_EQ (stops.size(), 8u);
    EXPECT_EQ (panel->stopRows.size(), 8u);
    EXPECT_EQ (panel->getPreferredHeight(), 746);
    // Only five of the six presses add a stop, and a press refused at the cap of eight does not
    // push.
    EXPECT_EQ (changes, 5);
    // Stops from index 3 on are the added ones. Each one is 0.15 further round the hue circle than
    // the one before, wrapped at 1, and fully opaque.
    for (size_t i = 3; i < stops.size(); ++i)
    {
        const float expected = std::fmod (juce::Colour (stops[i - 1]).getHue() + 0.15f, 1.0f);
        EXPECT_NEAR (juce::Colour (stops[i]).getHue(), expected, 0.01f) << i;
        EXPECT_EQ (stops[i] >> 24, 0xffu);
    }
    EXPECT_EQ (panel->stopRows[7]->hexEditor.getText(), tezmo::toRgbHexText (stops[7]));

    for (int i = 0; i < 7; ++i)
        panel->removeStop(); // stops at two
    EXPECT_EQ (engine.getSettings().gradientStops.size(), 2u);
    EXPECT_EQ (panel->getPreferredHeight(), 494);
    // Going from eight stops to two takes six removals that push; the seventh press is refused
    // without pushing.
    EXPECT_EQ (changes, 5 + 6);

    // The rows are laid out in the panel's order: the last stop row sits above the buttons.
    panel->setSize (600, panel->getPreferredHeight());
    EXPECT_EQ (panel->stopRows[1]->swatchButton.getBounds(), juce::Rectangle<int> (6, 388, 44, 32));
    EXPECT_EQ (panel->stopRows[1]->hexEditor.getBounds(), juce::Rectangle<int> (60, 386, 140, 36));
    EXPECT_EQ (panel->addStopButton.getBounds(), juce::Rectangle<int> (4, 428, 292, 30));
    EXPECT_EQ (panel->previewSwatch.getBounds(), juce::Rectangle<int> (562, 100, 32, 24));
}

TEST_F (RgbControlPanelTest, SavedValuesOutsideTheControlsAreKeptUntilChanged)
{
    RgbSettings saved;
    saved.mode = 9;
    saved.speedHz = 10.0f;
    engine.applySettings (saved);
    makePanel();

    // Mode 9 has no entry in the box, so nothing is selected, yet the working settings still carry
    // 9.
    EXPECT_EQ (panel->modeBox.getSelectedId(), 0);
    // The slider shows 5.0 while the working settings and the engine keep the saved 10 Hz.
    EXPECT_EQ (panel->speedSlider.getValue(), 5.0);
    EXPECT_EQ (panel->getWorkingSettings().speedHz, 10.0f);
    EXPECT_EQ (engine.getSettings().speedHz, 10.0f);
    // Building a panel from existing engine settings does not push.
    EXPECT_EQ (changes, 0);

    // Another change pushes the kept values as they are.
    panel->tintToggle.setToggleState (true, juce::dontSendNotification);
    panel->tintToggle.onClick();
    EXPECT_EQ (engine.getSettings().speedHz, 10.0f);
    EXPECT_EQ (engine.getSettings().mode, 9);
}

TEST_F (RgbControlPanelTest, HexFieldsStoreValidColoursAndRestoreInvalidOnes)
{
    auto& editor = panel->stopRows[1]->hexEditor;

    editor.setText ("  #12ab34 ", juce::dontSendNotification);
    // Surrounding whitespace is trimmed and the value is stored opaque, with one push.
    panel->applyStopHex (editor, 1);
    EXPECT_EQ (engine.getSettings().gradientStops[1], 0xff12ab34u);
    EXPECT_EQ (panel->footerLabel.getText(), "");
    EXPECT_EQ (changes, 1);

    editor.setText ("#8011aa22", juce::dontSendNotification);
    panel->applyStopHex (editor, 1);
    EXPECT_EQ (engine.getSettings().gradientStops[1], 0x8011aa22u);
    // The engine keeps the typed alpha of 0x80, but the field is rewritten with six digits; the
    // swatch keeps the alpha.
    EXPECT_EQ (editor.getText(), "#11aa22");
    EXPECT_EQ (panel->stopRows[1]->swatchButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0x8011aa22u);

    editor.setText ("#12345", juce::dontSendNotification);
    panel->applyStopHex (editor, 1);
    // An invalid entry shows the error in the palette's danger colour. It puts back the last good
    // text and leaves the stop and the count unchanged.
    EXPECT_EQ (panel->footerLabel.getText(), "Invalid hex colour, use #RRGGBB");
    EXPECT_EQ (tezmo::ui::labelTextColour (panel->footerLabel).getARGB(), palette().danger);
    EXPECT_EQ (editor.getText(), "#11aa22");
    EXPECT_EQ (engine.getSettings().gradientStops[1], 0x8011aa22u);
    EXPECT_EQ (changes, 2);

    // An index past the stops is ignored.
    panel->applyStopHex (editor, 7);
    EXPECT_EQ (changes, 2);
}

TEST_F (RgbControlPanelTest, PickedColoursAreStoredOpaque)
{
    panel->openStopPicker (0);
    auto* selector = panel->getPicker().getSelector();
    ASSERT_NE (selector, nullptr);
    // The picker opens on the stop's current colour.
    EXPECT_EQ (selector->getCurrentColour().getARGB(), RgbSettings::defaultGradientStops()[0]);

    pickColour (*selector, 0x80123456);
    // The picked alpha of 0x80 is replaced by 0xff before storing, and the field and swatch show
    // the opaque value.
    EXPECT_EQ (engine.getSettings().gradientStops[0], 0xff123456u);
    EXPECT_EQ (panel->stopRows[0]->hexEditor.getText(), "#123456");
    EXPECT_EQ (panel->stopRows[0]->swatchButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff123456u);
    EXPECT_EQ (changes, 1);
}

TEST_F (RgbControlPanelTest, RebuiltRowsCloseTheOpenPickerAndIgnoreItsChanges)
{
    panel->openStopPicker (2);
    // A `SafePointer` becomes null once the selector is deleted, so the later calls never touch
    // freed memory.
    juce::Component::SafePointer<juce::ColourSelector> selector (panel->getPicker().getSelector());
    ASSERT_NE (selector.getComponent(), nullptr);

    // Remove and add keep the count; the rows behind the picker are new ones.
    panel->removeStop();
    // One remove and one add leave three stops, but the rows are rebuilt, so the picker tied to
    // the old row 2 is closed.
    panel->addStop();
    EXPECT_EQ (panel->getPicker().getSelector(), nullptr);
    const auto stopsBefore = engine.getSettings().gradientStops;
    const int changesBefore = changes;

    if (selector != nullptr)
        pickColour (*selector, 0xff00ff00);
    EXPECT_EQ (engine.getSettings().gradientStops, stopsBefore);
    EXPECT_EQ (panel->stopRows[2]->hexEditor.getText(), tezmo::toRgbHexText (stopsBefore[2]));
    EXPECT_EQ (changes, changesBefore);

    // The closed box goes with the message loop.
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return selector == nullptr; }));
}

TEST_F (RgbControlPanelTest, APanelDestroyedWithItsPickerOpenIsNeverCalledBack)
{
    panel->openStopPicker (0);
    juce::Component::SafePointer<juce::ColourSelector> selector (panel->getPicker().getSelector());
    // The panel goes while its picker is still open.
    panel.reset();

    if (selector != nullptr)
        pickColour (*selector, 0xff00ff00);
    // A colour picked after the panel is gone must not reach its callback, so the count stays at
    // zero.
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return selector == nullptr; }));
}
