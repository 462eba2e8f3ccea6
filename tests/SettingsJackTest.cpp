#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "CapturedLog.h"
#include "App/DeviceSelection.h"
#include "App/SaveStore.h"
#include "Audio/MonitorOutput.h"
#include "Audio/TabEchoPanel.h"
#include "FreshWorkingDirectory.h"
#include "MainComponentTestAccess.h"
#include "Platform/AudioDeviceSetup.h"
#include "UI/CaptionFonts.h"
#include "DeviceSelectionRig.h"
#include "E2EFixture.h"

// The device settings on a JACK server of the test's own (dummy driver, 512-frame period).
namespace
{
    using tezmo::test::OwnAlsaConfig;
    using tezmo::test::OwnJackServer;
    using tezmo::test::lists;
    using tezmo::test::savedDevice;
    using tezmo::test::savedDeviceText;

    // The real main component, so that the settings page, the performance settings and the
    // device choice meet as in the program.
    class SettingsJackTest : public tezmo::test::MainComponentFixture
    {
    protected:
        static void SetUpTestSuite()
        {
            MainComponentFixture::SetUpTestSuite();
            takeTurn();   // its tests run JACK servers
        }

        void SetUp() override {} // each test starts the component once its server runs

        tezmo::test::FreshWorkingDirectory work;
        OwnJackServer server;

        void startMain()
        {
            main = std::make_unique<MainComponent> (nullptr);
            main->start();
            access = std::make_unique<MainComponentTestAccess> (MainComponentTestAccess { *main });
            ASSERT_TRUE (tezmo::test::pumpUntil ([this] { return access->devicesSettled(); }));
        }
    };

}

using DeviceSelectionJackTest = tezmo::test::DeviceSelectionRig;

TEST_F (SettingsJackTest, SavedDevicesStayAndTheBufferShowsTheServersPeriod)
{
    ASSERT_TRUE (server.start());

    // The server's own client is both the capture and the playback device.
    ASSERT_TRUE (juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_ui_prefs.json").replaceWithText (
        juce::String (tezmo::SaveStore::headerLine) + "\n"
        + R"({ "device": { "mic": "system", "out": "system", "mon": "system" } })"));
    // 256 samples chosen before.
    {
        tezmo::SaveStore store;
        tezmo::saveSettingsGroup (store, tezmo::PerformanceSettings { 3, false, 1 });
    }

    startMain();
    auto* device = access->deviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getTypeName(), "JACK");

    EXPECT_EQ (access->sidebar().microphoneCombo.getText(), "system");
    EXPECT_EQ (access->sidebar().outputCombo.getText(), "system");
    EXPECT_EQ (static_cast<juce::ComboBox*> (access->sidebarControl ("monitorCombo"))->getText(), "system");

    // The lists' change notices arrive later and save again: the names stay.
    bool flushed = false;
    juce::MessageManager::callAsync ([&flushed] { flushed = true; });
    ASSERT_TRUE (tezmo::test::pumpUntil ([&flushed] { return flushed; }));
    const auto saved = savedDevice();
    EXPECT_EQ (saved["mic"].toString(), "system");
    EXPECT_EQ (saved["out"].toString(), "system");
    EXPECT_EQ (saved["mon"].toString(), "system");
    // JACK only offers its period: the status says what is in force, and that the server sets it
    // (else 512 after a choice of 256 reads as a choice that did not take), on one line: at start,
    // where the size is asked for before the device opens, and after a choice.
    const auto& bufferLine = access->settings().bufferStatusLabel;
    const juce::String serverSets = "Buffer: 512 samples: the JACK server sets the size.";
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return bufferLine.getText() == serverSets; })) << bufferLine.getText();
    EXPECT_LE (tezmo::ui::labelFont (bufferLine).getStringWidthFloat (serverSets), (float) bufferLine.getWidth());
    for (const auto& [index, text] : { std::make_pair (0, juce::String ("Buffer: driver default")), std::make_pair (2, serverSets) })
    {
        const auto shows = text;
        for (auto& section : access->settings().settingsSections)
            for (auto& row : section->rows)
                if (row->label.getText() == "Audio Buffer Size")
                    row->combo.setSelectedItemIndex (index, juce::sendNotificationSync);
        EXPECT_EQ (access->performance().bufferSizeIndex, index);
        EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return bufferLine.getText() == shows; })) << bufferLine.getText();
    }
    ASSERT_TRUE (tezmo::test::pumpUntil ([this] { return access->devicesSettled(); }));
    ASSERT_NE (access->deviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (access->deviceManager().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);
}

TEST_F (DeviceSelectionJackTest, RefreshDevicesListsAClientStartedAfterTheProgramAndKeepsTheChoices)
{
    ASSERT_TRUE (server.start());

    start();
    auto& mic = microphoneCombo;
    auto& out = outputCombo;
    auto& monitor = monitorCombo;
    ASSERT_EQ (mic.getText(), "system");
    ASSERT_EQ (out.getText(), "system");

    const auto items = [] (juce::ComboBox& combo)
    {
        juce::StringArray texts;
        for (int i = 0; i < combo.getNumItems(); ++i)
            texts.add (combo.getItemText (i));
        return texts;
    };

    // A headset's client joins the server after the start: it plays (an input for tezmo) and
    // listens (an output), so it belongs in all three lists.
    auto headsetClient = server.jack->openClient ("late-headset");
    ASSERT_NE (headsetClient, nullptr);
    tezmo::test::e2e::JackLoop headset (headsetClient, 0.0f);
    ASSERT_TRUE (headset.isActive());
    ASSERT_FALSE (items (mic).contains ("late-headset")) << "the lists are only read again on Refresh";

    refresh(); // "Refresh Devices"
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return items (mic).contains ("late-headset"); }));
    EXPECT_TRUE (items (out).contains ("late-headset")) << items (out).joinIntoString ("|");
    EXPECT_TRUE (items (monitor).contains ("late-headset")) << items (monitor).joinIntoString ("|");

    // The choices made before are kept, and so is the open device.
    bool flushed = false;
    juce::MessageManager::callAsync ([&flushed] { flushed = true; });
    ASSERT_TRUE (tezmo::test::pumpUntil ([&flushed] { return flushed; }));
    EXPECT_EQ (mic.getText(), "system");
    EXPECT_EQ (out.getText(), "system");
    const auto setup = deviceManager.getAudioDeviceSetup();
    EXPECT_EQ (setup.inputDeviceName, "system");
    EXPECT_EQ (setup.outputDeviceName, "system");
    EXPECT_NE (deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (savedDevice().isVoid()) << "only the user's own pick is saved";

    // The new device can be chosen.
    const int headsetItem = items (mic).indexOf ("late-headset");
    mic.setSelectedItemIndex (headsetItem, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (deviceManager.getAudioDeviceSetup().inputDeviceName, "late-headset");
    EXPECT_EQ (savedDevice()["mic"].toString(), "late-headset");
}

// A device the user picks that JACK cannot open (its server has gone) is told on the status
// line, and the JACK library's own reasons, kept off the terminal, go to the log with it.
TEST_F (DeviceSelectionJackTest, AJackDeviceThatCannotOpenIsToldWithTheLibrarysReasonsInTheLog)
{
    ASSERT_TRUE (server.start());
    auto headsetClient = server.jack->openClient ("late-headset");
    ASSERT_NE (headsetClient, nullptr);
    auto headset = std::make_unique<tezmo::test::e2e::JackLoop> (headsetClient, 0.0f);
    start();
    const int headsetItem = [&]
    {
        for (int i = 0; i < microphoneCombo.getNumItems(); ++i)
            if (microphoneCombo.getItemText (i) == "late-headset")
                return i;
        return -1;
    }();
    ASSERT_GE (headsetItem, 0);

    tezmo::test::CapturedLog log;

    headset.reset();
    server.jack.reset();
    microphoneCombo.setSelectedItemIndex (headsetItem, juce::sendNotificationSync);
    settle();

    EXPECT_TRUE (statusLabel.getText().startsWith ("Device error: ")) << statusLabel.getText();
    EXPECT_TRUE (log.lines().contains ("Device error: " + statusLabel.getText().fromFirstOccurrenceOf ("Device error: ", false, false)))
        << log.lines().joinIntoString ("\n");
    bool saidWhy = false;
    for (const auto& line : log.lines())
        saidWhy = saidWhy || (line.startsWith ("JACK: ") && line.containsIgnoreCase ("server"));
    EXPECT_TRUE (saidWhy) << log.lines().joinIntoString ("\n");
}

namespace
{
    /** Counts the blocks a device hands over, and waits for them: the audio runs. */
    struct BlockCounter : juce::AudioIODeviceCallback
    {
        std::atomic<int> blocks { 0 };
        juce::WaitableEvent arrived;

        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int n,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int c = 0; c < numOutputs; ++c)
                if (outputs[c] != nullptr)
                    juce::FloatVectorOperations::clear (outputs[c], n);
            ++blocks;
            arrived.signal();
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        bool waitForBlocks (int count)
        {
            const auto from = blocks.load();
            while (blocks.load() < from + count)
                if (! arrived.wait (20000))
                    return false;
            return true;
        }
    };
}

// Started with no JACK server and no sound card, then a server starts: "Refresh Devices" opens it
// and the audio runs, as a restart would; so it does when that server stops and starts again.
TEST_F (DeviceSelectionJackTest, RefreshDevicesOpensAServerStartedAfterAStartWithoutAnyDeviceOrStartedAgain)
{
    const tezmo::test::ScopedAlsaConfig noCards;

    BlockCounter counter;
    deviceManager.addAudioCallback (&counter);
    // However the test ends: a counter left registered outlives its stack frame and is called.
    const juce::ScopeGuard removeCounter { [&] { deviceManager.removeAudioCallback (&counter); } };
    start();
    ASSERT_EQ (deviceManager.getCurrentAudioDevice(), nullptr);
    ASSERT_EQ (statusLabel.getText(), tezmo::DeviceSelection::noAudioDeviceText);

    ASSERT_TRUE (server.start());
    bool refreshed = false;
    selection->onListsRefreshed = [&refreshed] { refreshed = true; };
    refresh(); // "Refresh Devices"
    EXPECT_TRUE (refreshed);

    auto* device = deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (microphoneCombo.getText(), "system");
    EXPECT_EQ (outputCombo.getText(), "system");
    // The framework counts a channel once the server has made its connection, which it learns
    // through the message loop.
    EXPECT_TRUE (tezmo::test::pumpUntil ([&]
    {
        return device->getActiveInputChannels().countNumberOfSetBits() == 2 && device->getActiveOutputChannels().countNumberOfSetBits() == 2;
    }));
    EXPECT_EQ (statusLabel.getText(), "Mic: system\nOut: system");
    EXPECT_TRUE (counter.waitForBlocks (4)) << "no audio after the refresh";

    ASSERT_TRUE (tezmo::test::deliverPosted());
    EXPECT_TRUE (savedDevice().isVoid()) << "only the user's own pick is saved";

    // The server stops and starts again: the next refresh opens the device afresh.
    const std::string name = server.jack->getName();
    server.jack.reset();
    server.jack = std::make_unique<tezmo::test::e2e::JackServer> (work.folder.getChildFile ("jackd-again.log"), 44100, name);
    auto probe = server.jack->openClient ("probe");
    ASSERT_NE (probe, nullptr);
    refresh();
    ASSERT_NE (deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (deviceManager.getCurrentAudioDevice()->isPlaying());
    EXPECT_TRUE (counter.waitForBlocks (4)) << "no audio after the server started again";
}

// The user chose a cable client as the output. Started before the JACK server, refreshed while a
// card is the only device, then with the server back: the saved choice is never replaced by what
// the lists show meanwhile, is named on the status line while it is away, and is the output again
// as soon as it is there.
TEST_F (DeviceSelectionJackTest, TheSavedChoiceOutlivesAStartAndARefreshWithoutItsDeviceAndComesBackWithIt)
{
    OwnAlsaConfig alsa (work.folder);
    const auto prefs = juce::String (tezmo::SaveStore::headerLine) + "\n"
                       + R"({ "device": { "mic": "system", "out": "jcdev", "mon": "" } })";
    ASSERT_TRUE (juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_ui_prefs.json").replaceWithText (prefs));
    const auto saved = savedDeviceText();

    start();
    ASSERT_EQ (deviceManager.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (tezmo::test::deliverPosted());
    EXPECT_EQ (savedDeviceText(), saved) << "a start without devices saved over the user's choice";

    // Only a card now: its devices are opened and shown, the choice is kept and named.
    ASSERT_TRUE (alsa.addCard());
    refresh();
    ASSERT_NE (deviceManager.getCurrentAudioDevice(), nullptr) << statusLabel.getText();
    EXPECT_EQ (deviceManager.getCurrentAudioDeviceType(), "ALSA");
    EXPECT_TRUE (statusLabel.getText().contains ("jcdev not found")) << statusLabel.getText();
    ASSERT_TRUE (tezmo::test::deliverPosted());
    EXPECT_EQ (savedDeviceText(), saved) << "a fallback was saved over the user's choice";

    // The server and the cable are back: one refresh gives the user's output again.
    ASSERT_TRUE (server.start());
    auto cableClient = server.jack->openClient ("jcdev");
    ASSERT_NE (cableClient, nullptr);
    tezmo::test::e2e::JackLoop cable (cableClient, 0.0f);
    ASSERT_TRUE (cable.isActive());
    refresh();
    ASSERT_NE (deviceManager.getCurrentAudioDevice(), nullptr) << statusLabel.getText();
    EXPECT_EQ (deviceManager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (outputCombo.getText(), "jcdev") << [&] { juce::StringArray t; for (int i = 0; i < outputCombo.getNumItems(); ++i) t.add (outputCombo.getItemText (i)); return t.joinIntoString ("|"); }();
    EXPECT_EQ (deviceManager.getAudioDeviceSetup().outputDeviceName, "jcdev");
    EXPECT_EQ (statusLabel.getText(), "Mic: system\nOut: jcdev");
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return cable.areConnected (cable.findPort ("^tezmo:out_1$", JackPortIsOutput),
                                                                          cable.portName (0, false)); }));
    ASSERT_TRUE (tezmo::test::deliverPosted());
    EXPECT_EQ (savedDeviceText(), saved);
}

// With no monitor saved, the monitor takes a second sound device only: another program's inputs
// (a level meter) are never chosen for it. The user may still pick that program.
TEST_F (DeviceSelectionJackTest, TheMonitorsFallbackIsNeverAnotherProgramButTheUserMayPickOne)
{
    ASSERT_TRUE (server.start());
    auto meterClient = server.jack->openClient ("level-meter");
    ASSERT_NE (meterClient, nullptr);
    tezmo::test::e2e::JackLoop meter (meterClient, 0.0f);
    ASSERT_TRUE (meter.isActive());

    start();
    ASSERT_TRUE (lists (monitorCombo, "level-meter"));
    EXPECT_EQ (monitorCombo.getSelectedId(), 0) << monitorCombo.getText();
    EXPECT_FALSE (devices.monitor.getState().isOpen());

    for (int i = 0; i < monitorCombo.getNumItems(); ++i)
        if (monitorCombo.getItemText (i) == "level-meter")
            monitorCombo.setSelectedItemIndex (i, juce::sendNotificationSync);
    settle();
    ASSERT_TRUE (devices.monitor.getState().isOpen());
    EXPECT_EQ (devices.monitor.getState().device.typeName, "JACK");
    EXPECT_EQ (savedDevice()["mon"].toString(), "level-meter");
    EXPECT_TRUE (savedDevice()["out"].toString().isEmpty()) << "only the pick is saved";
}

// With the voice, a monitor and Tab Echo running, the JACK server goes away (asked to stop, or
// killed): the status line and Tab Echo say so. A Refresh while it is down takes the card; once
// the server is back, a Refresh gives JACK, the monitor and Tab Echo again, and nothing the user
// chose has changed.
TEST_F (DeviceSelectionJackTest, AServerThatGoesIsToldAndARefreshAfterItsReturnBringsBackTheVoiceTheMonitorAndTabEcho)
{
    OwnAlsaConfig alsa (work.folder);
    ASSERT_TRUE (alsa.addCard());
    tezmo::test::TabEchoRig echo (capture, devices);
    auto& tabEcho = echo.panel;
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "system", "out": "system", "mon": "headset" })"));
    followedBy (echo);
    ASSERT_TRUE (server.start());
    const std::string serverName = server.jack->getName();

    std::unique_ptr<tezmo::test::e2e::JackLoop> headset, browser;
    const auto startClients = [&]
    {
        auto headsetClient = server.jack->openClient ("headset");
        auto browserClient = server.jack->openClient ("browser");
        ASSERT_TRUE (headsetClient != nullptr && browserClient != nullptr);
        headset = std::make_unique<tezmo::test::e2e::JackLoop> (headsetClient, 0.0f);
        browser = std::make_unique<tezmo::test::e2e::JackLoop> (browserClient, 0.5f);
    };
    const auto expectAllRunning = [&] (const char* when)
    {
        SCOPED_TRACE (when);
        auto* device = deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << statusLabel.getText();
        EXPECT_EQ (device->getTypeName(), "JACK");
        EXPECT_TRUE (device->isPlaying());
        EXPECT_EQ (statusLabel.getText(), "Mic: system\nOut: system");
        EXPECT_TRUE (tezmo::test::pumpUntil ([&]
        {
            const auto monitorPort = headset->findPort ("^tezmo-[0-9]+:out_1$", JackPortIsOutput);
            return ! monitorPort.empty() && headset->areConnected (monitorPort, headset->portName (0, false));
        })) << "the monitor does not play into the headset";
        EXPECT_TRUE (capture.active.load());
        // What was queued before is taken out, so the frames counted are new ones.
        juce::AudioBuffer<float> drain (2, 4096);
        while (capture.getRing().getNumQueued() > 0)
            capture.mixInto (drain, drain.getNumSamples());
        EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return capture.getRing().getNumQueued() > 0; }))
            << "Tab Echo captures nothing: " << tabEcho.statusLabel.getText();
        EXPECT_EQ (tabEcho.deviceCombo.getText(), "browser");
        EXPECT_TRUE (tabEcho.enabledToggle.getToggleState());
    };

    ASSERT_NO_FATAL_FAILURE (startClients());
    start();
    echo.enableOn ("browser");
    settle();
    ASSERT_NO_FATAL_FAILURE (expectAllRunning ("at the start"));
    const auto savedBefore = savedDeviceText();

    int round = 0;
    for (const int signal : { SIGTERM, SIGKILL })
    {
        SCOPED_TRACE (signal == SIGTERM ? "asked to stop" : "killed");
        headset.reset();
        browser.reset();
        server.jack->stopWith (signal);

        // Told on the status line and by Tab Echo, in the danger colour.
        EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return statusLabel.getText() == tezmo::platform::describeStoppedDevice ("JACK"); }))
            << statusLabel.getText();
        EXPECT_EQ (statusLabel.getRole (0), tezmo::ui::TextRole::danger);
        EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return tabEcho.statusLabel.getText().startsWith ("Stopped:"); }))
            << tabEcho.statusLabel.getText();

        // A refresh while the server is down: the card plays, Tab Echo waits for its device.
        refresh();
        EXPECT_EQ (deviceManager.getCurrentAudioDeviceType(), "ALSA");
        EXPECT_NE (deviceManager.getCurrentAudioDevice(), nullptr) << statusLabel.getText();
        EXPECT_TRUE (tabEcho.enabledToggle.getToggleState());
        EXPECT_TRUE (tabEcho.statusLabel.getText().startsWith ("Waiting for \"browser\"")) << tabEcho.statusLabel.getText();
        tabEcho.refreshFromState();   // the Board tab shown meanwhile
        EXPECT_TRUE (tabEcho.enabledToggle.getToggleState());

        // The server is back, with the programs: one refresh brings everything back.
        server.jack = std::make_unique<tezmo::test::e2e::JackServer> (
            work.folder.getChildFile ("jackd-" + juce::String (++round) + ".log"), 44100, serverName);
        ASSERT_NO_FATAL_FAILURE (startClients());
        tezmo::test::OwnClientOpens opens (server.jack->openClient ("opens-counter"));
        ASSERT_TRUE (opens.isActive());
        refresh();
        ASSERT_NO_FATAL_FAILURE (expectAllRunning ("after the server came back"));
        ASSERT_TRUE (tezmo::test::deliverPosted());
        EXPECT_EQ (opens.count(), 3) << "the voice, the monitor and Tab Echo each open once";
        EXPECT_EQ (savedDeviceText(), savedBefore);
    }
}

// A device that a scan listed can refuse the open that follows for a passing reason (a JACK
// server busy with another client, a card held for a moment): the open is tried again, from a
// timer, rather than the user told there is no audio, and the window goes on meanwhile. Here
// ALSA's default device is listed by its configuration's hint and is a card that is not there at
// the first open; it is the null device by the time the program tries again.
TEST_F (DeviceSelectionJackTest, AnOpenRefusedForAMomentIsTriedAgainWhileTheWindowGoesOn)
{
    OwnAlsaConfig alsa (work.folder);
    const juce::String listed = " hint { show on description \"Desk card\" } }\n";
    ASSERT_TRUE (alsa.file.replaceWithText ("pcm.!default { type hw card 31" + listed, false, false, "\n"));
    struct BringBackOnRetry : tezmo::test::CapturedLog
    {
        std::function<void()> bringBack;
        void logMessage (const juce::String& message) override
        {
            CapturedLog::logMessage (message);
            if (message.contains ("trying again") && bringBack)
                std::exchange (bringBack, nullptr)();
        }
    } log;
    // ALSA reads its configuration again at each open when the file changed.
    log.bringBack = [&] { alsa.file.replaceWithText ("pcm.!default { type null" + listed, false, false, "\n"); };

    start (false);
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return log.anyContains ("trying again"); }))
        << "the first open did not fail: " << statusLabel.getText();
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return ! selection->isBusy(); }));
    ASSERT_NE (deviceManager.getCurrentAudioDevice(), nullptr) << statusLabel.getText();
    EXPECT_EQ (statusLabel.getText(), "Mic: Desk card\nOut: Desk card");
}
