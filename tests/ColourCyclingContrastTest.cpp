// While the accent colours cycle, every text drawn in the accent or on it keeps 4.5:1 at every
// point of the cycle, in every built-in theme: the hues that clash with a theme (yellow on a
// light theme, blue on a dark one) included.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Soundboard/SoundSlotCard.h"
#include "Themes/RgbEngine.h"
#include "Themes/ThemeManager.h"
#include "UI/Compositor/WindowBackdrop.h"
#include "UI/FxSection.h"
#include "UI/LookAndFeel.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

using tezmo::ThemePalette;

namespace
{
    const char* const builtInThemes[] = { "Default Green", "Ocean Blue", "Amethyst", "Crimson", "Monochrome",
                                          "Sunset Orange", "Cyberpunk Magenta", "Forest", "Gold", "Teal",
                                          "Matrix", "Daylight (Light)", "Bubblegum", "Zavaza'v" };

    constexpr double readable = 4.5;
    constexpr int huesPerCycle = 36;

    double contrast (juce::Colour a, juce::Colour b) { return ThemePalette::contrastRatio (a, b); }

    juce::String hex (juce::Colour c) { return c.toDisplayString (false); }

    juce::Image render (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    struct TextReading
    {
        juce::Colour text, fill;
        double ratio = 0.0;
        bool found = false;
    };

    // A text over a fill that changes only from row to row (the vertical gradients of the default
    // style), in an area where the fill covers most of each row. Per row the fill is its most
    // frequent colour; the text's colour is the pixel that stands out most from its row's fill.
    // The reading is the text against the fill of its worst row among those the text reaches.
    TextReading readText (const juce::Image& image, juce::Rectangle<int> area)
    {
        std::vector<juce::Colour> fills;
        TextReading r;
        double most = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            std::map<juce::uint32, int> counts;
            for (int x = area.getX(); x < area.getRight(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];
            auto best = counts.begin();
            for (auto it = counts.begin(); it != counts.end(); ++it)
                if (it->second > best->second)
                    best = it;
            fills.push_back (juce::Colour (best->first));
            for (const auto& [argb, n] : counts)
                if (const auto ratio = contrast (juce::Colour (argb), fills.back()); ratio > most)
                {
                    most = ratio;
                    r.text = juce::Colour (argb);
                }
        }

        r.ratio = 21.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto fill = fills[(size_t) (y - area.getY())];
            bool reached = false;
            for (int x = area.getX(); x < area.getRight() && ! reached; ++x)
                reached = image.getPixelAt (x, y) != fill;
            if (reached && contrast (r.text, fill) < r.ratio)
            {
                r.ratio = contrast (r.text, fill);
                r.fill = fill;
                r.found = true;
            }
        }
        return r;
    }

    std::string caseName (const ::testing::TestParamInfo<const char*>& info)
    {
        std::string name;
        for (const char* p = info.param; *p != 0; ++p)
            if (std::isalnum ((unsigned char) *p))
                name += *p;
        return name;
    }

    /** One built-in theme with the Rainbow Cycle on, stepped through the hues by hand, and the
        accent-painted components the window shows most, at their sizes in the window. */
    class ColourCyclingContrast : public ::testing::TestWithParam<const char*>
    {
    protected:
        void SetUp() override
        {
            ThemePalette::getCurrent() = ThemePalette();
            tezmo::UiStyle::current = tezmo::UiStyle();
            ASSERT_TRUE (themes.applyTheme (GetParam()));
            engine.clock = [this] { return nowMs; };

            for (auto* c : std::initializer_list<juce::Component*> { &section, &primary, &play })
                c->setLookAndFeel (&lookAndFeel);
            // As high as a section of a few rows: its panel's gradient runs over all of it.
            section.setSize (320, 200);
            primary.getProperties().set ("primary", true);
            primary.setSize (120, 34);
            play.isEmpty = false;
            play.setSize (200, 36);
        }

        void TearDown() override
        {
            for (auto* c : std::initializer_list<juce::Component*> { &section, &primary, &play })
                c->setLookAndFeel (nullptr);
            ThemePalette::getCurrent() = ThemePalette();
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
            // of the pages) lie on the window's backdrop, top to bottom, and on panels.
            const auto accent = juce::Colour (p.accent), bg = juce::Colour (p.bg);
            const std::pair<const char*, juce::Colour> surfaces[] = {
                { "backdrop top", tezmo::ui::WindowBackdrop::topColour (bg) },
                { "backdrop bottom", tezmo::ui::WindowBackdrop::bottomColour (bg) },
                { "panel", juce::Colour (p.panel) }, { "panelAlt", juce::Colour (p.panelAlt) },
            };
            for (const auto& [name, surface] : surfaces)
                if (const auto ratio = contrast (accent, surface); ratio < readable)
                    fail (juce::String ("accent label on the ") + name, accent, surface, ratio);

            // A highlighted item of a list or menu.
            const auto item = lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId);
            const auto highlight = lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId);
            if (const auto ratio = contrast (item, highlight); ratio < readable)
                fail ("highlighted menu item", item, highlight, ratio);

            // Drawn: a section's header (its badge in a chip of the accent, its title in the
            // accent), a primary button and a slot's Play button (their captions on the accent).
            const auto measure = [&] (juce::Component& c, juce::Rectangle<int> area, const juce::String& what)
            {
                const auto r = readText (render (c), area);
                if (! r.found)
                    failures.push_back ((where + ": " + what + " does not show").toStdString());
                else if (r.ratio < readable)
                    fail (what, r.text, r.fill, r.ratio);
            };
            measure (section, { 15, 9, 18, 22 }, "section badge");
            measure (section, { 42, 9, 264, 22 }, "section title");
            measure (primary, primary.getLocalBounds().reduced (6, 3), "primary button caption");
            const int h = play.getHeight();
            measure (play, { h / 2, 3, play.getWidth() - h, h - 6 }, "Play caption");
        }

        tezmo::ui::LookAndFeel lookAndFeel;
        tezmo::ThemeManager themes { lookAndFeel };
        tezmo::ui::RgbEngine engine { lookAndFeel, themes };
        double nowMs = 0.0;

        tezmo::ui::FxSection section { "Reverb", "R" };
        juce::TextButton primary { "Board" };
        tezmo::ui::SoundSlotCard::PlayButton play;
    };
}

TEST_P (ColourCyclingContrast, EveryTextInOrOnTheAccentReadsAtEveryHue)
{
    std::vector<std::string> failures;
    for (const bool tinted : { false, true })
    {
        tezmo::RgbSettings rainbow;
        rainbow.mode = 1;
        rainbow.speedHz = 1.0f;
        rainbow.applyToBackground = tinted;
        engine.applySettings (rainbow);

        for (int step = 0; step < huesPerCycle; ++step)
        {
            engine.tick();
            // The cycle's hue shows, however far its lightness had to move.
            const float hue = juce::Colour (ThemePalette::getCurrent().accent).getHue();
            const float away = std::abs (hue - (float) step / huesPerCycle);
            EXPECT_LT (juce::jmin (away, 1.0f - away), 0.02f) << GetParam() << ", hue " << step * 360 / huesPerCycle;
            checkTexts (juce::String (tinted ? "panels tinted, " : "") + "hue " + juce::String (step * 360 / huesPerCycle),
                        failures);
            nowMs += 1000.0 / huesPerCycle;
        }
    }

    juce::StringArray lines;
    for (const auto& f : failures)
        lines.add (f);
    EXPECT_TRUE (failures.empty()) << GetParam() << ":\n" << lines.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (BuiltInThemes, ColourCyclingContrast, ::testing::ValuesIn (builtInThemes), caseName);
