#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "CapturedLog.h"
#include "Audio/TabEchoPanel.h"
#include "Platform/JackServer.h"
#include "Platform/ProcessSignals.h"
#include "UI/LookAndFeel.h"
#include "UI/NameFitting.h"
#include "DeviceSelectionRig.h"
#include "MessageLoopWatch.h"

// Devices and the programs behind them that go away and come back, on servers and cards of the
// test's own: the voice finds its way back on every path a user takes, a refusal of a moment
// switches nothing off, a refresh leaves running devices alone, and neither the window nor the
// quit waits on a server or a card that does not answer.

using DeviceSelectionJackTest = tezmo::test::DeviceSelectionRig;
using tezmo::test::e2e::JackLoop;
using tezmo::test::pumpUntil;
using tezmo::test::peakOfNextFrames;
using tezmo::test::Tone;

namespace
{
    /** True when a port of the program's own (a client named "tezmo" or "tezmo-NN") is connected
        to this port of the loop: the loop's input ("rec") when the program plays into it, its
        output ("feed") when the program listens to it. */
    bool ownPortConnectedTo (JackLoop& loop, int channel, bool programPlays)
    {
        const auto theirs = loop.portName (channel, ! programPlays);
        for (int n = 0; n < 32; ++n)
        {
            const auto client = n == 0 ? std::string ("tezmo") : "tezmo-" + juce::String (n).paddedLeft ('0', 2).toStdString();
            for (int k = 1; k <= 2; ++k)
            {
                const auto ours = client + (programPlays ? ":out_" : ":in_") + std::to_string (k);
                if (programPlays ? loop.areConnected (ours, theirs) : loop.areConnected (theirs, ours))
                    return true;
            }
        }
        return false;
    }

    juce::AudioIODevice* deviceOf (juce::AudioDeviceManager& manager) { return manager.getCurrentAudioDevice(); }

    bool isDanger (const tezmo::ui::StatusLines& status, int line)
    {
        return status.getRole (line) == tezmo::ui::TextRole::danger;
    }
}

// A cable, a headset (the monitor) and a browser (Tab Echo's source) each quit and start again
// while the server runs: their ports come back unconnected. The status line says the output is
// not there meanwhile, and once they are back every connection is given back without a Refresh:
// the cable hears the voice again. A Refresh then, with everything running, opens nothing and
// interrupts nothing.
TEST_F (DeviceSelectionJackTest, ProgramsThatRestartAreConnectedAgainAndARefreshLeavesRunningDevicesAlone)
{
    ASSERT_TRUE (server.start());
    const auto openLoop = [&] (const char* name, float amplitude)
    {
        auto client = server.jack->openClient (name);
        EXPECT_NE (client, nullptr) << name;
        return client != nullptr ? std::make_unique<JackLoop> (client, amplitude) : nullptr;
    };
    auto cable = openLoop ("jcdev", 0.0f);
    auto headset = openLoop ("headset", 0.0f);
    auto browser = openLoop ("browser", 0.5f);
    ASSERT_TRUE (cable && headset && browser);
    tezmo::test::OwnClientOpens opens (server.jack->openClient ("opens-counter"));
    ASSERT_TRUE (opens.isActive());

    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "system", "out": "jcdev", "mon": "headset" })"));
    Tone tone (deviceManager);
    tezmo::test::TabEchoRig echo (capture, devices);
    auto& tabEcho = echo.panel;
    followedBy (echo);
    start();
    echo.enableOn ("browser");
    settle();

    const auto allConnected = [&]
    {
        return ownPortConnectedTo (*cable, 0, true) && ownPortConnectedTo (*cable, 1, true)
               && ownPortConnectedTo (*headset, 0, true) && ownPortConnectedTo (*browser, 0, false);
    };
    ASSERT_TRUE (pumpUntil (allConnected)) << statusLabel.getText();
    EXPECT_EQ (statusLabel.getText(), "Mic: system\nOut: jcdev");
    EXPECT_NEAR (peakOfNextFrames (*cable, 0), Tone::level, 0.02f);
    const int opensAtStart = opens.count();
    EXPECT_EQ (opensAtStart, 3) << "main, monitor and Tab Echo, each opened once";
    // The program's view of the graph is a client named after this process: two programs on two
    // servers never take each other's socket.
    const auto hasClient = [&] (const juce::String& name)
    {
        const tezmo::platform::jack::Client::Use use (cable->getClient());
        char* uuid = jack_get_uuid_for_client_name (use.get(), name.toRawUTF8());
        const bool found = uuid != nullptr;
        jack_free (uuid);
        return found;
    };
    EXPECT_TRUE (hasClient ("tezmo-graph-" + juce::String ((int) ::getpid())));
    EXPECT_FALSE (hasClient ("tezmo-graph"));

    // They quit: the status line does not say the voice goes where nothing of it arrives.
    cable.reset();
    headset.reset();
    browser.reset();
    EXPECT_TRUE (pumpUntil ([&]
    {
        return statusLabel.getText() == "Mic: system\nOut: jcdev (not there now)\nMonitor: headset (not there now)"
               && tabEcho.statusLabel.getText().startsWith ("\"browser\" is not there now");
    })) << statusLabel.getText() << " / " << tabEcho.statusLabel.getText();
    EXPECT_FALSE (isDanger (statusLabel, 0));
    EXPECT_TRUE (isDanger (statusLabel, 1) && isDanger (statusLabel, 2));

    // They are back, as new clients of the same names: connected again, nothing reopened.
    cable = openLoop ("jcdev", 0.0f);
    headset = openLoop ("headset", 0.0f);
    browser = openLoop ("browser", 0.5f);
    ASSERT_TRUE (cable && headset && browser);
    ASSERT_TRUE (pumpUntil (allConnected)) << statusLabel.getText();
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system\nOut: jcdev"; })) << statusLabel.getText();
    EXPECT_NEAR (peakOfNextFrames (*cable, 0), Tone::level, 0.02f) << "the voice does not reach the cable again";
    EXPECT_NEAR (peakOfNextFrames (*cable, 1), Tone::level, 0.02f);
    juce::AudioBuffer<float> drain (2, 4096);
    while (capture.getRing().getNumQueued() > 0)
        capture.mixInto (drain, drain.getNumSamples());
    EXPECT_TRUE (pumpUntil ([&] { return capture.getRing().getNumQueued() > 0; })) << tabEcho.statusLabel.getText();
    EXPECT_EQ (opens.count(), opensAtStart);

    // Refresh Devices with everything running: the same devices keep playing.
    const auto opensBefore = std::make_tuple (opensOf (devices.main), opensOf (devices.monitor), opensOf (devices.capture));
    const auto monitorBlocks = monitorOutput.blocksPlayed.load();
    refresh();
    EXPECT_EQ (std::make_tuple (opensOf (devices.main), opensOf (devices.monitor), opensOf (devices.capture)), opensBefore);
    EXPECT_TRUE (pumpUntil ([&] { return monitorOutput.blocksPlayed.load() > monitorBlocks + 8; }));
    ASSERT_TRUE (tezmo::test::deliverPosted());
    EXPECT_EQ (opens.count(), opensAtStart) << "a refresh opened a device that was running";
    EXPECT_TRUE (allConnected());
}

// The user picks the cable in the Output list while tezmo runs (it started on the speakers). The
// cable quits and starts again: it is fed again without a press, as a cable chosen at start is.
// Then the user takes the voice off it in a patchbay: "Refresh Devices" gives it back.
TEST_F (DeviceSelectionJackTest, ACablePickedInTheListIsFedAgainAfterItRestartsAndAfterARefresh)
{
    ASSERT_TRUE (server.start());
    auto cableClient = server.jack->openClient ("jcdev");
    ASSERT_NE (cableClient, nullptr);
    auto cable = std::make_unique<JackLoop> (cableClient, 0.0f);
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "system", "out": "system", "mon": "" })"));
    Tone tone (deviceManager);
    start();
    ASSERT_EQ (statusLabel.getText(), "Mic: system\nOut: system");

    outputCombo.setSelectedId (tezmo::test::itemIdOf (outputCombo, "jcdev"), juce::sendNotificationSync);
    settle();
    const auto fed = [&] { return ownPortConnectedTo (*cable, 0, true) && ownPortConnectedTo (*cable, 1, true); };
    ASSERT_TRUE (pumpUntil (fed)) << statusLabel.getText();
    EXPECT_EQ (statusLabel.getText(), "Mic: system\nOut: jcdev");
    EXPECT_EQ (tezmo::test::savedDevice()["out"].toString(), "jcdev");
    EXPECT_NEAR (peakOfNextFrames (*cable, 0), Tone::level, 0.02f);

    // It quits: told on the status line; it starts again: fed again, without a Refresh.
    cable.reset();
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system\nOut: jcdev (not there now)"; }))
        << statusLabel.getText();
    EXPECT_TRUE (isDanger (statusLabel, 1));
    cableClient = server.jack->openClient ("jcdev");
    ASSERT_NE (cableClient, nullptr);
    cable = std::make_unique<JackLoop> (cableClient, 0.0f);
    EXPECT_TRUE (pumpUntil (fed)) << "the picked cable is not connected again: " << statusLabel.getText();
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system\nOut: jcdev"; })) << statusLabel.getText();
    EXPECT_NEAR (peakOfNextFrames (*cable, 0), Tone::level, 0.02f);

    // Taken off in a patchbay: that stays so until "Refresh Devices", which gives it back.
    for (int k = 1; k <= 2; ++k)
        ASSERT_TRUE (cable->disconnect (("tezmo:out_" + std::to_string (k)), cable->portName (k - 1, false)));
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system\nOut: jcdev (not connected)"; })) << statusLabel.getText();
    refresh();
    EXPECT_TRUE (pumpUntil (fed)) << "Refresh Devices did not connect the picked cable: " << statusLabel.getText();
    EXPECT_NEAR (peakOfNextFrames (*cable, 1), Tone::level, 0.02f);
}

// The user takes the voice off the cable, the monitor's headset and Tab Echo's source in a
// patchbay: that stays so, and the status line and Tab Echo say nothing reaches them; other
// programs that start meanwhile change nothing. Refresh Devices gives the devices the
// connections they lack.
TEST_F (DeviceSelectionJackTest, AConnectionTheUserRemovedStaysRemovedWhenOtherProgramsStartUntilARefresh)
{
    ASSERT_TRUE (server.start());
    auto cableClient = server.jack->openClient ("jcdev");
    auto headsetClient = server.jack->openClient ("headset");
    auto browserClient = server.jack->openClient ("browser");
    ASSERT_TRUE (cableClient != nullptr && headsetClient != nullptr && browserClient != nullptr);
    JackLoop cable (cableClient, 0.0f);
    JackLoop headset (headsetClient, 0.0f);
    JackLoop browser (browserClient, 0.5f);
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "system", "out": "jcdev", "mon": "headset" })"));
    tezmo::test::TabEchoRig echo (capture, devices);
    auto& echoStatus = echo.panel.statusLabel;
    followedBy (echo);
    start();
    echo.enableOn ("browser");
    settle();
    const auto connected = [&] (int k) { return cable.areConnected ("tezmo:out_" + std::to_string (k), cable.portName (k - 1, false)); };
    const auto othersConnected = [&] { return ownPortConnectedTo (headset, 0, true) && ownPortConnectedTo (browser, 0, false); };
    ASSERT_TRUE (pumpUntil ([&] { return connected (1) && connected (2) && othersConnected(); }));
    const auto echoing = echoStatus.getText();
    ASSERT_TRUE (echoing.startsWith ("Active, but \"browser\"")) << echoing;

    for (int k = 1; k <= 2; ++k)
        ASSERT_TRUE (cable.disconnect (("tezmo:out_" + std::to_string (k)), cable.portName (k - 1, false)));
    // Every connection of the headset's inputs and of the browser's outputs: silence at both.
    for (auto [loop, feed] : { std::make_pair (&headset, false), std::make_pair (&browser, true) })
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE (loop->disconnectPort (k, feed));
    EXPECT_TRUE (pumpUntil ([&]
    {
        return statusLabel.getText() == "Mic: system\nOut: jcdev (not connected)\nMonitor: headset (not connected)";
    })) << statusLabel.getText();
    EXPECT_TRUE (isDanger (statusLabel, 2));
    EXPECT_TRUE (pumpUntil ([&] { return echoStatus.getText().startsWith ("\"browser\" is not connected"); })) << echoStatus.getText();
    EXPECT_EQ (echoStatus.getRole (0), tezmo::ui::TextRole::danger);

    // An unrelated program starts, with ports of its own: the removed connection stays removed.
    // The microphone is taken off next, and the status line tells that only once the program
    // has heard of everything before it, the new program included.
    auto otherClient = server.jack->openClient ("unrelated-player");
    ASSERT_NE (otherClient, nullptr);
    JackLoop other (otherClient, 0.1f);
    for (int k = 1; k <= 2; ++k)
        ASSERT_TRUE (cable.disconnect (("system:capture_" + std::to_string (k)), ("tezmo:in_" + std::to_string (k))));
    EXPECT_TRUE (pumpUntil ([&]
    {
        return statusLabel.getText() == "Mic: system (not connected)\nOut: jcdev (not connected)\nMonitor: headset (not connected)";
    })) << statusLabel.getText();
    EXPECT_FALSE (connected (1) || connected (2) || ownPortConnectedTo (headset, 0, true) || ownPortConnectedTo (browser, 0, false))
        << "the program undid the user's change";

    refresh();
    EXPECT_TRUE (pumpUntil ([&] { return connected (1) && connected (2) && othersConnected(); }));
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system\nOut: jcdev"; })) << statusLabel.getText();
    EXPECT_TRUE (pumpUntil ([&] { return echoStatus.getText() == echoing; })) << echoStatus.getText();
}

namespace
{
    /** The reader at the far end of a FIFO that an ALSA configuration's card writes into: while it
        reads, the card plays; once it stops, every write fails, as an unplugged card's do. */
    class FifoReader
    {
    public:
        explicit FifoReader (const juce::File& fifo) : path (fifo.getFullPathName().toStdString()) {}
        ~FifoReader() { stop(); }

        bool start()
        {
            stop();
            fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 || ::pipe2 (wake, O_CLOEXEC) != 0)
                return false;
            reader = std::thread ([this]
            {
                char buffer[65536];
                for (;;)
                {
                    pollfd polls[2] { { fd, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
                    ::poll (polls, 2, -1);
                    if (polls[1].revents != 0)
                        return;
                    while (::read (fd, buffer, sizeof buffer) > 0) {}
                }
            });
            return true;
        }

        void stop()
        {
            if (reader.joinable())
            {
                const char byte = 0;
                ::write (wake[1], &byte, 1);
                reader.join();
            }
            for (int* d : { &fd, &wake[0], &wake[1] })
                if (*d >= 0)
                    ::close (std::exchange (*d, -1));
        }

    private:
        std::string path;
        int fd = -1;
        int wake[2] { -1, -1 };
        std::thread reader;
    };

    /** An ALSA card ("Desk card") whose plug-in writes into a FIFO of the test's own. */
    struct FifoCard
    {
        explicit FifoCard (const juce::File& folder) : alsa (folder), fifo (folder.getChildFile ("card.fifo")) {}

        bool setUp()
        {
            // As the program does at start: a write into a pipe whose reader went fails, it does
            // not end the process.
            tezmo::platform::keepRunningOnFailedWrites();
            return ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600) == 0
                   && alsa.write ("pcm.!default { type file slave.pcm { type null } file \"" + fifo.getFullPathName()
                                  + "\" format raw hint { show on description \"Desk card\" } }\n");
        }

        tezmo::test::OwnAlsaConfig alsa;
        const juce::File fifo;
    };
}

// The card the voice plays through stops (its FIFO's reader goes: every write fails, and the
// framework's device thread ends without telling anyone). The status line says the card went
// away; once it is back, Refresh Devices opens it again.
TEST_F (DeviceSelectionJackTest, ACardThatStopsIsToldAndARefreshOpensItAgain)
{
    FifoCard card (work.folder);
    ASSERT_TRUE (card.setUp());
    FifoReader reader (card.fifo);
    ASSERT_TRUE (reader.start());

    start();
    ASSERT_TRUE (devices.main.getState().isOpen()) << statusLabel.getText();
    EXPECT_EQ (statusLabel.getText(), "Mic: Desk card\nOut: Desk card");

    reader.stop();
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == tezmo::platform::describeStoppedDevice ("ALSA"); }))
        << statusLabel.getText();
    EXPECT_TRUE (isDanger (statusLabel, 0));

    ASSERT_TRUE (reader.start());
    const auto opened = opensOf (devices.main);
    refresh();
    EXPECT_EQ (opensOf (devices.main), opened + 1) << statusLabel.getText();
    EXPECT_EQ (statusLabel.getText(), "Mic: Desk card\nOut: Desk card");
    // Playing again: the blocks come, and the stop is no longer told.
    const auto blocks = devices.main.blocksSoFar();
    EXPECT_TRUE (pumpUntil ([&] { return devices.main.blocksSoFar() > blocks + 8; }));
    EXPECT_FALSE (devices.main.getState().stalled);
    devices.main.close();
    settle();
    reader.stop();
}

namespace
{
    /** ALSA devices listed by their configuration's hints, so a card that is not there is still
        listed, as a card that refuses an open for a moment is. */
    juce::String listedCards (bool deskCardThere, bool goneHeadsetListed = true)
    {
        return juce::String ("pcm.!default { type ") + (deskCardThere ? "null" : "hw card 31")
               + " hint { show on description \"Desk card\" } }\n"
               + (goneHeadsetListed ? "pcm.gone { type hw card 30 hint { show on description \"Gone headset\" } }\n" : "");
    }

    /** Brings the desk card back after the given number of attempts were refused. */
    struct BringBackAfter : tezmo::test::CapturedLog
    {
        int refusalsLeft = 0;
        std::function<void()> bringBack;
        void logMessage (const juce::String& message) override
        {
            CapturedLog::logMessage (message);
            if (message.contains ("trying again") && refusalsLeft > 0 && --refusalsLeft == 0 && bringBack)
                bringBack();
        }
    };
}

// The main device, the monitor and Tab Echo each meet an open refused for a moment: each is tried
// again and plays; Tab Echo stays on. A monitor saved but not listed, or one that never opens, is
// named on the status line.
TEST_F (DeviceSelectionJackTest, RefusalsOfAMomentSwitchNothingOffAndAMonitorThatCannotPlayIsNamed)
{
    tezmo::test::OwnAlsaConfig alsa (work.folder);
    ASSERT_TRUE (alsa.write (listedCards (false)));
    BringBackAfter log;
    log.bringBack = [&] { alsa.write (listedCards (true)); };
    log.refusalsLeft = 2;   // the main device's first attempt, then the monitor's
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "Desk card", "out": "Desk card", "mon": "Desk card" })"));

    tezmo::test::TabEchoRig echo (capture, devices);
    auto& tabEcho = echo.panel;
    followedBy (echo);
    start();
    ASSERT_TRUE (devices.main.getState().isOpen()) << statusLabel.getText();
    ASSERT_TRUE (devices.monitor.getState().isOpen()) << statusLabel.getText();
    EXPECT_EQ (statusLabel.getText(), "Mic: Desk card\nOut: Desk card");
    const auto playedBefore = monitorOutput.blocksPlayed.load();
    EXPECT_TRUE (pumpUntil ([&] { return monitorOutput.blocksPlayed.load() > playedBefore + 8; })) << "the monitor is silent";

    // Tab Echo switched on while its card refuses for a moment.
    ASSERT_TRUE (alsa.write (listedCards (false)));
    log.refusalsLeft = 1;
    echo.enableOn ("Desk card");
    settle();
    EXPECT_TRUE (tabEcho.enabledToggle.getToggleState()) << tabEcho.statusLabel.getText();
    EXPECT_TRUE (capture.active.load()) << tabEcho.statusLabel.getText();
    EXPECT_TRUE (log.anyContains ("Tab Echo failed")) << "the echo's first open was not refused";

    // A refresh while all of them play: nothing is opened again.
    const auto opensBefore = std::make_tuple (opensOf (devices.main), opensOf (devices.monitor), opensOf (devices.capture));
    refresh();
    EXPECT_EQ (std::make_tuple (opensOf (devices.main), opensOf (devices.monitor), opensOf (devices.capture)), opensBefore);

    // A monitor that cannot open at all is named once it has been tried enough, on its own line:
    // the main device's lines stay as they are.
    monitorCombo.setSelectedId (tezmo::test::itemIdOf (monitorCombo, "Gone headset"), juce::sendNotificationSync);
    settle();
    EXPECT_FALSE (devices.monitor.getState().isOpen());
    EXPECT_EQ (statusLabel.getText(), "Mic: Desk card\nOut: Desk card\nMonitor: Gone headset did not open");
    EXPECT_FALSE (isDanger (statusLabel, 0) || isDanger (statusLabel, 1));
    EXPECT_TRUE (isDanger (statusLabel, 2));

    // The monitor picked is no longer listed: it is named too, and its list shows it missing.
    ASSERT_TRUE (alsa.write (listedCards (true, false)));
    refresh();
    EXPECT_EQ (statusLabel.getText(), "Mic: Desk card\nOut: Desk card\nMonitor: Gone headset not found");
    EXPECT_TRUE (isDanger (statusLabel, 2));
    EXPECT_EQ (monitorCombo.getSelectedId(), 0);
    EXPECT_EQ (monitorCombo.getTextWhenNothingSelected(), "Gone headset (not found)");
    EXPECT_EQ (tezmo::test::savedDevice()["mon"].toString(), "Gone headset");
}

namespace
{
    /** A program that restarts and takes a while to become active, while another's ports come and
        go: the graph has news for the program just as its server stops (SIGSTOP). */
    struct RestartingCable
    {
        std::shared_ptr<tezmo::platform::jack::Client> client;

        void restartAndFreeze (tezmo::test::OwnJackServer& server, std::unique_ptr<JackLoop>& cable, pid_t serverPid)
        {
            cable.reset();
            client = server.jack->openClient ("jcdev");
            ASSERT_NE (client, nullptr);
            const tezmo::platform::jack::Client::Use use (*client);
            for (const auto* port : { "rec_1", "rec_2" })
                ASSERT_NE (jack_port_register (use.get(), port, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0), nullptr);
            auto* flicker = jack_port_register (use.get(), "flicker", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            ASSERT_NE (flicker, nullptr);
            ASSERT_EQ (jack_port_unregister (use.get(), flicker), 0);
            ASSERT_EQ (::kill (serverPid, SIGSTOP), 0);
        }
    };
}

// The JACK server stops running (a stopped process) just as the program it plays into restarts
// and other ports come and go: the window never waits on it, not while the graph's news is
// handled, not at a Refresh, not at a pick in a list. The status line says the server does not
// answer, as Tab Echo does of its source, and once it runs again the refresh finishes with the
// devices that were open, untouched, and a pick plays where it was asked to.
TEST_F (DeviceSelectionJackTest, AServerThatStopsAnsweringHoldsNoTurnOfTheWindowAndIsTold)
{
    ASSERT_TRUE (server.start());
    auto cableClient = server.jack->openClient ("jcdev");
    auto browserClient = server.jack->openClient ("browser");
    ASSERT_TRUE (cableClient != nullptr && browserClient != nullptr);
    auto cable = std::make_unique<JackLoop> (cableClient, 0.0f);
    JackLoop browser (browserClient, 0.5f);
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "system", "out": "jcdev", "mon": "" })"));
    tezmo::test::TabEchoRig echo (capture, devices);
    followedBy (echo);
    start();
    echo.enableOn ("browser");
    settle();
    ASSERT_TRUE (devices.main.getState().isOpen());
    ASSERT_TRUE (capture.active.load()) << echo.panel.statusLabel.getText();
    const auto opened = opensOf (devices.main);
    const pid_t serverPid = server.jack->getPid();
    const juce::ScopeGuard resume { [&] { ::kill (serverPid, SIGCONT); } };
    const juce::String serverSilent = "The JACK server does not answer.\nThe devices open once it does.";

    // The test's own client waits on the server while it restarts: the window is watched from
    // the moment the server stops.
    RestartingCable restarting;
    ASSERT_NO_FATAL_FAILURE (restarting.restartAndFreeze (server, cable, serverPid));
    tezmo::test::MessageLoopWatch watch;
    EXPECT_TRUE (tezmo::test::deliverPosted());

    selection->refreshDeviceLists();
    EXPECT_TRUE (selection->isBusy());
    // The window goes on meanwhile (this loop runs it), and is told after a few seconds. Tab Echo
    // says its server does not answer, not that it went away.
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == serverSilent; })) << statusLabel.getText();
    EXPECT_TRUE (isDanger (statusLabel, 0));
    EXPECT_TRUE (pumpUntil ([&]
    {
        return echo.panel.statusLabel.getText() == tezmo::ui::TabEchoPanel::describeStop ("browser", "JACK", false);
    })) << echo.panel.statusLabel.getText();
    EXPECT_LT (watch.longestBlockedMs(), 100.0) << "the window waited on the stopped server";

    ASSERT_EQ (::kill (serverPid, SIGCONT), 0);
    settle();
    EXPECT_EQ (opensOf (devices.main), opened) << "the device that played was opened again";
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText().startsWith ("Mic: system\nOut: jcdev"); })) << statusLabel.getText();
    EXPECT_LT (watch.longestBlockedMs(), 100.0);

    // A pick while the server is stopped tells what it waits on as a Refresh does, without a
    // word of the device it leaves; it plays once the server runs again.
    ASSERT_EQ (::kill (serverPid, SIGSTOP), 0);
    outputCombo.setSelectedId (tezmo::test::itemIdOf (outputCombo, "system"), juce::sendNotificationSync);
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == serverSilent; })) << statusLabel.getText();
    EXPECT_TRUE (isDanger (statusLabel, 0));
    ASSERT_EQ (::kill (serverPid, SIGCONT), 0);
    settle();
    EXPECT_TRUE (devices.main.getState().playsOn ({ "JACK", "system", "system" })) << statusLabel.getText();
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system\nOut: system"; })) << statusLabel.getText();
    EXPECT_LT (watch.longestBlockedMs(), 100.0);
}

// The program quits while its JACK server is stopped and has news for it: the quit ends at once,
// without waiting for the server, and its devices close once the server runs again.
TEST_F (DeviceSelectionJackTest, AQuitWhileTheServerIsStoppedEndsAtOnce)
{
    ASSERT_TRUE (server.start());
    auto cableClient = server.jack->openClient ("jcdev");
    ASSERT_NE (cableClient, nullptr);
    auto cable = std::make_unique<JackLoop> (cableClient, 0.0f);
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "system", "out": "jcdev", "mon": "system" })"));
    tezmo::test::TabEchoRig echo (capture, devices);
    followedBy (echo);
    start();
    echo.enableOn ("system");
    settle();
    ASSERT_TRUE (devices.main.getState().isOpen() && devices.monitor.getState().isOpen() && devices.capture.getState().isOpen());
    const pid_t serverPid = server.jack->getPid();
    const juce::ScopeGuard resume { [&] { ::kill (serverPid, SIGCONT); } };

    RestartingCable restarting;
    ASSERT_NO_FATAL_FAILURE (restarting.restartAndFreeze (server, cable, serverPid));
    tezmo::test::MessageLoopWatch watch;
    selection->refreshDeviceLists();
    EXPECT_TRUE (pumpUntil ([&] { return devices.thread.waiting().forMs > 200.0; }));
    EXPECT_LT (watch.longestBlockedMs(), 100.0);

    // The quit, as the window does it: the server is not waited for once a step has waited on
    // it for as long as a server that runs never takes.
    const auto quitStarted = juce::Time::getMillisecondCounterHiRes();
    selection.reset();
    const bool closedWhole = devices.shutdown();
    const auto quitMs = juce::Time::getMillisecondCounterHiRes() - quitStarted;
    EXPECT_LT (quitMs, tezmo::DeviceThread::quitStuckMs + 1000.0) << "the quit waited on the stopped server";
    EXPECT_FALSE (closedWhole);

    // Once the server runs again, the thread closes the devices and ends.
    ASSERT_EQ (::kill (serverPid, SIGCONT), 0);
    EXPECT_TRUE (pumpUntil ([&] { return devices.thread.worker().hasFinished(); }));
}

// New clients find no JACK server (its socket was removed) while the voice still plays through
// it: a Refresh ends, and leaves the device that plays as it is, with its lists.
TEST_F (DeviceSelectionJackTest, ARefreshAfterTheServersSocketIsGoneEndsAndLeavesThePlayingDevice)
{
    ASSERT_TRUE (server.start());
    start();
    ASSERT_TRUE (devices.main.getState().isOpen());
    ASSERT_EQ (statusLabel.getText(), "Mic: system\nOut: system");
    const auto opened = opensOf (devices.main);
    const auto socket = juce::File ("/dev/shm/jack_" + juce::String (server.jack->getName()) + "_" + juce::String ((int) ::getuid()) + "_0");
    ASSERT_TRUE (socket.exists()) << socket.getFullPathName();
    ASSERT_EQ (::unlink (socket.getFullPathName().toRawUTF8()), 0) << std::strerror (errno);

    selection->refreshDeviceLists();
    ASSERT_TRUE (pumpUntil ([&] { return ! selection->isBusy(); })) << statusLabel.getText();
    EXPECT_EQ (statusLabel.getText(), "Mic: system\nOut: system");
    EXPECT_EQ (opensOf (devices.main), opened);
    const auto blocks = devices.main.blocksSoFar();
    EXPECT_TRUE (pumpUntil ([&] { return devices.main.blocksSoFar() > blocks + 8; })) << "the device stopped playing";
}

// A card whose open blocks (its plug-in writes into a FIFO that nobody reads): the window goes
// on, the status line says the card does not answer, and the device plays once a reader comes.
TEST_F (DeviceSelectionJackTest, ACardWhoseOpenBlocksHoldsNoWindow)
{
    FifoCard card (work.folder);
    ASSERT_TRUE (card.setUp());

    tezmo::test::MessageLoopWatch watch;
    start (false);
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "The sound card does not answer.\nThe devices open once it does."; }))
        << statusLabel.getText();
    EXPECT_LT (watch.longestBlockedMs(), 100.0) << "the window waited on the card";

    FifoReader reader (card.fifo);
    ASSERT_TRUE (reader.start());
    settle();
    EXPECT_EQ (statusLabel.getText(), "Mic: Desk card\nOut: Desk card");
    EXPECT_LT (watch.longestBlockedMs(), 100.0);
    devices.main.close();
    settle();
}

// Each list whose saved device is missing shows the entry in its place, if one plays there, and
// names the missing device: the Microphone and Output lists their first entry, the Monitor list
// nothing (no second sound device). The user picks that very entry: it is the user's choice now,
// saved, and kept when the old device comes back.
TEST_F (DeviceSelectionJackTest, APickOfTheEntryShownInPlaceOfAMissingDeviceIsSaved)
{
    ASSERT_TRUE (server.start());
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "gone-mic", "out": "jcdev", "mon": "headset" })"));
    start();
    ASSERT_EQ (outputCombo.getText(), "system");
    ASSERT_EQ (statusLabel.getText(), "Mic: system (gone-mic not found)\nOut: system (jcdev not found)\nMonitor: headset not found");
    EXPECT_TRUE (isDanger (statusLabel, 1)) << "the stand-in is taken for the user's choice";
    const auto boxText = [] (juce::ComboBox& box)
    {
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        return label != nullptr ? tezmo::ui::comboBoxText (box, *label).whole : juce::String ("(no text label)");
    };
    const struct { juce::ComboBox& box; const char* shows; } lists[] = {
        { microphoneCombo, "system (gone-mic not found)" },
        { outputCombo, "system (jcdev not found)" },
        { monitorCombo, "headset (not found)" },
    };
    for (const auto& list : lists)
        EXPECT_EQ (boxText (list.box), list.shows);

    outputCombo.chooseFromList (outputCombo.getSelectedId());
    settle();
    EXPECT_EQ (tezmo::test::savedDevice()["out"].toString(), "system");
    EXPECT_EQ (statusLabel.getText(), "Mic: system (gone-mic not found)\nOut: system\nMonitor: headset not found");
    EXPECT_EQ (boxText (outputCombo), "system");

    auto cableClient = server.jack->openClient ("jcdev");
    ASSERT_NE (cableClient, nullptr);
    JackLoop cable (cableClient, 0.0f);
    refresh();
    EXPECT_EQ (outputCombo.getText(), "system");
    EXPECT_EQ (deviceManager.getAudioDeviceSetup().outputDeviceName, "system");
    EXPECT_EQ (boxText (outputCombo), "system");
}

// What the JACK library's status bits of a failed open say: no server, or a server that refused.
TEST (JackServerAnswers, AFailedOpenIsNoServerOnlyWhenNoServerWasReached)
{
    using Kind = tezmo::platform::JackServerAnswer::Kind;
    const struct { int status; Kind kind; } cases[] = {
        { JackFailure | JackServerFailed, Kind::none },
        { JackServerFailed, Kind::none },
        { JackFailure | JackServerError, Kind::refused },
        { JackFailure | JackInitFailure, Kind::refused },
        { JackFailure | JackVersionError, Kind::refused },
        { JackFailure, Kind::refused },
    };
    for (const auto& c : cases)
    {
        const auto answer = tezmo::platform::answerToFailedJackOpen (c.status);
        EXPECT_EQ (answer.kind, c.kind) << c.status;
        EXPECT_EQ (answer.reason.isEmpty(), c.kind == Kind::none) << c.status;
    }
}
