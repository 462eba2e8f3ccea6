// What a person sees of the window's frame: pages beside their scroll bar, texts that wrap
// instead of being cut, the window's smallest size, the toast, the dialogs' icons.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "App/TezmoApplication.h"
#include "MainComponentTestAccess.h"
#include "UI/LookAndFeel.h"
#include "UI/ThemePalette.h"

namespace
{
    using Rect = juce::Rectangle<int>;

    class WindowLayoutTest : public tezmo::test::MainComponentFixture {};

    bool isWidget (juce::Component& c)
    {
        // Components whose own children are their business (editors scroll their text, etc.).
        return dynamic_cast<juce::TextEditor*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr
            || dynamic_cast<juce::Slider*> (&c) != nullptr || dynamic_cast<juce::Button*> (&c) != nullptr
            || dynamic_cast<juce::Label*> (&c) != nullptr || dynamic_cast<juce::Viewport*> (&c) != nullptr;
    }

    // Every visible control on the page whose right edge lies beyond the given width.
    void collectBeyond (juce::Component& page, juce::Component& c, int width, juce::StringArray& out)
    {
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible() || child->getWidth() <= 0)
                continue;
            const auto inPage = page.getLocalArea (&c, child->getBounds());
            if (inPage.getRight() > width)
                out.add (juce::String (typeid (*child).name()) + " '" + child->getName() + "' right "
                         + juce::String (inPage.getRight()));
            if (! isWidget (*child))
                collectBeyond (page, *child, width, out);
        }
    }

    // The number of separate bands of rows with ink in them: the lines of text drawn.
    int countTextLines (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        {
            juce::Graphics g (image);
            c.paintEntireComponent (g, false);
        }
        int lines = 0;
        bool inLine = false;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            bool ink = false;
            for (int x = 0; x < image.getWidth() && ! ink; ++x)
                ink = image.getPixelAt (x, y).getAlpha() > 0;
            if (ink && ! inLine)
                ++lines;
            inLine = ink;
        }
        return lines;
    }
}

TEST_F (WindowLayoutTest, NoPageHidesItsEdgeUnderTheScrollBarOrScrollsSideways)
{
    main->setAdvancedMode (true);
    for (int tab = 0; tab < 8; ++tab)
    {
        main->selectTab (tab);
        auto& viewport = *access->viewports()[(size_t) tab];
        auto* page = viewport.getViewedComponent();
        ASSERT_NE (page, nullptr) << tab;

        EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible()) << "tab " << tab;
        EXPECT_LE (page->getWidth(), viewport.getMaximumVisibleWidth()) << "tab " << tab;

        // Whether or not the vertical bar shows, nothing reaches under it.
        juce::StringArray beyond;
        collectBeyond (*page, *page, viewport.getWidth() - viewport.getScrollBarThickness(), beyond);
        EXPECT_TRUE (beyond.isEmpty()) << "tab " << tab << ": " << beyond.joinIntoString (", ");
    }
}

TEST_F (WindowLayoutTest, HelpTextsWrapInsideTheirAreaAndOneLineLabelsStayOnOneLine)
{
    main->setAdvancedMode (true);
    auto& mods = access->modsContent();
    auto& settings = access->settings();

    const std::vector<std::tuple<const char*, juce::Label*, bool>> cases {
        { "audio mods help", &mods.dllModsHelpLabel, true },
        { "app mods help", &mods.appModsHelpLabel, true },
        { "experimental warning", &settings.experimentalWarningLabel, true },
        { "cpu figure", &access->sidebar().cpuLabel, false },
    };
    for (const auto& [name, label, wraps] : cases)
    {
        ASSERT_GT (label->getWidth(), 0) << name;
        const int lines = countTextLines (*label);
        if (wraps)
            EXPECT_GE (lines, 2) << name;
        else
            EXPECT_EQ (lines, 1) << name;
    }

    // Narrower, the warning takes more lines rather than ending in "...".
    const int wide = countTextLines (settings.experimentalWarningLabel);
    settings.experimentalWarningLabel.setSize (300, 48);
    EXPECT_GT (countTextLines (settings.experimentalWarningLabel), wide);
}

TEST_F (WindowLayoutTest, SmallestSizeHoldsEveryHeaderAndSidebarControlWhole)
{
    // Every start shows the window at 1280 by 860 with Advanced Mode off: that size is allowed.
    const auto plain = main->getMinimumSize();
    EXPECT_LE (plain.x, 1280);
    EXPECT_LE (plain.y, 860);

    main->setAdvancedMode (true);
    main->selectTab (0); // the Import button shows on the Board only

    std::vector<juce::Component*> controls { &access->header().searchBox, &access->header().importButton,
                                             &access->header().stopAllSoundsButton };
    for (auto* tab : access->tabs())
        controls.push_back (tab);
    for (const char* name : { "title", "microphoneLabel", "microphoneCombo", "monitorCombo", "monitorVolume",
                              "deviceStatus", "refresh", "engine", "cpu", "micMonitor", "vu", "dotVu",
                              "quickPreset", "quickSong", "stopSong", "support" })
        controls.push_back (access->sidebarControl (name));

    // The sizes every control has with room to spare.
    main->setSize (1600, 1000);
    std::map<juce::Component*, Rect> roomy;
    for (auto* c : controls)
        roomy[c] = c->getBounds();

    const auto minimum = main->getMinimumSize();
    EXPECT_GT (minimum.x, plain.x);  // Advanced Mode's two tabs
    EXPECT_EQ (minimum.y, plain.y);
    main->setSize (minimum.x, minimum.y);

    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto* c = controls[i];
        ASSERT_TRUE (c->isVisible()) << i;
        EXPECT_TRUE (main->getLocalBounds().contains (c->getBounds())) << i;
        if (c == &access->header().searchBox)
            EXPECT_GE (c->getWidth(), 40);  // room for a few characters
        else
            EXPECT_EQ (c->getBounds().withZeroOrigin(), roomy[c].withZeroOrigin()) << i;
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE (c->getBounds().intersects (controls[j]->getBounds())) << i << " and " << j;
    }

    // One pixel shorter and the last sidebar control is cut.
    main->setSize (minimum.x, minimum.y - 1);
    EXPECT_LT (access->sidebarControl ("support")->getHeight(), roomy[access->sidebarControl ("support")].getHeight());

    // The main window holds to it: a smaller size asked of it is raised to the minimum.
    main->setSize (1280, 860);
    TezmoApplication::MainWindow window ("tezmo");
    window.setMainComponent (main.release());
    window.setBoundsConstrained ({ 0, 0, 500, 350 });
    EXPECT_EQ (window.getContentComponent()->getWidth(), minimum.x);
    EXPECT_EQ (window.getContentComponent()->getHeight(), minimum.y);

    // Without Advanced Mode the start size fits; turning it on there widens the window to hold
    // the new tabs.
    auto& content = *window.content;
    content.setAdvancedMode (false);
    window.setContentComponentSize (1280, 860);
    EXPECT_EQ (content.getWidth(), 1280);
    content.setAdvancedMode (true);
    EXPECT_EQ (content.getWidth(), minimum.x);
    EXPECT_EQ (content.getHeight(), 860);
    access.reset();
}

namespace
{
    // Where a text box's text (or its hint) has ink: every pixel, inside the outline, that stands
    // apart from the box's body (its most frequent colour).
    Rect textInk (juce::TextEditor& box)
    {
        juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (tezmo::ThemePalette::getCurrent().bg));
            box.paintEntireComponent (g, false);
        }
        std::map<juce::uint32, int> counts;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];
        const auto body = juce::Colour (std::max_element (counts.begin(), counts.end(),
                                                          [] (auto& a, auto& b) { return a.second < b.second; })->first);
        Rect ink;
        for (int y = 3; y < image.getHeight() - 3; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
                if (tezmo::ThemePalette::contrastRatio (image.getPixelAt (x, y), body) > 1.5)
                    ink = ink.isEmpty() ? Rect (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        return ink;
    }
}

TEST_F (WindowLayoutTest, SearchBoxAtTheSmallestSizeShowsItsWholeHintInTheMiddleOfTheBox)
{
    main->setAdvancedMode (true);
    main->selectTab (0);
    auto& box = access->header().searchBox;
    ASSERT_TRUE (box.isEmpty());
    ASSERT_TRUE (box.getTextToShowWhenEmpty().isNotEmpty());

    main->setSize (1600, 1000);
    const auto roomy = textInk (box);
    ASSERT_FALSE (roomy.isEmpty());

    const auto minimum = main->getMinimumSize();
    main->setSize (minimum.x, minimum.y);
    const auto hint = textInk (box);
    // As wide as with room to spare: no letters traded for "...".
    EXPECT_EQ (hint.getWidth(), roomy.getWidth());
    // As much room above the letters as below them.
    EXPECT_LE (std::abs (hint.getY() - (box.getHeight() - hint.getBottom())), 2) << hint.toString();

    // Typed text sits where its hint was.
    box.setText ("Search sounds", false);
    const auto typed = textInk (box);
    EXPECT_LE (std::abs (typed.getY() - hint.getY()), 1) << typed.toString();
    EXPECT_LE (std::abs (typed.getBottom() - hint.getBottom()), 1) << typed.toString();
}

TEST_F (WindowLayoutTest, ToastHasItsDarkBackingAndReadableTextInEveryTheme)
{
    auto& palette = tezmo::ThemePalette::getCurrent();
    const auto saved = palette;

    // Default Green's text and background, then Daylight's dark text on its light background.
    for (const auto& [text, bg] : { std::pair<juce::uint32, juce::uint32> { 0xffe8f5ec, 0xff0b120e },
                                    { 0xff1a1f24, 0xfff4f6f8 } })
    {
        palette.text = text;
        palette.bg = bg;
        main->showToast ("Discord invite link copied to clipboard!", 420, 60000);
        auto& toast = *access->toasts().back();

        juce::Image image (juce::Image::ARGB, toast.getWidth(), toast.getHeight(), true);
        {
            juce::Graphics g (image);
            toast.paintEntireComponent (g, false);
        }
        // A corner is the backing; the text colour stands out from it.
        const auto corner = image.getPixelAt (1, 1);
        EXPECT_EQ (corner.getAlpha(), 0xee);
        EXPECT_NEAR (corner.getRed(), 0x12, 2);
        EXPECT_NEAR (corner.getBlue(), 0x12, 2);
        const auto textColour = toast.findColour (juce::Label::textColourId);
        EXPECT_GT (textColour.getPerceivedBrightness(), 0.7f) << juce::String::toHexString ((int) text);
    }
    palette = saved;
}

TEST_F (WindowLayoutTest, AlertIconIsWholeInsideTheDialog)
{
    for (auto icon : { juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::WarningIcon })
    {
        juce::AlertWindow alert ("Title", "A message of a line or two for the dialog.", icon);
        alert.addButton ("OK", 1);
        alert.setLookAndFeel (&main->getLookAndFeel());
        alert.setSize (420, 160);

        juce::Image image (juce::Image::ARGB, alert.getWidth(), alert.getHeight(), true);
        {
            juce::Graphics g (image);
            juce::TextLayout noText;
            alert.getLookAndFeel().drawAlertBox (g, alert, { 80, 30, 300, 60 }, noText);
        }
        // The icon is what differs from the background in the column left of the text.
        const auto background = image.getPixelAt (200, 150);
        Rect ink;
        for (int y = 6; y < 110; ++y)
            for (int x = 6; x < 80; ++x)
                if (image.getPixelAt (x, y) != background)
                    ink = ink.isEmpty() ? Rect (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_GE (ink.getY(), 8);   // not cut at the top
        EXPECT_GE (ink.getX(), 8);
        EXPECT_NEAR (ink.getWidth(), ink.getHeight(), 3);
        alert.setLookAndFeel (nullptr);
    }
}

TEST_F (WindowLayoutTest, TabEchoVolumeShowsTwoDecimals)
{
    auto& panel = access->tabEchoPanel();
    EXPECT_EQ (panel.volumeSlider.getTextFromValue (0.8), "0.80");
    EXPECT_EQ (panel.volumeSlider.getTextFromValue (1.5), "1.50");
}
