#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

// The main component's headers before the X11 ones, whose macros (KeyPress) clash with them.
#include "MainComponentTestAccess.h"
#include "Audio/MonitorOutput.h"
#include "Audio/SystemAudioCapture.h"
#include "Audio/TabEchoPanel.h"
#include "Platform/AudioDeviceSetup.h"
#include "TestSignals.h"
#include "UI/ThemePalette.h"
#include "E2EFixture.h"
#include "TestDevices.h"
#include "TestEnvironment.h"

// The Tab Echo panel and the monitor and capture devices on real JACK servers of their own (or,
// where no device may exist, a server name nobody runs; this machine has no sound card).

using namespace tezmo::test::e2e;
using Rect = juce::Rectangle<int>;

namespace
{
    bool pump (const std::function<bool()>& condition) { return tezmo::test::pumpUntil (condition); }

    using tezmo::ui::TextRole;

    TextRole statusRole (tezmo::ui::TabEchoPanel& panel) { return panel.statusLabel.getRole (0); }

    /** Per test: the machine-wide turn (the framework's JACK client names are fixed), a working
        folder for the server's log, and the window's devices on their thread. */
    class TabEcho : public ::testing::Test
    {
    protected:
        MachineWideTurn turn;
        juce::File root = juce::File::getCurrentWorkingDirectory();
        std::unique_ptr<JackServer> jack;
        tezmo::test::SilentVoice voice;
        tezmo::MonitorOutput monitor;
        tezmo::SystemAudioCapture capture;
        tezmo::AudioDevices devices { voice, monitor, capture };

        bool settled (const tezmo::DevicePath& path) { return tezmo::test::settleDevices (path, devices.thread); }
    };
}

TEST (TabEchoOwnDevices, OnlyTheProgramsOwnJackClientsAreOwnDevices)
{
    using tezmo::platform::isOwnDevice;
    EXPECT_TRUE (isOwnDevice ("JACK", "tezmo"));
    EXPECT_TRUE (isOwnDevice ("JACK", "tezmo-01"));
    EXPECT_TRUE (isOwnDevice ("JACK", "tezmo-12"));
    EXPECT_FALSE (isOwnDevice ("JACK", "tezmo-loopback"));
    EXPECT_FALSE (isOwnDevice ("JACK", "tezmo-"));
    EXPECT_FALSE (isOwnDevice ("JACK", "system"));
    EXPECT_FALSE (isOwnDevice ("ALSA", "tezmo"));
}

TEST_F (TabEcho, PanelLayoutHelpAndEnablingWithoutDevices)
{
    tezmo::FxParams params;
    tezmo::ui::TabEchoPanel panel (params, capture, devices.capture);

    panel.setSize (800, 64);
    EXPECT_EQ (panel.titleLabel.getBounds(), Rect (8, 4, 128, 38));
    EXPECT_EQ (panel.helpButton.getBounds(), Rect (136, 4, 22, 38));
    EXPECT_EQ (panel.enabledToggle.getBounds(), Rect (168, 4, 90, 38));
    EXPECT_EQ (panel.volumeLabel.getBounds(), Rect (266, 4, 26, 38));
    EXPECT_EQ (panel.volumeSlider.getBounds(), Rect (292, 4, 170, 38));
    EXPECT_EQ (panel.deviceCombo.getBounds(), Rect (470, 4, 244, 38));
    EXPECT_EQ (panel.refreshButton.getBounds(), Rect (722, 4, 70, 38));
    EXPECT_EQ (panel.statusLabel.getBounds(), Rect (8, 44, 784, 16));
    panel.setSize (10, 5);   // narrower than its margins: nothing negative
    EXPECT_EQ (panel.deviceCombo.getWidth(), 0);

    juce::String title, message;
    panel.showMessage = [&] (const juce::String& t, const juce::String& m) { title = t; message = m; };
    panel.helpButton.onClick();
    EXPECT_EQ (title, "Tab Echo");
    EXPECT_EQ (message,
               "Mixes whatever's coming out of a loopback/monitor INPUT DEVICE into your outgoing mic stream, e.g. so audio "
               "playing in another app gets echoed to whoever's listening.\n\nThis is SYSTEM audio, not a surgically isolated "
               "single window or tab, close other noisy audio before relying on it.\n\nLinux: look for a device named like "
               "\"Monitor of ...\".\nWindows: look for \"(loopback)\".\nmacOS: needs a virtual audio driver (e.g. BlackHole) "
               "installed.");

    ASSERT_EQ (panel.deviceCombo.getNumItems(), 0);
    EXPECT_EQ (panel.statusLabel.getText(), "Off, pick a loopback/monitor device and enable it to echo.");

    panel.enabledToggle.setToggleState (true, juce::dontSendNotification);
    panel.enabledToggle.onClick();
    EXPECT_EQ (panel.statusLabel.getText(), "Pick a device from the list below first.");
    EXPECT_EQ (statusRole (panel), TextRole::danger);
    EXPECT_FALSE (panel.enabledToggle.getToggleState());
    EXPECT_FALSE (capture.active.load());

    panel.volumeSlider.setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (params.browserAudioVol.load(), 0.25f);
}

TEST_F (TabEcho, CapturesTheChosenJackSourceAndClosesWhenTheDevicesGo)
{
    // The server runs under the name the process's environment gives the program's clients.
    jack = std::make_unique<JackServer> (root.getChildFile ("jackd.log"), 44100, tezmo::test::processJackServerName());
    auto micClient = jack->openClient ("usb-mic");
    auto loopClient = jack->openClient ("speakers-loopback");
    ASSERT_NE (loopClient, nullptr) << root.getChildFile ("jackd.log").loadFileAsString();
    auto mic = std::make_unique<JackLoop> (micClient, 0.0f);
    auto loop = std::make_unique<JackLoop> (loopClient, 0.4f);
    ASSERT_TRUE (loop->isActive());

    tezmo::FxParams params;
    tezmo::ui::TabEchoPanel panel (params, capture, devices.capture);
    panel.refreshDevices();
    ASSERT_TRUE (pump ([&] { return ! panel.isBusy(); }));

    // system, usb-mic, speakers-loopback: the loopback-like third entry is chosen.
    ASSERT_EQ (panel.deviceCombo.getNumItems(), 3);
    EXPECT_EQ (panel.deviceCombo.getSelectedId(), 3);
    EXPECT_EQ (panel.deviceCombo.getText(), "speakers-loopback");

    panel.enabledToggle.setToggleState (true, juce::dontSendNotification);
    panel.enabledToggle.onClick();
    ASSERT_TRUE (pump ([&] { return capture.active.load(); })) << panel.statusLabel.getText();
    EXPECT_EQ (panel.statusLabel.getText(), "Echoing system audio into your mic.");
    EXPECT_EQ (statusRole (panel), TextRole::textDim);

    // The source's sound arrives in the ring, and mixInto hands it on.
    ASSERT_TRUE (pump ([&] { return capture.getRing().getNumQueued() >= 4096; }));
    juce::AudioBuffer<float> block (2, 4096);
    block.clear();
    capture.mixInto (block, 4096);
    EXPECT_GT (block.getMagnitude (0, 0, 4096), 0.3f);
    EXPECT_GT (block.getMagnitude (1, 0, 4096), 0.3f);

    // The program's own clients never show up as devices: the capture is "tezmo", a monitor
    // opened now becomes "tezmo-01", whose outputs would otherwise be listed as an input.
    devices.monitor.open ({ "JACK", {}, "speakers-loopback" });
    ASSERT_TRUE (settled (devices.monitor));
    ASSERT_TRUE (devices.monitor.getState().isOpen());
    panel.refreshDevices();
    ASSERT_TRUE (pump ([&] { return ! panel.isBusy(); }));
    juce::StringArray names;
    for (int i = 0; i < panel.deviceCombo.getNumItems(); ++i)
        names.add (panel.deviceCombo.getItemText (i));
    EXPECT_FALSE (names.joinIntoString ("|").contains ("tezmo")) << names.joinIntoString ("|");
    bool rawListHasOwnClient = false;
    for (auto* type : devices.capture.getDeviceManager().getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            rawListHasOwnClient = type->getDeviceNames (true).contains ("tezmo-01");
    EXPECT_TRUE (rawListHasOwnClient) << "the test's premise: the server lists the monitor's client";

    // A source whose name looks like a microphone still opens, with a warning.
    panel.deviceCombo.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (pump ([&] { return ! panel.isBusy(); }));
    EXPECT_TRUE (capture.active.load());
    EXPECT_EQ (panel.statusLabel.getText(), "Active, but \"usb-mic\" doesn't look like a loopback/monitor device, "
                                            "it may just be a mic and capture silence.");
    EXPECT_EQ (statusRole (panel), TextRole::danger);

    // The sources and the server go away; Refresh finds nothing while the echo is on: the
    // capture is closed, and the echo stays on, saying that it waits for its device.
    devices.monitor.close();
    ASSERT_TRUE (settled (devices.monitor));
    mic.reset();
    loop.reset();
    jack.reset();
    panel.refreshDevices();
    ASSERT_TRUE (pump ([&] { return ! panel.isBusy(); }));
    EXPECT_FALSE (capture.active.load());
    EXPECT_TRUE (panel.enabledToggle.getToggleState());
    EXPECT_EQ (panel.deviceCombo.getText(), "usb-mic");
    EXPECT_EQ (panel.statusLabel.getText(),
               "Waiting for \"usb-mic\", which is not there now. Refresh Devices once it is back.");
    EXPECT_EQ (statusRole (panel), TextRole::danger);

    // Switched off by the user, it says so and stays closed.
    panel.enabledToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (capture.active.load());
    EXPECT_TRUE (panel.statusLabel.getText().startsWith ("Off")) << panel.statusLabel.getText();
}

TEST_F (TabEcho, MonitorPlaysPushedFramesOnAJackClientAtItsVolume)
{
    // At the engine's rate, and on a server at 48000 Hz, where the monitor resamples at its edge.
    for (const int rate : { 44100, 48000 })
    {
        JackServer jack (root.getChildFile ("jackd-" + juce::String (rate) + ".log"), rate, tezmo::test::processJackServerName());
        auto client = jack.openClient ("headphones");
        ASSERT_NE (client, nullptr) << root.getChildFile ("jackd-" + juce::String (rate) + ".log").loadFileAsString();
        JackLoop ears (client, 0.0f);
        ASSERT_TRUE (ears.isActive());

        // A program that is not there is played into once it is: the device opens for it, and
        // says it is not there.
        auto& path = devices.monitor;
        path.open ({ "JACK", {}, "not started yet" });
        ASSERT_TRUE (settled (path));
        EXPECT_TRUE (path.getState().isOpen());
        EXPECT_TRUE (path.getState().routes.known && ! path.getState().routes.outputPresent);

        monitor.volume = 0.5f;
        path.open ({ "JACK", {}, "headphones" });
        ASSERT_TRUE (settled (path));
        ASSERT_TRUE (path.getState().isOpen()) << rate;
        // The framework counts a channel as playing once the server has made its connection,
        // which it learns through the message loop.
        auto* device = path.getDeviceManager().getCurrentAudioDevice();
        ASSERT_TRUE (pump ([&] { return device->getActiveOutputChannels().countNumberOfSetBits() == 2; })) << rate;

        // One long block of a constant 0.6: the monitor plays it at half its level.
        const auto block = tezmo::test::constant (2, 44100, 0.6f);
        const auto start = ears.framesRecorded();
        monitor.push (block, 44100);
        ASSERT_TRUE (ears.waitForFrames (start + 32768, 20000));

        // Where a loaded machine drops a block both channels fall silent, and the converter
        // ramps around the gap: the level is read only well inside the stretches both channels
        // play. A channel silent while the other plays is a fault.
        constexpr size_t edge = 512;
        size_t checked = 0, runStart = 0;
        bool inRun = false;
        for (size_t i = start; i <= start + 32768; ++i)
        {
            const bool left = i < start + 32768 && ears.recording (0)[i] != 0.0f;
            const bool right = i < start + 32768 && ears.recording (1)[i] != 0.0f;
            ASSERT_EQ (left, right) << rate << ": one channel silent at frame " << i;
            if (left && ! inRun)
                runStart = i;
            if (! left && inRun)
            {
                for (size_t k = runStart + edge; k + edge < i; ++k, ++checked)
                    for (int ch = 0; ch < 2; ++ch)
                        ASSERT_NEAR (ears.recording (ch)[k], 0.3f, rate == 44100 ? 1.0e-6f : 2.0e-3f) << rate << " frame " << k;
            }
            inRun = left;
        }
        ASSERT_GT (checked, 8192u) << rate << ": too little was heard to read its level";
        path.close();
        ASSERT_TRUE (settled (path));
        EXPECT_FALSE (path.getState().isOpen());
    }
}

//==============================================================================
using TabEchoInMainComponent = tezmo::test::MainComponentFixture;

TEST_F (TabEchoInMainComponent, BoardTabShowsAndRefreshesThePanelAndTheSliderSetsTheMonitorVolume)
{
    auto& panel = access->tabEchoPanel();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (&access->monitorVolume(), &access->monitorOutput().volume);

    access->sidebar().monitorVolumeSlider.setValue (0.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (access->monitorOutput().volume.load(), 0.4f);

    main->selectTab (1);
    EXPECT_FALSE (panel.isVisible());

    // Changed elsewhere (a preset, an App Mod): the Board brings the panel up to date.
    access->params().browserAudioVol = 1.2f;
    panel.enabledToggle.setToggleState (true, juce::dontSendNotification);
    main->selectTab (0);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_FLOAT_EQ ((float) panel.volumeSlider.getValue(), 1.2f);
    EXPECT_FALSE (panel.enabledToggle.getToggleState()) << "the capture is not active";
    EXPECT_EQ (panel.statusLabel.getText(), "Off, pick a loopback/monitor device and enable it to echo.");
}
