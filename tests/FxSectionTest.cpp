/*
 * Tests FxSection, a panel with a header and stacked rows for sliders, choices, toggles, buttons
 * and custom components. Each test adds rows through the add* methods and checks the widgets they
 * return or the `rows` entries. The tests cover how rows format their captions, fire callbacks,
 * lay themselves out, fold away on header clicks and paint. Clicks on the header go straight to
 * `mouseUp` through the fixture's `click` helper. Button clicks arrive later as messages, so those
 * tests run the message loop with `pumpUntil` before checking.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "PainterTestUtil.h"
#include "PumpUntil.h"
#include "UI/FxSection.h"
#include "UI/LookAndFeel.h"

using namespace painter_test;
using tezmo::ui::FxSection;

namespace
{
    class Section : public StyleGuard
    {
    protected:
        // Builds a one-click mouse-up at x = 100 and the given y, with down and up at the same
        // place and time, and hands it straight to `mouseUp`. This tests the header hit rule
        // without a real mouse. `dragged` sets the event's was-dragged flag.
        static void click (FxSection& section, float y, bool dragged = false)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::Point<float> at (100.0f, y);
            section.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                               juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                               &section, &section, now, at, now, 1, dragged));
        }

        // Runs the message loop until the condition holds (button clicks arrive as messages).
        static bool pumpUntil (const std::function<bool()>& done) { return tezmo::test::pumpUntil (done); }
    };
}

TEST_F (Section, SliderRowCaptionIsUpdatedBeforeItsCallback)
{
    FxSection section ("Delay", "D");
    juce::Label* caption = nullptr;
    std::vector<std::pair<double, juce::String>> calls;

    // `caption` is still null here, and it can only be set once the row exists. The callback must
    // therefore not fire while the slider is being added; `calls` stays empty until `setValue`.
    // The trailing 2 is the decimal count used in "Mix: 0.50".
    auto* slider = section.addSlider ("Mix", 0.0, 1.0, 0.5, [&] (double v) { calls.emplace_back (v, caption->getText()); }, 2);
    caption = &section.rows.back()->label;

    EXPECT_EQ (caption->getText(), "Mix: 0.50");
    EXPECT_EQ (tezmo::ui::labelTextColour (*caption).getARGB(), palette().text);
    EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
    // An interval of 0 leaves the slider continuous, so 0.75 is kept exactly rather than snapped.
    EXPECT_EQ (slider->getInterval(), 0.0);

    slider->setValue (0.75, juce::sendNotificationSync);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].first, 0.75);
    // The callback already sees "Mix: 0.75", so the caption is rewritten before the user callback
    // runs.
    EXPECT_EQ (calls[0].second, "Mix: 0.75");
}

TEST_F (Section, ValueLabels)
{
    // A decimal count of 0 does not round: 440 prints as "440" but 0.25 stays "0.25". Counts above
    // 0 pad, so -3 with 1 decimal gives "-3.0".
    const std::tuple<double, int, const char*> cases[] = {
        { 1.5, 2, "Gain: 1.50" }, { 440.0, 0, "Gain: 440" }, { 0.25, 0, "Gain: 0.25" }, { -3.0, 1, "Gain: -3.0" },
    };
    for (const auto& [value, decimals, text] : cases)
        EXPECT_EQ (FxSection::formatValueLabel ("Gain", value, decimals), text);
}

TEST_F (Section, ChoiceRowSkipsEmptyItemsButKeepsTheirIds)
{
    FxSection section ("Mode", "M");
    std::vector<int> calls;
    // The empty middle item is left out of the box. The initial index 1 ends up on "C", so it
    // counts only the items that are shown.
    auto* combo = section.addChoice ("Type", { "A", "", "C" }, 1, [&] (int i) { calls.push_back (i); });

    EXPECT_EQ (section.rows.back()->label.getText(), "Type");
    ASSERT_EQ (combo->getNumItems(), 2);
    EXPECT_EQ (combo->getItemId (0), 1);
    // Item IDs are the original position plus one, so "C" keeps ID 3 although only two items are
    // shown.
    EXPECT_EQ (combo->getItemId (1), 3);
    EXPECT_EQ (combo->getText(), "C");
    EXPECT_TRUE (calls.empty()); // the initial selection is silent

    combo->setSelectedItemIndex (0, juce::sendNotificationSync);
    // Picking the first shown item reports 0 to the callback.
    EXPECT_EQ (calls, std::vector<int> { 0 });

    // An index outside the items selects nothing.
    auto* none = section.addChoice ("Other", { "A" }, 5, {});
    // Index 5 is past the single item, so nothing is selected and the text stays empty.
    EXPECT_EQ (none->getSelectedItemIndex(), -1);
}

TEST_F (Section, ToggleAndButtonRowsCallBack)
{
    FxSection section ("Options", "");
    std::vector<bool> toggles;
    int buttonClicks = 0;

    auto* toggle = section.addToggle ("Loop", false, [&] (bool on) { toggles.push_back (on); });
    auto* button = section.addButton ("Reset", "Resets everything", [&] { ++buttonClicks; });
    // An empty tooltip and an empty callback are both allowed; the tooltip simply stays empty.
    auto* quiet = section.addButton ("Quiet", "", {});

    EXPECT_EQ (toggle->getButtonText(), "Loop");
    EXPECT_EQ (button->getTooltip(), "Resets everything");
    EXPECT_TRUE (quiet->getTooltip().isEmpty());

    // `triggerClick` delivers the click as a message, so the callback has not run yet when it
    // returns.
    toggle->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! toggles.empty(); }));
    EXPECT_EQ (toggles, std::vector<bool> { true });

    button->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return buttonClicks == 1; }));
}

TEST_F (Section, RowsWithoutCallbacksAreSafeToUse)
{
    FxSection section ("Empty", "");
    auto* slider = section.addSlider ("S", 0, 10, 1, {}, 1);
    auto* combo = section.addChoice ("C", { "a", "b" }, 0, {});
    auto* toggle = section.addToggle ("T", false, {});
    auto* button = section.addButton ("B", "", {});

    slider->setValue (5.0, juce::sendNotificationSync);
    // With no callback the caption is still updated, here to 1 decimal.
    EXPECT_EQ (section.rows[0]->label.getText(), "S: 5.0");
    combo->setSelectedItemIndex (1, juce::sendNotificationSync);
    toggle->setToggleState (true, juce::sendNotificationSync);
    button->setToggleState (true, juce::sendNotificationSync);
}

TEST_F (Section, LayoutOfRows)
{
    juce::Component custom;
    FxSection section ("Layout", "L");
    section.addSlider ("a", 0, 1, 0, {}, 1);
    section.addChoice ("b", { "x" }, 0, {});
    section.addCustom (custom, 60);

    struct Case { int height; int customHeight; };
    for (const auto& c : { Case { 200, 60 }, Case { 150, 26 } })
    {
        section.setSize (300, c.height);
        const auto& slider = *section.rows[0];
        const auto& choice = *section.rows[1];
        // With width 300 and 16 pixels of side padding, rows are 268 wide. Rows start below a
        // 40-pixel header, with a 16-pixel label and an 18-pixel control. Each row is 42 tall in
        // total (16 + 18 + 8 gap), so the second row starts at 82 and the custom one at 124.
        EXPECT_EQ (slider.label.getBounds(), juce::Rectangle<int> (16, 40, 268, 16));
        EXPECT_EQ (slider.slider.getBounds(), juce::Rectangle<int> (16, 56, 268, 18));
        EXPECT_EQ (choice.label.getBounds(), juce::Rectangle<int> (16, 82, 268, 16));
        EXPECT_EQ (choice.combo.getBounds(), juce::Rectangle<int> (16, 98, 268, 18));
        // The custom row asks for 60 but gets what is left: at height 150 that is 150 - 124 = 26.
        EXPECT_EQ (custom.getBounds(), juce::Rectangle<int> (16, 124, 268, c.customHeight)) << c.height;
    }

    // Too narrow and too short: zero widths and heights, never negative.
    section.setSize (20, 30);
    // In a 20×30 section, y is clamped to the section's height (30), and width and height to zero.
    EXPECT_EQ (section.rows[0]->slider.getBounds(), juce::Rectangle<int> (16, 30, 0, 0));
    EXPECT_EQ (custom.getBounds(), juce::Rectangle<int> (16, 30, 0, 0));

    // 52 covers the header and padding. Each row adds its height plus an 8-pixel gap: 34 + 8 for
    // the slider and choice rows, 60 + 8 for the custom row.
    EXPECT_EQ (section.getNaturalHeight(), 52 + 42 + 42 + 68);

    FxSection toggles ("T", "");
    toggles.addToggle ("t", true, {});
    toggles.addButton ("b", "", {});
    toggles.setSize (200, 200);
    // Toggle and button rows have no label; the control fills the whole 34-pixel row body.
    EXPECT_EQ (toggles.rows[0]->toggle.getBounds(), juce::Rectangle<int> (16, 40, 168, 34));
    EXPECT_EQ (toggles.rows[1]->button.getBounds(), juce::Rectangle<int> (16, 82, 168, 34));
}

TEST_F (Section, HeaderClicksCollapseAndExpand)
{
    juce::Component custom;
    FxSection section ("Fold", "F");
    section.addSlider ("a", 0, 1, 0, {}, 1);
    section.addSlider ("b", 0, 1, 0, {}, 1);
    section.addCustom (custom, 30);
    section.setSize (300, 200);
    // The custom row adds 30 + 8 = 38.
    EXPECT_EQ (section.getNaturalHeight(), 52 + 42 + 42 + 38);

    int toggled = 0;
    section.onCollapseToggled = [&] { ++toggled; };

    // y = 20 is inside the header, but the click is ignored while `collapsible` is false.
    click (section, 20.0f); // not collapsible yet
    EXPECT_FALSE (section.collapsed);

    section.collapsible = true;
    // The header ends before y = 40. Neither this click nor the drag release fires
    // `onCollapseToggled`.
    click (section, 40.0f); // below the header
    click (section, 20.0f, true); // a drag ending in the header
    EXPECT_FALSE (section.collapsed);
    EXPECT_EQ (toggled, 0);

    click (section, 39.0f);
    EXPECT_TRUE (section.collapsed);
    EXPECT_EQ (toggled, 1);
    // Collapsed, the natural height drops to 48, whatever rows there are.
    EXPECT_EQ (section.getNaturalHeight(), 48);
    EXPECT_FALSE (section.rows[0]->slider.isVisible());
    EXPECT_FALSE (custom.isVisible());

    // Collapsed: resizing keeps the rows hidden where they were.
    section.setSize (400, 200);
    EXPECT_FALSE (section.rows[1]->label.isVisible());
    // While collapsed, a resize does not lay out the hidden rows, so they keep the 268 width from
    // the 300-wide layout.
    EXPECT_EQ (section.rows[1]->label.getWidth(), 268);

    click (section, 0.0f);
    EXPECT_FALSE (section.collapsed);
    EXPECT_EQ (toggled, 2);
    EXPECT_TRUE (section.rows[1]->label.isVisible());
    EXPECT_TRUE (custom.isVisible());
    // Expanding lays the rows out again for the current width: 400 - 32 = 368.
    EXPECT_EQ (section.rows[1]->label.getWidth(), 368);
}

TEST_F (Section, CustomComponentDeletedFirstIsLeftAlone)
{
    FxSection section ("Mods", "M");
    section.collapsible = true;
    auto canvas = std::make_unique<juce::Component>();
    section.addCustom (*canvas, 24);
    section.setSize (300, 120);
    EXPECT_EQ (canvas->getParentComponent(), &section);

    canvas.reset();
    // The row holds the custom component weakly, so deleting it leaves a null pointer rather than
    // a dangling one.
    EXPECT_EQ (section.rows[0]->customComponent.getComponent(), nullptr);
    section.setSize (320, 120);
    click (section, 10.0f);
    click (section, 10.0f);
    // The dead custom row still counts its 24 + 8 in the natural height.
    EXPECT_EQ (section.getNaturalHeight(), 52 + 24 + 8);
}

TEST_F (Section, PaintsChipSignAndTitleFromThePalette)
{
    tezmo::ui::LookAndFeel lf;
    const auto& p = palette();

    const auto paint = [&] (FxSection& section)
    {
        auto image = blankImage (section.getWidth(), section.getHeight());
        juce::Graphics g (image);
        section.paint (g);
        return image;
    };

    FxSection section ("Reverb", "");
    section.setLookAndFeel (&lf);
    section.setSize (300, 200);

    // Default palette and style: the chip is the dim accent at alpha 0x66 over the card's
    // gradient body (0x16 at the top to 0x0f at the bottom).
    auto image = paint (section);
    // Pixel row 12 has its centre at 12.5, so the body gradient is sampled at 12.5 / 200 of the
    // way down.
    const float t = 12.5f / 200.0f;
    const auto body = juce::Colour (p.panel).brighter (0.02f).interpolatedWith (juce::Colour (p.panel).darker (0.15f), t);
    // A tolerance of 2 per channel allows for rounding in the gradient and the blend.
    EXPECT_TRUE (colourNear (image.getPixelAt (18, 12), body.overlaidWith (juce::Colour (p.accentDim).withAlpha ((juce::uint8) 0x66)), 2));

    // The title, upper-cased in the accent colour, right of the chip; no sign unless collapsible.
    const juce::Rectangle<int> titleArea (42, 8, 200, 24), signArea (266, 8, 20, 24);
    EXPECT_GT (countNear (image, titleArea, juce::Colour (p.accent)), 5);
    EXPECT_EQ (countNear (image, signArea, juce::Colour (p.accent)), 0);

    section.collapsible = true;
    auto withSign = paint (section);
    EXPECT_GT (countNear (withSign, signArea, juce::Colour (p.accent)), 2);

    // Sizes too small for the header paint without trouble.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (10, 5), juce::Point<int> (300, 1) })
    {
        section.setSize (size.x, size.y);
        // The image is at least 1×1, since a zero-sized image cannot be drawn into.
        juce::Image small (juce::Image::ARGB, juce::jmax (1, size.x), juce::jmax (1, size.y), true);
        juce::Graphics g (small);
        section.paint (g);
    }
    // The look-and-feel is detached before `lf` is destroyed at the end of the scope.
    section.setLookAndFeel (nullptr);
}
