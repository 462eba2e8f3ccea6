#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "FreshWorkingDirectory.h"
#include "PainterTestUtil.h"
#include "PumpUntil.h"
#include "Themes/ThemeCreatorPanel.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"

using tezmo::ThemePalette;
using tezmo::ui::ThemeCreatorPanel;

namespace
{
    // The creator headless over a real theme manager; pickers and the cursor chooser are driven
    // through their callbacks.
    class ThemeCreatorPanelTest : public painter_test::StyleGuard
    {
    protected:
        void SetUp() override
        {
            StyleGuard::SetUp();
            makePanel();
        }

        void TearDown() override
        {
            panel.reset();
            StyleGuard::TearDown();
        }

        void makePanel()
        {
            panel.reset();
            panel = std::make_unique<ThemeCreatorPanel> (themes, themesFolder);
            panel->onThemeApplied = [this] { ++applied; };
            panel->onPreferredHeightChanged = [this] { ++heightChanges; };
            panel->launchChooser = [this] (juce::FileChooser&, std::function<void (const juce::Array<juce::File>&)> answer)
            {
                answerChooser = std::move (answer);
            };
        }

        void enterHex (int row, const juce::String& text)
        {
            panel->colourRows[(size_t) row].hexEditor.setText (text, juce::dontSendNotification);
            panel->applyRowHex (row);
        }

        void chooseCursor (const juce::String& text)
        {
            for (int i = 0; i < panel->cursorBox.getNumItems(); ++i)
                if (panel->cursorBox.getItemText (i) == text)
                    panel->cursorBox.setSelectedItemIndex (i, juce::sendNotificationSync);
        }

        juce::uint32 statusColour() const { return tezmo::ui::labelTextColour (panel->statusLabel).getARGB(); }

        tezmo::test::FreshWorkingDirectory work;
        juce::File themesFolder = work.folder.getChildFile ("mods/themes");
        tezmo::ui::LookAndFeel lookAndFeel;
        tezmo::ThemeManager themes { lookAndFeel };
        std::unique_ptr<ThemeCreatorPanel> panel;
        int applied = 0, heightChanges = 0;
        std::function<void (const juce::Array<juce::File>&)> answerChooser;
    };
}

TEST_F (ThemeCreatorPanelTest, StartsAsTheAppliedThemeWithoutPublishingIt)
{
    ASSERT_TRUE (themes.applyTheme ("Ocean Blue"));
    ThemePalette ocean;
    themes.getTheme ("Ocean Blue", ocean);
    palette() = ThemePalette();
    makePanel();

    EXPECT_EQ (panel->getWorkingPalette(), ocean);
    EXPECT_EQ (palette(), ThemePalette()); // nothing published
    EXPECT_EQ (panel->rowCount, 21);
    EXPECT_EQ (panel->colourRows[4].label.getText(), "Accent");
    EXPECT_EQ (panel->colourRows[4].hexEditor.getText(), "#ff3fa6ff");
    EXPECT_EQ (panel->colourRows[20].label.getText(), "Focus Ring");
    EXPECT_EQ (panel->colourRows[20].hexEditor.getText(), ThemePalette::toColourText (ocean.focusRing));
    EXPECT_EQ (panel->startFromBox.getNumItems(), themes.getThemeNames().size());
    EXPECT_EQ (panel->startFromBox.getSelectedId(), 0);
    EXPECT_EQ (panel->nameEditor.getText(), "");
    EXPECT_EQ (panel->nameEditor.getTextToShowWhenEmpty(), "My Custom Theme");
}

TEST_F (ThemeCreatorPanelTest, CustomCursorControlsShowOnlyForTheCustomStyle)
{
    EXPECT_EQ (panel->getPreferredHeight(), 1234);
    EXPECT_FALSE (panel->cursorImageButton.isVisible());

    chooseCursor ("Custom Image...");
    EXPECT_EQ (panel->getWorkingPalette().cursorStyle, "custom");
    EXPECT_EQ (palette().cursorStyle, "custom"); // previewed
    for (auto* shown : std::initializer_list<juce::Component*> { &panel->cursorImageButton, &panel->hotspotXSlider,
                                                                 &panel->hotspotYSlider, &panel->cursorSizeSlider,
                                                                 &panel->cursorSizeLabel })
        EXPECT_TRUE (shown->isVisible());
    EXPECT_EQ (panel->getPreferredHeight(), 1336);
    EXPECT_EQ (heightChanges, 1);

    // The layout grows by the three slider rows: the buttons move down by 102 pixels.
    panel->setSize (700, 1336);
    EXPECT_EQ (panel->saveButton.getY(), 1164 + 102);
    EXPECT_EQ (panel->cursorSizeSlider.getBounds(), juce::Rectangle<int> (144, 1222, 552, 28));

    panel->cursorSizeSlider.setValue (40.9, juce::sendNotificationSync);
    EXPECT_EQ (panel->getWorkingPalette().cursorSize, 40);
    panel->hotspotYSlider.setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (panel->getWorkingPalette().cursorHotspotY, 0.25f);
    EXPECT_EQ (palette().cursorSize, 40);

    chooseCursor ("Hand");
    EXPECT_EQ (panel->getWorkingPalette().cursorStyle, "hand");
    EXPECT_FALSE (panel->hotspotXSlider.isVisible());
    EXPECT_FALSE (panel->cursorImageButton.isVisible());
    EXPECT_EQ (panel->getPreferredHeight(), 1234);
    EXPECT_EQ (heightChanges, 2);
    panel->setSize (700, 1234);
    EXPECT_EQ (panel->saveButton.getY(), 1164);
}

TEST_F (ThemeCreatorPanelTest, UnknownStoredCursorStyleShowsDefault)
{
    ThemePalette weird;
    weird.cursorStyle = "weird";
    ASSERT_TRUE (themes.saveTheme ("Weird", weird, themesFolder).isNotEmpty());
    ASSERT_TRUE (themes.applyTheme ("Weird"));
    makePanel();

    EXPECT_EQ (panel->cursorBox.getSelectedId(), 1);
    EXPECT_EQ (panel->cursorBox.getText(), "Default");
    EXPECT_EQ (panel->getWorkingPalette().cursorStyle, "weird"); // kept until the list is used
}

TEST_F (ThemeCreatorPanelTest, HexRowsTakeSixOrEightDigitsAndPreviewThem)
{
    enterHex (4, "  #123456 ");
    EXPECT_EQ (panel->getWorkingPalette().accent, 0xff123456u);
    EXPECT_EQ (palette().accent, 0xff123456u);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId).getARGB(), 0xff123456u);
    EXPECT_EQ (panel->colourRows[4].hexEditor.getText(), "  #123456 "); // left as typed
    EXPECT_EQ (panel->colourRows[4].swatchButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff123456u);

    // Alpha 00 in a role row leaves that role unset in the preview.
    enterHex (12, "#ffabcdef");
    EXPECT_EQ (palette().buttonHover, 0xffabcdefu);
    enterHex (12, "#00abcdef");
    EXPECT_EQ (palette().buttonHover, 0x00abcdefu);
    EXPECT_FALSE (ThemePalette::isSet (palette().buttonHover));
    EXPECT_EQ (panel->statusLabel.getText(), "");

    enterHex (4, "#12345");
    EXPECT_EQ (panel->statusLabel.getText(), "Invalid hex colour, use #RRGGBB or #AARRGGBB");
    EXPECT_EQ (statusColour(), tezmo::ui::textRoleColour (tezmo::ui::TextRole::danger).getARGB());
    EXPECT_EQ (panel->colourRows[4].hexEditor.getText(), "#ff123456");
    EXPECT_EQ (panel->getWorkingPalette().accent, 0xff123456u);
}

TEST_F (ThemeCreatorPanelTest, PickerKeepsTheChosenAlphaAndIgnoresAClosedPicker)
{
    panel->openRowPicker (6);
    juce::Component::SafePointer<juce::ColourSelector> selector (panel->getPicker().getSelector());
    ASSERT_NE (selector.getComponent(), nullptr);
    EXPECT_EQ (selector->getCurrentColour().getARGB(), ThemePalette().accentGlow);

    selector->setCurrentColour (juce::Colour (0x55112233u), juce::sendNotification);
    selector->dispatchPendingMessages();
    EXPECT_EQ (panel->getWorkingPalette().accentGlow, 0x55112233u);
    EXPECT_EQ (palette().accentGlow, 0x55112233u);
    EXPECT_EQ (panel->colourRows[6].hexEditor.getText(), "#55112233");

    // A picker opened for another row replaces this one; the old one no longer edits.
    panel->openRowPicker (0);
    if (selector != nullptr)
    {
        selector->setCurrentColour (juce::Colour (0xff000001u), juce::sendNotification);
        selector->dispatchPendingMessages();
    }
    EXPECT_EQ (panel->getWorkingPalette().accentGlow, 0x55112233u);
    EXPECT_EQ (panel->getWorkingPalette().bg, ThemePalette().bg);

    // Destroyed with its picker open: the selector outlives the panel but never calls it.
    juce::Component::SafePointer<juce::ColourSelector> last (panel->getPicker().getSelector());
    panel.reset();
    if (last != nullptr)
    {
        last->setCurrentColour (juce::Colour (0xff000002u), juce::sendNotification);
        last->dispatchPendingMessages();
    }
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return selector == nullptr && last == nullptr; }));
}

TEST_F (ThemeCreatorPanelTest, CursorPictureChooserTakesOnlyAnExistingFileAndSaysWhenItCannotShow)
{
    chooseCursor ("Custom Image...");
    panel->cursorImageButton.onClick();
    ASSERT_TRUE (answerChooser != nullptr);
    EXPECT_NE (panel->getFileChooser(), nullptr);

    answerChooser ({ work.folder.getChildFile ("missing.png") });
    answerChooser ({ work.folder });
    answerChooser ({});
    EXPECT_EQ (panel->getWorkingPalette().cursorImage, "");
    EXPECT_EQ (panel->cursorImageButton.getButtonText(), "Choose Cursor Image...");

    EXPECT_EQ (panel->statusLabel.getText(), "");

    // A file that is no picture is kept as chosen, and the user is told it cannot be shown.
    const auto picture = work.folder.getChildFile ("Pointer.png");
    ASSERT_TRUE (picture.replaceWithText ("not really a picture"));
    answerChooser ({ picture });
    EXPECT_EQ (panel->getWorkingPalette().cursorImage, picture.getFullPathName());
    EXPECT_EQ (palette().cursorImage, picture.getFullPathName());
    EXPECT_EQ (panel->cursorImageButton.getButtonText(), "Pointer.png");
    EXPECT_EQ (panel->getWorkingPalette().cursorStyle, "custom");
    EXPECT_EQ (panel->statusLabel.getText(), "Unsupported or corrupt image file");
    EXPECT_EQ (statusColour(), tezmo::ui::textRoleColour (tezmo::ui::TextRole::danger).getARGB());

    // A picture that shows takes the note away, and is read once for the check and the cursor.
    const auto arrow = work.folder.getChildFile ("Arrow.png");
    {
        juce::FileOutputStream out (arrow);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::ARGB, 16, 16, true), out));
    }
    const int decodesBefore = lookAndFeel.getCursorImageDecodeCount();
    answerChooser ({ arrow });
    EXPECT_EQ (panel->statusLabel.getText(), "");
    EXPECT_TRUE (lookAndFeel.getThemeCursor().has_value());
    EXPECT_EQ (lookAndFeel.getCursorImageDecodeCount(), decodesBefore + 1);

    // An answer arriving after the panel is gone does nothing.
    auto late = answerChooser;
    panel.reset();
    late ({ picture });
}

TEST_F (ThemeCreatorPanelTest, StartFromAndRevertReplaceTheWorkingPaletteOnly)
{
    enterHex (0, "#ff010203");
    enterHex (7, "#ff040506");
    panel->nameEditor.setText ("Kept", juce::dontSendNotification);

    const int ocean = themes.getThemeNames().indexOf ("Ocean Blue");
    panel->startFromBox.setSelectedItemIndex (ocean, juce::sendNotificationSync);
    ThemePalette oceanPalette;
    themes.getTheme ("Ocean Blue", oceanPalette);
    EXPECT_EQ (panel->getWorkingPalette(), oceanPalette);
    EXPECT_EQ (palette(), oceanPalette);
    EXPECT_EQ (panel->nameEditor.getText(), "Kept");
    EXPECT_EQ (themes.getCurrentName(), "Default Green");

    panel->nameEditor.clear();
    panel->startFromBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (panel->nameEditor.getText(), "");

    enterHex (3, "#ff0a0b0c");
    panel->revertButton.onClick();
    const ThemePalette applied; // "Default Green"
    EXPECT_EQ (panel->getWorkingPalette(), applied);
    EXPECT_EQ (palette(), applied);
    for (int i = 0; i < ThemeCreatorPanel::numColourRows; ++i)
        EXPECT_EQ (panel->colourRows[(size_t) i].hexEditor.getText(),
                   ThemePalette::toColourText (applied.*ThemeCreatorPanel::getRowInfo()[(size_t) i].field)) << i;
    EXPECT_EQ (applied, ThemePalette());
}

TEST_F (ThemeCreatorPanelTest, SaveNeedsANameAndAWrittenFile)
{
    enterHex (4, "#ff123456");

    panel->nameEditor.setText ("   ", juce::dontSendNotification);
    panel->saveButton.onClick();
    EXPECT_EQ (panel->statusLabel.getText(), "Give your theme a name first.");
    EXPECT_EQ (statusColour(), tezmo::ui::textRoleColour (tezmo::ui::TextRole::danger).getARGB());

    // A folder nothing can be written into.
    panel.reset();
    panel = std::make_unique<ThemeCreatorPanel> (themes, juce::File ("/proc/self"));
    panel->onThemeApplied = [this] { ++applied; };
    enterHex (4, "#ff123456");
    panel->nameEditor.setText ("Unwritten", juce::dontSendNotification);
    panel->saveButton.onClick();
    EXPECT_EQ (panel->statusLabel.getText(), "Could not save theme file.");
    EXPECT_EQ (statusColour(), tezmo::ui::textRoleColour (tezmo::ui::TextRole::danger).getARGB());
    EXPECT_EQ (applied, 0);
    EXPECT_EQ (themes.getCurrentName(), "Default Green");
    EXPECT_FALSE (themes.getThemeNames().contains ("Unwritten"));
    EXPECT_FALSE (themesFolder.exists());
}

TEST_F (ThemeCreatorPanelTest, SuccessfulSaveAppliesRefillsAndReportsOnce)
{
    enterHex (4, "#ff123456");
    panel->startFromBox.setSelectedItemIndex (3, juce::dontSendNotification);
    panel->nameEditor.setText ("  Mine ", juce::dontSendNotification);
    panel->saveButton.onClick();

    EXPECT_EQ (applied, 1);
    EXPECT_TRUE (themesFolder.getChildFile ("Mine.theme.json").existsAsFile());
    EXPECT_EQ (themes.getCurrentName(), "Mine");
    EXPECT_EQ (palette().accent, 0xff123456u);
    EXPECT_EQ (panel->statusLabel.getText(), "Saved: Mine.theme.json");
    // In the accent, moved as far as it needs to read over the page (a dark blue on a dark theme).
    EXPECT_TRUE (tezmo::ui::hasTextRole (panel->statusLabel, tezmo::ui::TextRole::accent));
    EXPECT_EQ (tezmo::ui::textOverThePage (juce::Colour (0xff123456u), palette()).getARGB(), statusColour());
    EXPECT_EQ (panel->startFromBox.getSelectedId(), 0);
    EXPECT_EQ (panel->startFromBox.getItemText (panel->startFromBox.getNumItems() - 1), "Mine");
}
