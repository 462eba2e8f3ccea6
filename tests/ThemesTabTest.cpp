#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "FreshWorkingDirectory.h"
#include "MainComponentTestAccess.h"
#include "Themes/RgbEngine.h"
#include "Themes/RgbSettings.h"
#include "Themes/ThemeManager.h"
#include "Themes/ThemesController.h"
#include "UI/LookAndFeel.h"
#include "UI/ThemePalette.h"

using tezmo::ThemePalette;

namespace
{
    // The Themes tab's controller with its real theme manager, colour cycling and save store,
    // without the main window; started as the window starts it.
    struct ThemesRig
    {
        ThemesRig()
        {
            themesFolder.createDirectory();
            themes.loadThemes();
            themes.loadColourCycling();
            themes.buildThemesTab (viewport);
            // The window's start sets the cycling's rate, from the performance settings.
            rgbEngine.setFrameRate (60);
        }

        ~ThemesRig() { themes.shutdown(); }

        juce::File themesFolder = juce::File::getCurrentWorkingDirectory().getChildFile ("mods/themes");
        tezmo::SaveStore saveStore;
        tezmo::ui::LookAndFeel lookAndFeel;
        tezmo::ThemeManager themeManager { lookAndFeel };
        tezmo::ui::RgbEngine rgbEngine { lookAndFeel, themeManager };
        // No pages to repaint or follow; any page width will do, as these tests look at no layout.
        tezmo::ThemesController themes { themeManager, rgbEngine, lookAndFeel, saveStore, themesFolder,
                                         { [] {}, [] {}, [] { return 944; }, [] {} } };
        juce::Viewport viewport;
    };

    class ThemesParts : public ::testing::Test
    {
    protected:
        void SetUp() override { rig.emplace(); }
        void TearDown() override { rig.reset(); }

        // A restart: the controller and what it keeps are built again from the saved files.
        void restart()
        {
            rig.reset();
            ThemePalette::getCurrent() = ThemePalette();
            rig.emplace();
        }

        tezmo::ThemesController& themes() { return rig->themes; }
        tezmo::ui::ThemeCreatorPanel& themeCreator() { return *rig->themes.themeCreator; }
        tezmo::ui::RgbControlPanel& rgbPanel() { return *rig->themes.rgbPanel; }
        tezmo::ThemeManager& themeManager() { return rig->themeManager; }
        tezmo::ui::RgbEngine& rgbEngine() { return rig->rgbEngine; }

        std::optional<ThemesRig> rig;
    };

    // The Themes tab on the real main component, for what the window adds: its viewport and
    // layout, the Settings page that follows a saved theme, the program's start and its window.
    class ThemesOnWindow : public tezmo::test::MainComponentFixture
    {
    protected:
        void restart()
        {
            access.reset();
            main.reset();
            ThemePalette::getCurrent() = ThemePalette();
            MainComponentFixture::SetUp();
        }

        tezmo::ui::ThemeCreatorPanel& themeCreator() { return access->themeCreator(); }
    };

    // Either way: each test starts in an empty working directory, from the default palette.
    template <typename Parts>
    class ThemesTest : public Parts
    {
    protected:
        void SetUp() override
        {
            ThemePalette::getCurrent() = ThemePalette();
            Parts::SetUp();
        }

        void TearDown() override
        {
            Parts::TearDown();
            ThemePalette::getCurrent() = ThemePalette();
        }

        juce::String committedUiPrefs() const
        {
            return work.folder.getChildFile ("tezmo_ui_prefs.json").loadFileAsString();
        }

        void saveThemeAs (const juce::String& name, juce::uint32 accent)
        {
            auto& creator = this->themeCreator();
            creator.colourRows[4].hexEditor.setText (ThemePalette::toColourText (accent), juce::dontSendNotification);
            creator.applyRowHex (4);
            creator.nameEditor.setText (name, juce::dontSendNotification);
            creator.saveButton.onClick();
        }

        // Made before SetUp builds the parts in it.
        tezmo::test::FreshWorkingDirectory work;
    };

    using ThemesTabTest = ThemesTest<ThemesParts>;
    using ThemesTabWindowTest = ThemesTest<ThemesOnWindow>;
}

TEST_F (ThemesTabTest, SavingAThemeWhileCyclingMakesItTheCyclesBase)
{
    auto& engine = rgbEngine();
    rgbPanel().modeBox.setSelectedItemIndex (1, juce::sendNotificationSync); // "Rainbow Cycle"
    ASSERT_TRUE (engine.isCycling());

    saveThemeAs ("Cycle Base", 0xff123456);
    EXPECT_EQ (themeManager().getCurrentName(), "Cycle Base");
    EXPECT_EQ (engine.getBasePalette().accent, 0xff123456u);
    EXPECT_TRUE (engine.isCycling());
    EXPECT_EQ (engine.getMode(), 1);

    // The cycle goes on over the new base: the next tick publishes its own accent again.
    engine.tick();
    EXPECT_NE (ThemePalette::getCurrent().accent, 0xff123456u);
    EXPECT_EQ (ThemePalette::getCurrent().bg, engine.getBasePalette().bg);
}

TEST_F (ThemesTabTest, EveryCyclingChangeWritesTheWholeRgbDocument)
{
    auto& rgb = rgbPanel();
    rgb.modeBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    rgb.addStop();

    const auto text = rig->themes.rgbFile.loadFileAsString();
    int previous = -1;
    for (const auto* key : { "\"mode\": 2", "\"speedHz\": 0.25", "\"saturation\": 0.85",
                             "\"brightness\": 1.0", "\"strobeDuty\": 0.5", "\"applyToBackground\": false",
                             "\"gradientStops\": [" })
    {
        const int at = text.indexOf (key);
        EXPECT_GT (at, previous) << key << "\n" << text;
        previous = at;
    }
    EXPECT_TRUE (text.contains ("\"#ffff2e6b\"")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto stops = rgbEngine().getSettings().gradientStops;
    ASSERT_EQ (stops.size(), 4u);
    EXPECT_TRUE (text.contains ("\"" + ThemePalette::toColourText (stops[3]) + "\"")) << text;
    EXPECT_TRUE (committedUiPrefs().contains ("gradientStops"));

    restart();
    EXPECT_EQ (rgbEngine().getSettings(), tezmo::RgbSettings::fromJson (tezmo::parseJson (text)));
    EXPECT_EQ (rgbEngine().getMode(), 2);
    EXPECT_EQ (rgbPanel().stopRows.size(), 4u);
}

TEST_F (ThemesTabTest, CreatorFollowsTheAppliedThemeUntilItHoldsAnUnsavedEdit)
{
    auto& creator = themeCreator();
    ThemePalette magenta, ocean;
    ASSERT_TRUE (themeManager().getTheme ("Cyberpunk Magenta", magenta));
    ASSERT_TRUE (themeManager().getTheme ("Ocean Blue", ocean));

    // Chosen on the Settings page: the creator shows it.
    themes().chooseTheme ("Cyberpunk Magenta");
    EXPECT_EQ (creator.getWorkingPalette(), magenta);
    EXPECT_EQ (creator.colourRows[0].hexEditor.getText(), ThemePalette::toColourText (magenta.bg));

    // One typed colour changes that colour only; the rest stays the applied theme's.
    creator.colourRows[0].hexEditor.setText ("#ff224466", juce::dontSendNotification);
    creator.applyRowHex (0);
    auto expected = magenta;
    expected.bg = 0xff224466;
    EXPECT_EQ (ThemePalette::getCurrent(), expected);

    // An unsaved edit is kept over a theme switch; reverting lets the creator follow again.
    themes().chooseTheme ("Ocean Blue");
    EXPECT_EQ (creator.getWorkingPalette(), expected);
    creator.revertToCurrent();
    EXPECT_EQ (creator.getWorkingPalette(), ocean);
    themes().chooseTheme ("Cyberpunk Magenta");
    EXPECT_EQ (creator.getWorkingPalette(), magenta);
}

//==============================================================================
TEST_F (ThemesTabWindowTest, PanelsStackOnTheScrollingPageAndFollowTheirHeights)
{
    auto& content = access->themesContent();
    auto& creator = access->themeCreator();
    auto& rgb = access->rgbPanel();
    const int w = access->viewports()[6]->getPageWidth();
    ASSERT_GT (w, 0);
    EXPECT_EQ (access->viewports()[6]->getViewedComponent(), &content);
    EXPECT_EQ (content.getWidth(), w);

    EXPECT_EQ (creator.getBounds(), juce::Rectangle<int> (0, 0, w, 1234));
    EXPECT_EQ (rgb.getBounds(), juce::Rectangle<int> (0, 1254, w, 536));
    EXPECT_EQ (content.getHeight(), 1790);

    // The custom-cursor controls and the stop count relay the page at once.
    creator.cursorBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (creator.getHeight(), 1336);
    EXPECT_EQ (rgb.getY(), 1356);
    for (int i = 0; i < 5; ++i)
        rgb.addStop();
    EXPECT_EQ (rgb.getHeight(), 746);
    creator.cursorBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rgb.getY(), 1254);
    EXPECT_EQ (content.getHeight(), 2000);

    // The window's own layout places them the same way.
    main->setSize (1100, 700);
    EXPECT_EQ (creator.getWidth(), access->viewports()[6]->getPageWidth());
    EXPECT_EQ (content.getHeight(), 2000);
}

TEST_F (ThemesTabWindowTest, OnlyASuccessfulSavePersistsTheThemeChoice)
{
    access->themes().chooseTheme ("Ocean Blue");
    const auto savedChoice = access->themeFile().loadFileAsString();
    auto& creator = access->themeCreator();

    // Previews and a revert persist nothing.
    creator.colourRows[0].hexEditor.setText ("#ff224466", juce::dontSendNotification);
    creator.applyRowHex (0);
    creator.startFromBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    creator.revertButton.onClick();
    EXPECT_EQ (access->themeFile().loadFileAsString(), savedChoice);
    EXPECT_EQ (access->themeManager().getCurrentName(), "Ocean Blue");

    // A failed save neither: the themes folder is a file now.
    const auto themesFolder = work.folder.getChildFile ("mods/themes");
    ASSERT_TRUE (themesFolder.deleteRecursively());
    ASSERT_TRUE (themesFolder.replaceWithText ("in the way"));
    saveThemeAs ("Blocked", 0xff654321);
    EXPECT_EQ (creator.statusLabel.getText(), "Could not save theme file.");
    EXPECT_EQ (access->themeFile().loadFileAsString(), savedChoice);
    ASSERT_TRUE (themesFolder.deleteFile());

    saveThemeAs ("Studio Night", 0xff654321);
    EXPECT_EQ (creator.statusLabel.getText(), "Saved: Studio Night.theme.json");
    EXPECT_EQ (tezmo::ThemeManager::readSelection (access->themeFile()), "Studio Night");
    EXPECT_TRUE (committedUiPrefs().contains ("Studio Night"));

    // The Settings page was built again after the choice was saved: its list has the new theme.
    const juce::ComboBox* themeList = nullptr;
    for (auto& section : access->settings().settingsSections)
        for (auto& row : section->rows)
            if (row->label.getText().startsWith ("Theme"))
                themeList = &row->combo;
    ASSERT_NE (themeList, nullptr);
    EXPECT_EQ (themeList->getText(), "Studio Night");

    restart();
    EXPECT_EQ (access->themeManager().getCurrentName(), "Studio Night");
    EXPECT_EQ (ThemePalette::getCurrent().accent, 0xff654321u);
    EXPECT_EQ (access->themeCreator().getWorkingPalette().accent, 0xff654321u);
}

TEST_F (ThemesTabWindowTest, ScreenshotOfTheThemesTab)
{
    main->setSize (1280, 860);
    main->selectTab (6);
    access->rgbPanel().modeBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    // The top of the page, then scrolled to the colour-cycling panel; kept for a look when asked.
    for (const auto& [name, y] : { std::pair { "themes-tab.png", 0 }, std::pair { "themes-tab-rgb.png", 1200 } })
    {
        access->viewports()[6]->setViewPosition (0, y);
        const auto shot = main->createComponentSnapshot (main->getLocalBounds());
        EXPECT_EQ (shot.getWidth(), 1280);
        EXPECT_EQ (shot.getHeight(), 860);

        if (const auto* folder = std::getenv ("TEZMO_SCREENSHOT_DIR"))
        {
            juce::FileOutputStream out (juce::File (folder).getChildFile (name));
            ASSERT_TRUE (out.openedOk());
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (shot, out);
        }
    }
}

TEST_F (ThemesTabWindowTest, PickerInTheShownWindowEditsUntilTheWindowGoes)
{
    main->addToDesktop (0);
    main->setVisible (true);
    main->setAdvancedMode (true);
    main->selectTab (6);

    auto& creator = access->themeCreator();
    ASSERT_TRUE (creator.colourRows[0].swatchButton.isShowing());
    creator.openRowPicker (0);
    juce::Component::SafePointer<juce::ColourSelector> selector (creator.getPicker().getSelector());
    ASSERT_NE (selector.getComponent(), nullptr);
    auto* box = selector->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (box, nullptr);
    // Inside the window, pointing at the swatch: a window of its own shows black corners where
    // no compositor blends them.
    EXPECT_FALSE (box->isOnDesktop());
    EXPECT_EQ (box->getParentComponent(), main.get());

    selector->setCurrentColour (juce::Colour (0xff203040u), juce::sendNotification);
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return creator.getWorkingPalette().bg == 0xff203040u; }));
    EXPECT_EQ (ThemePalette::getCurrent().bg, 0xff203040u);

    // The window goes (a quit) with the picker still open: the picker closes and never calls back.
    access.reset();
    main.reset();
    if (selector != nullptr)
        selector->setCurrentColour (juce::Colour (0xff405060u), juce::sendNotification);
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return selector == nullptr; }));
    EXPECT_EQ (ThemePalette::getCurrent().bg, 0xff203040u);
}
