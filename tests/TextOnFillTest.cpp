// The colour of a text on a fill: decided in one place, read here off the painted pixels with
// the contrast counted by the accessibility guidelines' formula.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "CaptionReading.h"
#include "Soundboard/BoardSelectorBar.h"
#include "Soundboard/SoundSlotCard.h"
#include "UI/LookAndFeel.h"
#include "UI/TextOnFill.h"
#include "UI/ThemePalette.h"
#include "UI/Toast.h"
#include "UI/UiStyle.h"

using tezmo::ThemePalette;
using tezmo::test::contrast;
using tezmo::ui::Fill;

namespace
{
    constexpr double readable = 4.5;

    // The lowest contrast of the colour with any pixel of the fill painted as painters paint a
    // gradient (every step the renderer's table holds: 300 rows).
    double lowestOverPaintedFill (juce::Colour caption, const Fill& fill)
    {
        juce::Image image (juce::Image::ARGB, 4, 300, true);
        {
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (fill.from, 0.0f, 0.0f, fill.to, 0.0f, 300.0f, false));
            g.fillAll();
        }
        double lowest = 21.0;
        for (int y = 0; y < image.getHeight(); ++y)
            lowest = juce::jmin (lowest, contrast (caption, image.getPixelAt (1, y)));
        return lowest;
    }

    juce::String hex (juce::Colour c) { return c.toDisplayString (false); }

    class TextOnFillTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ThemePalette::getCurrent() = ThemePalette();
            tezmo::UiStyle::current = tezmo::UiStyle();
        }
        void TearDown() override { ThemePalette::getCurrent() = ThemePalette(); }
    };
}

TEST_F (TextOnFillTest, ACaptionReadsOverEveryColourOfItsFillAndKeepsWhatAlreadyReads)
{
    enum class Expect { preferred, other, fillKept, fillMoved };
    struct Case
    {
        const char* what;
        Fill fill;
        juce::uint32 preferred, other;
        Expect expect;
    };
    const Case cases[] = {
        { "the preferred colour where it reads", Fill (juce::Colour (0xff2ee66b)), 0xff0a0a0a, 0xffe8f5ec, Expect::preferred },
        { "the other where only it reads", Fill (juce::Colour (0xff1d8a45)), 0xffe8f5ec, 0xff0a0a0a, Expect::other },
        // Each end reads at 4.6:1 or more with the dark text; the dull middle at 3.6:1.
        { "a gradient whose ends read but whose middle does not", Fill (juce::Colour (0xfffc0050), juce::Colour (0xff2ee66b)),
          0xff141414, 0xfff2f2f2, Expect::fillMoved },
        { "a grey on which neither reads: the caption moves", Fill (juce::Colour (0xff777777)), 0xff707070, 0xff808080, Expect::fillKept },
        { "black to white: the fill moves", Fill (juce::Colours::black, juce::Colours::white), 0xff141414, 0xfff2f2f2, Expect::fillMoved },
        { "a dark red to a pale blue", Fill (juce::Colour (0xff8a1020), juce::Colour (0xffa0c0ff)), 0xffe8e8e8, 0xff101010, Expect::fillMoved },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto shown = tezmo::ui::captionOn (c.fill, juce::Colour (c.preferred), juce::Colour (c.other));
        const auto lowest = lowestOverPaintedFill (shown.caption, shown.fill);
        EXPECT_GE (lowest, readable) << hex (shown.caption) << " on " << hex (shown.fill.from) << " to " << hex (shown.fill.to);

        switch (c.expect)
        {
            case Expect::preferred: EXPECT_EQ (shown.caption, juce::Colour (c.preferred)); EXPECT_TRUE (shown.fill == c.fill); break;
            case Expect::other:     EXPECT_EQ (shown.caption, juce::Colour (c.other));     EXPECT_TRUE (shown.fill == c.fill); break;
            case Expect::fillKept:  EXPECT_TRUE (shown.fill == c.fill); break;
            case Expect::fillMoved: EXPECT_TRUE (shown.fill != c.fill); break;
        }

        // A moved fill keeps its hue: it is only mixed toward white or black.
        for (const auto& [before, after] : { std::pair (c.fill.from, shown.fill.from), std::pair (c.fill.to, shown.fill.to) })
            if (before.getSaturation() > 0.2f)
            {
                const float away = std::abs (before.getHue() - after.getHue());
                EXPECT_LT (juce::jmin (away, 1.0f - away), 0.02f) << hex (before) << " became " << hex (after);
            }
    }
}

// A theme of greys so close that its own pair of text colours reads on none of its fills: every
// painter of a caption on a fill shows it readable all the same, as it asks the one place.
TEST_F (TextOnFillTest, EveryPainterOfACaptionOnAFillShowsItReadable)
{
    auto& p = ThemePalette::getCurrent();
    p.bg = 0xff808080;
    p.panel = 0xff7e7e7e;
    p.panelAlt = 0xff787878;
    p.stroke = 0xff707070;
    p.accent = 0xff7a7a7a;
    p.accentDim = 0xff7c7c7c;
    p.accent2 = 0xff30a050;   // the accent's gradient on
    p.text = 0xff757575;
    p.danger = 0xff7b7b7b;
    tezmo::ui::LookAndFeel lookAndFeel;

    std::vector<std::string> failures;
    const auto check = [&] (const juce::String& what, juce::Colour text, juce::Colour fill)
    {
        if (const auto ratio = contrast (text, fill); ratio < readable)
            failures.push_back ((what + ": " + hex (text) + " on " + hex (fill) + " (" + juce::String (ratio, 2) + ":1)").toStdString());
    };
    const auto read = [&] (juce::Component& c, juce::Rectangle<int> area, const juce::String& what)
    {
        c.setLookAndFeel (&lookAndFeel);
        const auto r = tezmo::test::readCaption (tezmo::test::renderTop (c, c.getHeight()), area);
        c.setLookAndFeel (nullptr);
        if (! r.found)
            failures.push_back ((what + ": does not show").toStdString());
        else
            check (what, r.text, r.fill);
    };

    // Buttons: primary, selected (on the accent's gradient), danger, plain, plain under the mouse.
    juce::TextButton primary ("Go"), selected ("Tab"), danger ("Del"), plain ("Ok"), hovered ("Ok");
    primary.getProperties().set ("primary", true);
    selected.setToggleState (true, juce::dontSendNotification);
    danger.getProperties().set ("danger", true);
    hovered.setState (juce::Button::buttonOver);
    for (auto [button, what] : { std::pair<juce::TextButton*, const char*> (&primary, "primary button"), { &selected, "selected tab" },
                                 { &danger, "danger button" }, { &plain, "plain button" }, { &hovered, "hovered button" } })
    {
        button->setSize (90, 30);
        read (*button, button->getLocalBounds().reduced (12, 3), what);
    }

    // A slot's Play button, loaded and empty.
    tezmo::ui::SoundSlotCard::PlayButton play;
    play.setSize (200, 36);
    for (const bool empty : { false, true })
    {
        play.isEmpty = empty;
        read (play, { 18, 3, 164, 30 }, empty ? "Load button" : "Play button");
    }

    // A board chip's initial on its thumbnail.
    tezmo::ui::BoardSelectorBar::Chip chip;
    chip.boardName = "Zed";
    chip.setSize (160, 52);
    read (chip, { 10, 10, 32, 32 }, "board initial");

    // Colours the framework's own painters take: a menu's highlighted item, selected text in a
    // text box and in the file chooser's list.
    const auto colour = [&] (int id) { return lookAndFeel.findColour (id); };
    check ("highlighted menu item", colour (juce::PopupMenu::highlightedTextColourId), colour (juce::PopupMenu::highlightedBackgroundColourId));
    check ("selected text", colour (juce::TextEditor::highlightedTextColourId),
           colour (juce::TextEditor::backgroundColourId).overlaidWith (colour (juce::TextEditor::highlightColourId)));
    check ("selected file", colour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId),
           colour (juce::ListBox::backgroundColourId).overlaidWith (colour (juce::DirectoryContentsDisplayComponent::highlightColourId)));

    // A colour picker's value boxes and the names beside them, drawn over the picker, on a light
    // page, where the framework's own picker stays dark.
    const auto checkPicker = [&] (const tezmo::ui::LookAndFeel& lf, const juce::String& page)
    {
        const auto back = lf.findColour (juce::ColourSelector::backgroundColourId);
        check ("colour picker value on " + page, lf.findColour (juce::Slider::textBoxTextColourId), back);
        check ("colour picker name on " + page, lf.findColour (juce::ColourSelector::labelTextColourId), back);
    };
    {
        const auto grey = p;
        p.bg = 0xffededed;
        p.panel = 0xfff7f7f7;
        p.panelAlt = 0xffe2e2e2;
        p.text = 0xff1c1c1c;
        const tezmo::ui::LookAndFeel light;
        checkPicker (light, "light");
        p = grey;
    }

    // A notice over any page.
    tezmo::ui::Toast toast ("Saved.", 1000, [] (tezmo::ui::Toast&) {}, tezmo::ui::Toast::Countdown::fromFirstPaint);
    const auto backing = toast.findColour (juce::Label::backgroundColourId);
    for (const auto page : { juce::Colours::black, juce::Colours::white })
        check ("notice", toast.findColour (juce::Label::textColourId), page.overlaidWith (backing));

    juce::StringArray lines;
    for (const auto& f : failures)
        lines.add (f);
    EXPECT_TRUE (failures.empty()) << lines.joinIntoString ("\n");
}
