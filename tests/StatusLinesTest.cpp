#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/DeviceSelection.h"
#include "App/Sidebar.h"
#include "Platform/AudioDeviceSetup.h"
#include "UI/StatusLines.h"

// The sidebar's device status: every line reads whole in the sidebar, whatever the window's size
// (the sidebar keeps its width), with device names of any length.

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
