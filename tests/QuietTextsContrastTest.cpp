// The quieter texts read too, in every built-in theme: a file chooser's size and date columns
// beside a file's name, on the list and on the selection, and an empty list's hint ("Load FX
// Preset...") on its box. Read off what is painted, with the contrast counted here by the
// accessibility guidelines' formula.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio/FxParams.h"
#include "Audio/FxRackPage.h"
#include "CaptionReading.h"
#include "PumpUntil.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

using tezmo::test::readCaption;

namespace
{
    constexpr double readable = 4.5;

    /** The program's look-and-feel and its built-in themes, each applied in turn. */
    class QuietTexts : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            tezmo::ThemePalette::getCurrent() = tezmo::ThemePalette();
            tezmo::UiStyle::current = tezmo::UiStyle();
        }

        void TearDown() override
        {
            tezmo::ThemePalette::getCurrent() = tezmo::ThemePalette();
            tezmo::UiStyle::current = tezmo::UiStyle();
        }

        /** Every built-in theme (no theme files are read here), applied before `check` runs. */
        template <typename Check>
        void inEveryTheme (Check&& check)
        {
            const auto names = themes.getThemeNames();
            ASSERT_GE (names.size(), 14) << names.joinIntoString (", ");
            for (const auto& name : names)
            {
                ASSERT_TRUE (themes.applyTheme (name)) << name;
                check (name);
            }
        }

        // What does not read, each with where and how badly.
        void expectReads (const juce::Image& image, juce::Rectangle<int> area, const juce::String& what)
        {
            const auto r = readCaption (image, area);
            if (! r.found)
                failures.push_back ((what + ": nothing shows").toStdString());
            else if (r.ratio < readable)
                failures.push_back ((what + ": " + r.text.toDisplayString (false) + " on " + r.fill.toDisplayString (false)
                                     + " (" + juce::String (r.ratio, 2) + ":1)").toStdString());
        }

        std::string failureLines() const
        {
            std::string all;
            for (const auto& f : failures)
                all += f + "\n";
            return all;
        }

        tezmo::ui::LookAndFeel lookAndFeel;
        tezmo::ThemeManager themes { lookAndFeel };
        std::vector<std::string> failures;
    };

    juce::Image render (juce::Component& c, juce::Rectangle<int> area)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        c.paintEntireComponent (g, false);
        return image;
    }
}

// The chooser the framework builds where the desktop offers none, on a folder with one sound in
// it: the row's name, size and date read on the list, and on the selection once it is chosen.
TEST_F (QuietTexts, FileChooserRowsReadSelectedOrNotInEveryTheme)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("sounds");
    ASSERT_TRUE (folder.createDirectory());
    juce::MemoryBlock bytes (12345, true);
    ASSERT_TRUE (folder.getChildFile ("Horn.wav").replaceWithData (bytes.getData(), bytes.getSize()));

    juce::WildcardFileFilter filter ("*.wav", "*", {});
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        folder, &filter, nullptr);
    browser.setLookAndFeel (&lookAndFeel);
    browser.setSize (640, 300);
    auto* list = dynamic_cast<juce::FileListComponent*> (browser.getDisplayComponent());
    ASSERT_NE (list, nullptr);

    // The framework's columns: the name up to 70% of the row, the size to 80%, the date after.
    const auto shown = browser.getLocalArea (list, list->getLocalBounds());
    juce::Rectangle<int> row, name, size, date;
    const auto rowShowsItsFile = [&]
    {
        auto* item = list->getComponentForRowNumber (0);
        if (item == nullptr)
            return false;
        row = browser.getLocalArea (item, item->getLocalBounds());
        const int sizeX = juce::roundToInt ((float) row.getWidth() * 0.7f), dateX = juce::roundToInt ((float) row.getWidth() * 0.8f);
        name = row.withTrimmedLeft (32).withWidth (sizeX - 32);
        size = row.withTrimmedLeft (sizeX).withWidth (dateX - sizeX);
        date = row.withTrimmedLeft (dateX);
        const auto image = render (browser, shown);
        return readCaption (image, name).found && readCaption (image, size).found && readCaption (image, date).found;
    };
    // The folder is read on the browser's own thread, and the list learns of it through the
    // message loop, or at its first paint when the reading ended before the list listened: its
    // first row is there, empty, before that. So the row is waited for as it is read below, the
    // whole list painted, until it shows its file.
    ASSERT_TRUE (tezmo::test::pumpUntil (rowShowsItsFile)) << "the row never showed Horn.wav's name, size and date";
    ASSERT_GT (row.getWidth(), 450) << "too narrow for the size and date columns";

    inEveryTheme ([&] (const juce::String& theme)
    {
        for (const bool selected : { false, true })
        {
            if (selected)
                list->selectRow (0);
            else
                list->deselectAllRows();
            const auto image = render (browser, shown);
            const auto where = theme + (selected ? ", selected" : "");
            expectReads (image, name, where + ", name");
            expectReads (image, size, where + ", size");
            expectReads (image, date, where + ", date");
        }
    });
    EXPECT_TRUE (failures.empty()) << failureLines();
    browser.setLookAndFeel (nullptr);
}

// The FX Rack page's preset list with no preset chosen shows its hint, flat or shaded, dimmer than
// a chosen preset's name but readable.
TEST_F (QuietTexts, AnEmptyPresetListsHintReadsInEveryTheme)
{
    tezmo::FxParams params;
    tezmo::ui::FxRackPage page { params };
    page.setLookAndFeel (&lookAndFeel);
    page.setSize (900, 700);
    page.layoutFxRackPage (900);
    auto& combo = page.fxPresetCombo;
    combo.addItem ("Robot", 1);
    ASSERT_EQ (combo.getTextWhenNothingSelected(), "Load FX Preset...");
    ASSERT_GT (combo.getWidth(), 60);
    // Inside the outline, left of the arrow.
    const auto text = combo.getLocalBounds().withTrimmedRight (30).reduced (3);

    inEveryTheme ([&] (const juce::String& theme)
    {
        for (const bool shaded : { true, false })
        {
            tezmo::UiStyle::current.gradientFills = shaded;
            const auto where = theme + (shaded ? "" : ", flat");

            combo.setSelectedId (0, juce::dontSendNotification);
            const auto empty = render (combo, combo.getLocalBounds());
            const auto hint = readCaption (empty, text);
            expectReads (empty, text, where + ", hint");

            combo.setSelectedId (1, juce::dontSendNotification);
            const auto chosen = readCaption (render (combo, combo.getLocalBounds()), text);
            if (hint.found && chosen.found && hint.ratio > chosen.ratio + 0.05)
                failures.push_back ((where + ": the hint (" + juce::String (hint.ratio, 2) + ":1) stands out more than a chosen name ("
                                     + juce::String (chosen.ratio, 2) + ":1)").toStdString());
        }
    });
    EXPECT_TRUE (failures.empty()) << failureLines();
    page.setLookAndFeel (nullptr);
}
