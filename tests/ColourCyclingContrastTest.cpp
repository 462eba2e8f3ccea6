// While colours cycle, in every mode and every built-in theme, every text drawn in the accent or
// on a cycled fill keeps 4.5:1 at every point of the cycle: the hues that clash with a theme
// (yellow on a light theme, blue on a dark one) included, and over all of its fill, not only
// its middle (a selected tab's gradient from the cycled accent to the theme's second accent
// passes a dull colour between its two ends). What is read is what is painted, and the contrast
// is counted here by the accessibility guidelines' formula.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "CaptionReading.h"
#include "Soundboard/BoardSelectorBar.h"
#include "Soundboard/SoundSlotCard.h"
#include "Themes/RgbEngine.h"
#include "Themes/ThemeManager.h"
#include "UI/Compositor/WindowBackdrop.h"
#include "UI/FxSection.h"
#include "UI/LookAndFeel.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"
#include "Visualizers/SignalDisplays.h"
#include "Visualizers/VirtualHeadWidget.h"
#include "Visualizers/VisualizerPage.h"

using tezmo::ThemePalette;
using tezmo::test::contrast;

namespace
{
    const char* const builtInThemes[] = { "Default Green", "Ocean Blue", "Amethyst", "Crimson", "Monochrome",
                                          "Sunset Orange", "Cyberpunk Magenta", "Forest", "Gold", "Teal",
                                          "Matrix", "Daylight (Light)", "Bubblegum", "Zavaza'v" };

    constexpr double readable = 4.5;

    juce::String hex (juce::Colour c) { return c.toDisplayString (false); }

    struct Mode
    {
        const char* name;
        int mode;
        int ticksPerCycle;   // walked at an even step
        int cycles;
    };

    // Enough ticks per cycle to land near every turn of the colour (the worst hue lies within
    // 5 degrees of one); a strobe is seen lit and dark, and Strobe Rainbow draws a new hue at each
    // cycle's start (from the colours the Rainbow walks through). Off: the theme's own colours.
    const Mode modes[] = { { "Off", 0, 1, 1 }, { "Rainbow", 1, 36, 1 }, { "Gradient", 2, 36, 1 }, { "Pulse", 3, 18, 1 },
                           { "Strobe", 4, 4, 1 }, { "StrobeRainbow", 5, 4, 6 }, { "Chase", 6, 36, 1 } };

    using Case = std::tuple<const char*, Mode>;

    std::string caseName (const ::testing::TestParamInfo<Case>& info)
    {
        std::string name;
        for (const char* p = std::get<0> (info.param); *p != 0; ++p)
            if (std::isalnum ((unsigned char) *p))
                name += *p;
        return name + "_" + std::get<1> (info.param).name;
    }

    /** One built-in theme with one cycling mode on, stepped through its cycle by hand, and the
        accent-painted components the window shows most, at their sizes in the window. */
    class ColourCyclingContrast : public ::testing::TestWithParam<Case>
    {
    protected:
        void SetUp() override
        {
            ThemePalette::getCurrent() = ThemePalette();
            tezmo::UiStyle::current = tezmo::UiStyle();
            ASSERT_TRUE (themes.applyTheme (std::get<0> (GetParam())));
            engine.clock = [this] { return nowMs; };

            for (auto* c : components())
                c->setLookAndFeel (&lookAndFeel);
            // As high as a section of a few rows: its panel's gradient runs over all of it.
            section.setSize (320, 200);
            primary.getProperties().set ("primary", true);
            primary.setSize (120, 34);
            play.isEmpty = false;
            play.setSize (200, 36);
            // A tab of the header, the one selected, and the one under the mouse too.
            for (auto* tab : { &selectedTab, &hoveredTab })
            {
                tab->setToggleState (true, juce::dontSendNotification);
                tab->setSize (82, 30);
            }
            hoveredTab.setState (juce::Button::buttonOver);

            // A slot's name on its card, empty and with a sound, and under the mouse.
            for (auto* card : { &emptyCard, &hoveredEmptyCard, &filledCard })
                card->setSize (220, 130);
            hoveredEmptyCard.isHovered = true;
            filledCard.isEmpty = false;
            filledCard.displayName = "Airhorn";
            // A board's name on its chip, as the board bar lays them out: the chip of the board
            // shown, one under the mouse and one at rest.
            for (auto* chip : { &activeChip, &hoveredChip, &restingChip })
            {
                chip->boardName = "Drums";
                chip->setSize (148, 48);
            }
            activeChip.isActive = true;
            hoveredChip.isHovered = true;

            // The visualizer page's captions, at the page's sizes.
            stats.setSize (600, 150);
            goniometer.setSize (400, 260);
            vuMeters.setSize (400, 260);
            head.setSize (400, 260);
            modDisplay.setSize (400, 260);

            // A combo box's text, and a slider's value in its box on a section's panel.
            combo.addItem ("Rainbow", 1);
            combo.setSelectedId (1, juce::dontSendNotification);
            combo.setSize (200, 30);
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 20);
            slider.setRange (0.0, 1.0, 0.0);
            slider.setValue (0.5, juce::dontSendNotification);
            sliderSection.setSize (320, 120);
            sliderSection.addAndMakeVisible (slider);
            slider.setBounds (14, 60, 292, 20);
        }

        void TearDown() override
        {
            for (auto* c : components())
                c->setLookAndFeel (nullptr);
            ThemePalette::getCurrent() = ThemePalette();
        }

        std::vector<juce::Component*> components()
        {
            return { &section, &primary, &play, &selectedTab, &hoveredTab, &emptyCard, &hoveredEmptyCard, &filledCard,
                     &activeChip, &hoveredChip, &restingChip, &stats, &goniometer, &vuMeters, &head, &modDisplay,
                     &combo, &sliderSection, &slider };
        }

        // Every text in or on the accent that reads below 4.5:1 in the palette on screen.
        void checkTexts (const juce::String& where, std::vector<std::string>& failures)
        {
            const auto& p = ThemePalette::getCurrent();
            const auto fail = [&] (const juce::String& what, juce::Colour text, juce::Colour fill, double ratio)
            {
                failures.push_back ((where + ": " + what + " " + hex (text) + " on " + hex (fill) + " ("
                                     + juce::String (ratio, 2) + ":1)").toStdString());
            };

            // Labels in the accent (the sidebar's title and edition line, titles and status lines
            // of the pages), and in the theme's other text colours, lie on the window's backdrop,
            // top to bottom, and on panels.
            const auto bg = juce::Colour (p.bg);
            const std::pair<const char*, juce::Colour> surfaces[] = {
                { "backdrop top", tezmo::ui::WindowBackdrop::topColour (bg) },
                { "backdrop bottom", tezmo::ui::WindowBackdrop::bottomColour (bg) },
                { "panel", juce::Colour (p.panel) }, { "panelAlt", juce::Colour (p.panelAlt) },
            };
            using tezmo::ui::TextRole;
            for (const auto& [role, roleName] : { std::pair (TextRole::accent, "accent"), std::pair (TextRole::textDim, "dim"),
                                                  std::pair (TextRole::danger, "danger"), std::pair (TextRole::text, "text") })
            {
                const auto label = tezmo::ui::textRoleColour (role);
                for (const auto& [name, surface] : surfaces)
                    if (const auto ratio = contrast (label, surface); ratio < readable)
                        fail (juce::String (roleName) + " label on the " + name, label, surface, ratio);
            }

            // A highlighted item of a list or menu.
            const auto item = lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId);
            const auto highlight = lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId);
            if (const auto ratio = contrast (item, highlight); ratio < readable)
                fail ("highlighted menu item", item, highlight, ratio);

            // Drawn: a section's header (its badge in a chip of the accent, its title in the
            // accent), a primary button, a slot's Play button and the selected tab (their
            // captions on the accent, the tab's on a gradient to the second accent).
            const auto judge = [&] (const auto& r, const juce::String& what)
            {
                if (! r.found)
                    failures.push_back ((where + ": " + what + " does not show").toStdString());
                else if (r.ratio < readable)
                    fail (what, r.text, r.fill, r.ratio);
            };
            const auto measure = [&] (juce::Component& c, juce::Rectangle<int> area, const juce::String& what)
            {
                judge (tezmo::test::readCaption (tezmo::test::renderTop (c, area.getBottom()), area), what);
            };
            measure (section, { 15, 9, 18, 22 }, "section badge");
            measure (section, { 42, 9, 264, 22 }, "section title");
            measure (primary, primary.getLocalBounds().reduced (12, 3), "primary button caption");
            const int h = play.getHeight();
            measure (play, { h / 2, 3, play.getWidth() - h, h - 6 }, "Play caption");
            measure (selectedTab, selectedTab.getLocalBounds().reduced (10, 3), "selected tab caption");
            measure (hoveredTab, hoveredTab.getLocalBounds().reduced (10, 3), "hovered selected tab caption");

            // Texts in the theme's dim and text colours on its panels, which the tint moves.
            // A slot's name reads on all of its card's body, whose gradient darkens (or, in a light
            // theme, lightens) toward the bottom: read down its middle below the buttons, the name above.
            const auto slotName = [&] (tezmo::ui::SoundSlotCard& card, juce::Rectangle<int> name, const juce::String& what)
            {
                const auto image = tezmo::test::renderTop (card, card.getHeight());
                auto r = tezmo::test::readCaption (image, name);
                for (int y = 102; y < 122; ++y)
                    if (const auto fill = image.getPixelAt (card.getWidth() / 2, y); r.found && contrast (r.text, fill) < r.ratio)
                        r = { r.text, fill, contrast (r.text, fill), true };
                judge (r, what);
            };
            slotName (emptyCard, { 15, 9, 180, 20 }, "empty slot's name");
            slotName (hoveredEmptyCard, { 15, 9, 180, 20 }, "hovered empty slot's name");
            slotName (filledCard, { 30, 9, 160, 20 }, "slot's name");
            // A chip lies over the window's backdrop near its top; its name right of its thumbnail.
            const auto chipName = [&] (tezmo::ui::BoardSelectorBar::Chip& chip, const juce::String& what)
            {
                juce::Image image (juce::Image::ARGB, chip.getWidth(), chip.getHeight(), true);
                juce::Graphics g (image);
                g.fillAll (tezmo::ui::WindowBackdrop::topColour (bg));
                chip.paintEntireComponent (g, false);
                const juce::Rectangle<int> area { 48, 10, 84, 28 };
                judge (tezmo::test::readCaption (image, area), what);
            };
            chipName (activeChip, "shown board's name");
            chipName (hoveredChip, "hovered board's name");
            chipName (restingChip, "board's name");
            measure (stats, { 14, 32, 130, 16 }, "engine stats caption");
            measure (stats, { 156, 32, 200, 16 }, "engine stats value");
            measure (goniometer, { 180, 236, 40, 12 }, "goniometer caption");
            measure (vuMeters, { 24, 247, 160, 11 }, "meter caption");
            measure (head, { 285, 123, 16, 14 }, "head caption");
            measure (modDisplay, modDisplay.getLocalBounds().reduced (30, 100), "visualizer mod placeholder");
            measure (combo, { 4, 5, 150, 20 }, "combo box text");
            measure (sliderSection, slider.getBounds().removeFromRight (56).reduced (2, 2), "slider value");
            {
                juce::Image image (juce::Image::ARGB, 160, 26, true);
                juce::Graphics g (image);
                lookAndFeel.drawTooltip (g, "Plays the sound", image.getWidth(), image.getHeight());
                const auto r = tezmo::test::readCaption (image, image.getBounds().reduced (3));
                if (! r.found)
                    failures.push_back ((where + ": tooltip text does not show").toStdString());
                else if (r.ratio < readable)
                    fail ("tooltip text", r.text, r.fill, r.ratio);
            }
        }

        tezmo::ui::LookAndFeel lookAndFeel;
        tezmo::ThemeManager themes { lookAndFeel };
        tezmo::ui::RgbEngine engine { lookAndFeel, themes };
        double nowMs = 0.0;

        tezmo::ui::FxSection section { "Reverb", "R" };
        juce::TextButton primary { "Board" }, selectedTab { "Mods" }, hoveredTab { "TTS" };
        tezmo::ui::SoundSlotCard::PlayButton play;
        tezmo::ui::SoundSlotCard emptyCard { 0 }, hoveredEmptyCard { 1 }, filledCard { 2 };
        tezmo::ui::BoardSelectorBar::Chip activeChip, hoveredChip, restingChip;
        tezmo::ui::StatsPanel stats;
        tezmo::ui::Goniometer goniometer;
        tezmo::ui::VuMeterDisplay vuMeters;
        tezmo::ui::VirtualHeadWidget head;
        tezmo::ui::ModVizDisplay modDisplay;
        juce::ComboBox combo;
        tezmo::ui::FxSection sliderSection { "Delay", "D" };
        juce::Slider slider;
    };
}

TEST_P (ColourCyclingContrast, EveryTextInOrOnTheCycledColoursReadsThroughTheCycle)
{
    const auto& [theme, mode] = GetParam();
    std::vector<std::string> failures;
    for (const bool tinted : { false, true })
    {
        tezmo::RgbSettings settings;
        settings.mode = mode.mode;
        settings.speedHz = 1.0f;
        settings.applyToBackground = tinted;
        engine.applySettings (settings);

        // Half a step in first: a strobe is seen lit and dark.
        const double stepMs = 1000.0 / mode.ticksPerCycle;
        nowMs += stepMs / 2.0;
        for (int step = 0; step < mode.ticksPerCycle * mode.cycles; ++step)
        {
            engine.tick();
            if (mode.mode == 1)
            {
                // The cycle's hue shows, however far its lightness had to move.
                const float hue = juce::Colour (ThemePalette::getCurrent().accent).getHue();
                const float away = std::abs (hue - (float) engine.getPhase());
                EXPECT_LT (juce::jmin (away, 1.0f - away), 0.02f) << theme << ", at " << engine.getPhase();
            }
            checkTexts (juce::String (tinted ? "panels tinted, " : "") + "at " + juce::String (engine.getPhase(), 3), failures);
            nowMs += stepMs;
        }
    }

    juce::StringArray lines;
    for (const auto& f : failures)
        lines.add (f);
    EXPECT_TRUE (failures.empty()) << theme << ", " << mode.name << ":\n" << lines.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (BuiltInThemes, ColourCyclingContrast,
                          ::testing::Combine (::testing::ValuesIn (builtInThemes), ::testing::ValuesIn (modes)), caseName);
