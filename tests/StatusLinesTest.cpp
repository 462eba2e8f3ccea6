#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/DeviceSelection.h"
#include "App/Sidebar.h"
#include "Audio/MonitorOutput.h"
#include "Audio/TabEchoPanel.h"
#include "Platform/AudioDeviceSetup.h"
#include "TestDevices.h"
#include "UI/CaptionFonts.h"
#include "UI/LookAndFeel.h"
#include "UI/NameFitting.h"
#include "UI/StatusLines.h"

// The sidebar's device status and the device lists: every line and every box reads on one line in
// the sidebar, whatever the window's size (the sidebar keeps its width), with device names of any
// length.

namespace
{
    using Line = tezmo::ui::StatusLines::Line;
    using tezmo::ui::TextRole;

    /** The sidebar as the window lays it out, at the smallest height its rows take. */
    struct LaidOutSidebar
    {
        juce::Component window;
        tezmo::ui::Sidebar sidebar;

        LaidOutSidebar()
        {
            sidebar.build (window, {}, {});
            window.setSize (tezmo::ui::Sidebar::width, sidebar.getMinimumHeight());
            sidebar.layout (window.getLocalBounds());
        }
    };

    float widthOf (const juce::String& text) { return juce::Font (10.5f).getStringWidthFloat (text); }
}

TEST (StatusLines, TheStatusLinesOwnTextsFitTheSidebarWhole)
{
    LaidOutSidebar laidOut;
    auto& status = laidOut.sidebar.deviceStatusLabel;
    ASSERT_GE (status.getHeight(), status.getHeightForLines (tezmo::ui::StatusLines::maxLines)) << "three lines do not fit";

    using S = tezmo::DeviceSelection;
    for (const juce::String text : { juce::String (S::noAudioDeviceText), juce::String (S::refusedText), juce::String (S::lookingText),
                                     juce::String (S::openingText), juce::String (S::waitingForServerText),
                                     juce::String (S::waitingForCardText), juce::String (S::serverSilentText),
                                     juce::String (S::cardSilentText), tezmo::platform::describeStoppedDevice ("JACK"),
                                     tezmo::platform::describeStoppedDevice ("ALSA"), tezmo::platform::describeStalledDevice ("JACK") })
    {
        status.setLines ({ { text, {}, TextRole::danger } });
        const auto lines = juce::StringArray::fromLines (text);
        ASSERT_EQ (status.getNumLines(), lines.size()) << text;
        for (int i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ (status.getShownText (i), lines[i]);
            EXPECT_LE (widthOf (lines[i]), status.getRoomForText()) << "cut in the sidebar: " << lines[i];
        }
    }
}

TEST (StatusLines, LongDeviceNamesAreShortenedInTheirMiddleAndTheWholeLineIsItsTooltip)
{
    LaidOutSidebar laidOut;
    auto& status = laidOut.sidebar.deviceStatusLabel;
    const juce::String longName = "Long-Name-" + juce::String::repeatedString ("abcdefghij", 4) + "-Device-1234";
    const juce::String otherLong = "Another-Long-Cable-" + juce::String::repeatedString ("0123456789", 3) + "-End";
    ASSERT_GE (longName.length(), 60);

    const std::vector<Line> lines {
        { "Mic: system", { "system" }, TextRole::textDim },
        { "Out: " + longName + " (not there now) (48000 Hz)", { longName }, TextRole::danger },
        { "Monitor: " + otherLong + " not found", { otherLong }, TextRole::danger },
    };
    status.setLines (lines);
    ASSERT_EQ (status.getNumLines(), 3);
    EXPECT_EQ (status.getText(), lines[0].text + "\n" + lines[1].text + "\n" + lines[2].text);

    EXPECT_EQ (status.getShownText (0), "Mic: system") << "a line that fits is left whole";
    EXPECT_TRUE (status.getShownTooltip (0).isEmpty());
    EXPECT_EQ (status.getRole (0), TextRole::textDim);
    for (int i : { 1, 2 })
    {
        const auto shown = status.getShownText (i);
        EXPECT_LE (widthOf (shown), status.getRoomForText()) << shown;
        EXPECT_EQ (status.getShownTooltip (i), lines[(size_t) i].text);
        EXPECT_EQ (status.getRole (i), TextRole::danger);
        // The words around the name stay whole; the name keeps its start and its end.
        const auto& name = lines[(size_t) i].names[0];
        EXPECT_TRUE (shown.contains (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")))) << shown;
        EXPECT_TRUE (shown.contains (name.substring (0, 6)) && shown.contains (name.getLastCharacters (4))) << shown;
    }
    EXPECT_TRUE (status.getShownText (1).startsWith ("Out: ") && status.getShownText (1).endsWith (" (not there now) (48000 Hz)"));
    EXPECT_TRUE (status.getShownText (2).startsWith ("Monitor: ") && status.getShownText (2).endsWith (" not found"));

    // Two names in one line: both give way, the saved one stays readable too.
    status.setLines ({ { "Out: " + longName + " (" + otherLong + " not found)", { longName, otherLong }, TextRole::danger } });
    const auto shown = status.getShownText (0);
    EXPECT_LE (widthOf (shown), status.getRoomForText()) << shown;
    EXPECT_TRUE (shown.contains ("Long-N") && shown.contains ("Anoth") && shown.endsWith (" not found)")) << shown;
}

namespace
{
    const juce::String ellipsis = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

    /** The rows of the box's text area that its text inks: what differs from the box's body at
        its right edge, past the arrow, on the same row. */
    juce::Range<int> inkedRows (juce::ComboBox& box, juce::Label& label, juce::Range<int>& inkedColumns)
    {
        juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        {
            juce::Graphics g (image);
            box.paintEntireComponent (g, false);
        }
        juce::Range<int> rows;
        inkedColumns = {};
        bool any = false;
        // Inside the outline and its rounded corners.
        for (int y = 4; y < box.getHeight() - 4; ++y)
        {
            const auto body = image.getPixelAt (box.getWidth() - 6, y);
            for (int x = 4; x < label.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (std::abs (c.getRed() - body.getRed()) + std::abs (c.getGreen() - body.getGreen())
                        + std::abs (c.getBlue() - body.getBlue()) < 90)
                    continue;
                rows = any ? rows.getUnionWith (juce::Range<int> (y, y + 1)) : juce::Range<int> (y, y + 1);
                inkedColumns = any ? inkedColumns.getUnionWith (juce::Range<int> (x, x + 1)) : juce::Range<int> (x, x + 1);
                any = true;
            }
        }
        return rows;
    }
}

// A device name far too long for its box (a 60-character JACK client, a PulseAudio sink) shows on
// one line inside the box's outline, shortened in its middle as the status line shortens it; the
// list and the box's tooltip have it whole. So does a missing device named in its box, chosen
// entry or none. The sidebar's three boxes, and Tab Echo's.
TEST (StatusLines, DeviceBoxesShowALongNameOnOneLineShortenedInItsMiddleAndWholeInTheTooltip)
{
    tezmo::ui::LookAndFeel lookAndFeel;
    LaidOutSidebar laidOut;
    laidOut.window.setLookAndFeel (&lookAndFeel);
    const juce::String longName = "alsa_output.usb-Focusrite_Scarlett_Solo_USB_Y7E4NJ-00.analog";
    const juce::String otherLong = "Another-Long-Cable-" + juce::String::repeatedString ("0123456789", 4) + "-End";
    ASSERT_EQ (longName.length(), 60);

    tezmo::test::SilentVoice voice;
    tezmo::MonitorOutput monitor;
    tezmo::SystemAudioCapture capture;
    tezmo::AudioDevices devices { voice, monitor, capture };
    tezmo::FxParams params;
    tezmo::ui::TabEchoPanel tabEcho (params, capture, devices.capture);
    tabEcho.setLookAndFeel (&lookAndFeel);
    tabEcho.setSize (900, 64);

    auto& sidebar = laidOut.sidebar;
    struct Box { const char* what; juce::ComboBox& box; juce::String missing; bool chosen; };
    const Box boxes[] = {
        { "microphone", sidebar.microphoneCombo, {}, true },
        { "output, in place of a missing device", sidebar.outputCombo, otherLong, true },
        { "monitor, missing", sidebar.monitorCombo, otherLong, false },
        { "Tab Echo", tabEcho.deviceCombo, {}, true },
    };
    for (const auto& b : boxes)
    {
        SCOPED_TRACE (b.what);
        auto& box = b.box;
        box.addItem (longName, 1);
        box.setSelectedId (b.chosen ? 1 : 0, juce::dontSendNotification);
        box.setTextWhenNothingSelected (b.missing + " (not found)");
        tezmo::ui::setMissingChoice (box, b.missing);
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        ASSERT_GT (box.getWidth(), 100);

        const auto text = tezmo::ui::comboBoxText (box, *label);
        const auto& name = b.chosen ? longName : b.missing;
        EXPECT_EQ (text.whole, b.chosen ? (b.missing.isEmpty() ? longName : longName + " (" + b.missing + " not found)")
                                        : b.missing + " (not found)");
        EXPECT_TRUE (text.shown.contains (ellipsis) && text.shown.startsWith (name.substring (0, 3))) << text.shown;
        EXPECT_TRUE (text.shown.contains (name.getLastCharacters (3))) << text.shown;
        EXPECT_LE (tezmo::ui::labelFont (*label).getStringWidthFloat (text.shown),
                   (float) tezmo::ui::comboBoxTextArea (*label).getWidth()) << text.shown;
        EXPECT_EQ (label->getTooltip(), text.whole);
        EXPECT_EQ (box.getItemText (0), longName);

        // Drawn on one line, inside the outline.
        juce::Range<int> columns;
        const auto rows = inkedRows (box, *label, columns);
        EXPECT_GT (rows.getLength(), 4) << "no text drawn";
        EXPECT_LE ((float) rows.getLength(), tezmo::ui::labelFont (*label).getHeight() * 1.1f) << rows.getStart() << ".." << rows.getEnd();
        EXPECT_GE (columns.getStart(), label->getX() + label->getBorderSize().getLeft() - 1) << "the text touches the outline";
    }

    // A name that fits is left whole, with no tooltip of its own; also after a theme change
    // while the box had no room (the framework makes its text label anew then).
    auto& mic = sidebar.microphoneCombo;
    mic.changeItemText (1, "system");
    mic.setSelectedId (0, juce::dontSendNotification);
    mic.setSelectedId (1, juce::dontSendNotification);
    const auto micBounds = mic.getBounds();
    mic.setSize (0, micBounds.getHeight());
    laidOut.window.sendLookAndFeelChange();
    mic.setBounds (micBounds);
    auto* micLabel = dynamic_cast<juce::Label*> (mic.getChildComponent (0));
    ASSERT_NE (micLabel, nullptr);
    EXPECT_EQ (tezmo::ui::comboBoxText (mic, *micLabel).shown, "system");
    EXPECT_TRUE (micLabel->getTooltip().isEmpty()) << micLabel->getTooltip();

    tabEcho.setLookAndFeel (nullptr);
    laidOut.window.setLookAndFeel (nullptr);
}
