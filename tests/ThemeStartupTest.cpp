/*
 * Checks that a saved theme and saved colour cycling are restored whenever a MainComponent starts,
 * by reading the process-wide ThemePalette afterwards. Each test saves settings either through the
 * theme calls reached via MainComponentTestAccess or directly with SaveStore, then builds and
 * starts a new MainComponent. Cycling is checked by pumping the message loop until the palette
 * changes. The palette is reset around each test, so no colours carry over between tests.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "MainComponentTestAccess.h"
#include "App/SaveStore.h"
#include "E2EFixture.h"
#include "FreshWorkingDirectory.h"
#include "PumpUntil.h"
#include "Themes/RgbSettings.h"
#include "UI/ThemePalette.h"
#include "OwnDisplay.h"

// The saved theme and colour cycling on the real main component, through the public calls the
// Settings page makes and the palette every painter reads.
namespace
{
    class ThemeStartupTest : public ::testing::Test
    {
    protected:
        // Runs once for the whole suite rather than once per test.
        static void SetUpTestSuite() { tezmo::test::OwnDisplay::ensure(); }

        // The palette is a global shared by every test, so it starts each test at its defaults.
        void SetUp() override { tezmo::ThemePalette::getCurrent() = tezmo::ThemePalette(); }
        void TearDown() override { tezmo::ThemePalette::getCurrent() = tezmo::ThemePalette(); }

        static std::unique_ptr<MainComponent> start()
        {
            auto main = std::make_unique<MainComponent> (nullptr);
            main->start();
            return main;
        }

        // Each test gets its own folder, and the prefs file checked below is read from it.
        tezmo::test::FreshWorkingDirectory work;
    };
}

TEST_F (ThemeStartupTest, ChosenThemeSurvivesARestart)
{
    {
        auto main = start();
        EXPECT_EQ (tezmo::ThemePalette::getCurrent(), tezmo::ThemePalette());

        // The chosen accent must reach both the palette and the default LookAndFeel's slider thumb
        // colour.
        MainComponentTestAccess { *main }.themes().chooseTheme ("Ocean Blue");
        EXPECT_EQ (tezmo::ThemePalette::getCurrent().accent, 0xff3fa6ffu);
        EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::Slider::thumbColourId).getARGB(),
                   0xff3fa6ffu);

        // An unknown name changes nothing.
        MainComponentTestAccess { *main }.themes().chooseTheme ("No Such Theme");
        EXPECT_EQ (tezmo::ThemePalette::getCurrent().accent, 0xff3fa6ffu);
    }
    // The first component has gone out of scope, and the saved prefs must already name the chosen
    // theme.
    EXPECT_TRUE (work.folder.getChildFile ("tezmo_ui_prefs.json").loadFileAsString().contains ("Ocean Blue"));

    // Clearing the global first means the check below only passes if start() reloads the theme
    // from the saved prefs.
    tezmo::ThemePalette::getCurrent() = tezmo::ThemePalette();
    auto main = start();
    EXPECT_EQ (tezmo::ThemePalette::getCurrent().accent, 0xff3fa6ffu);
    EXPECT_EQ (tezmo::ThemePalette::getCurrent().bg, 0xff050a14u);
}

TEST_F (ThemeStartupTest, UserThemeFromTheThemesFolderIsAppliedAtStart)
{
    ASSERT_TRUE (work.folder.getChildFile ("mods/themes").createDirectory());
    ASSERT_TRUE (work.folder.getChildFile ("mods/themes/Night.theme.json")
                     .replaceWithText (R"({"bg": "#ff000102", "accent": "#ff445566"})"));
    {
        tezmo::SaveStore store;
        // The juce::var below takes a reference to this object and manages its lifetime.
        auto* selection = new juce::DynamicObject();
        selection->setProperty ("theme", "Night.theme");
        ASSERT_TRUE (store.storeKey ("theme", juce::var (selection)));
    }

    auto main = start();
    EXPECT_EQ (tezmo::ThemePalette::getCurrent().bg, 0xff000102u);
    // The file's "accent" value is expected in accent2.
    EXPECT_EQ (tezmo::ThemePalette::getCurrent().accent2, 0xff445566u);
}

TEST_F (ThemeStartupTest, SavedColourCyclingStartsWithTheProgram)
{
    tezmo::RgbSettings cycling;
    cycling.mode = 1;
    cycling.speedHz = 4.0f;
    cycling.applyToBackground = true;
    {
        tezmo::SaveStore store;
        ASSERT_TRUE (store.storeKey ("theme", juce::JSON::parse (R"({"theme": "Forest"})")));
        ASSERT_TRUE (store.storeKey ("rgb", cycling.toJson()));
    }

    auto main = start();
    const auto forestBg = tezmo::ThemePalette::getCurrent().bg;
    EXPECT_EQ (forestBg, 0xff0a120au);

    // The accent moves away from the theme's and keeps moving; the background never does.
    juce::uint32 first = 0;
    // Records the current accent and waits until it differs from the value it had at start.
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { first = tezmo::ThemePalette::getCurrent().accent; return first != 0xff6fcf5au; }));
    // A second, different value shows the colour keeps cycling rather than changing once.
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return tezmo::ThemePalette::getCurrent().accent != first; }));
    EXPECT_NE (tezmo::ThemePalette::getCurrent().panel, 0xff121f12u);
    // The background stays at the theme value even though applyToBackground is set.
    EXPECT_EQ (tezmo::ThemePalette::getCurrent().bg, forestBg);

    // A theme chosen while cycling becomes the new base.
    MainComponentTestAccess { *main }.themes().chooseTheme ("Daylight (Light)");
    // The new theme's background must appear, while cycling keeps the accent off that theme's own
    // accent value.
    ASSERT_TRUE (tezmo::test::pumpUntil ([] { return tezmo::ThemePalette::getCurrent().bg == 0xfff2f2f2u
                                        && tezmo::ThemePalette::getCurrent().accent != 0xff1d8a45u; }));
}
