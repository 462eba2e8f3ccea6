#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "DeviceSelectionRig.h"
#include "JackCutOff.h"
#include "MessageLoopWatch.h"
#include "Platform/JackClients.h"

// The program's devices follow the user's picks and the programs behind them whatever the moment,
// leave a user's patchbay alone, and survive the JACK library's belief that the server went away,
// on servers of the test's own.

using DeviceSelectionJackTest = tezmo::test::DeviceSelectionRig;
using tezmo::platform::jack::Client;
using tezmo::test::e2e::JackLoop;
using tezmo::test::pumpUntil;
using tezmo::test::peakOfNextFrames;
using tezmo::test::Tone;

namespace
{
    /** A program with playback ports only (as a chat program's microphone input), whose ports
        the test adds and takes away. */
    struct PortsOnly
    {
        std::shared_ptr<Client> client;

        jack_port_t* add (const char* name)
        {
            const Client::Use use (*client);
            return use ? jack_port_register (use.get(), name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0) : nullptr;
        }

        void remove (jack_port_t* port)
        {
            const Client::Use use (*client);
            if (use && port != nullptr)
                jack_port_unregister (use.get(), port);
        }

        bool activate()
        {
            const Client::Use use (*client);
            return use && jack_activate (use.get()) == 0;
        }

        bool connected (const std::string& from, const std::string& to)
        {
            const Client::Use use (*client);
            auto* port = use ? jack_port_by_name (use.get(), from.c_str()) : nullptr;
            return port != nullptr && jack_port_connected_to (port, to.c_str());
        }

        bool disconnect (const std::string& from, const std::string& to)
        {
            const Client::Use use (*client);
            return use && jack_disconnect (use.get(), from.c_str(), to.c_str()) == 0;
        }
    };

    int opensOf (const tezmo::DevicePath& path) { return (int) path.getState().opens; }
}

// The user picks, in the Output list, a chat program that has just quit (the list still shows
// it): the voice goes there as soon as it is back, without a press. A Refresh then keeps it.
TEST_F (DeviceSelectionJackTest, ACablePickedWhileItsProgramIsAwayIsFedOnceItIsBack)
{
    ASSERT_TRUE (server.start());
    auto cable = std::make_unique<JackLoop> (server.jack->openClient ("jcdev2"), 0.0f);
    ASSERT_TRUE (cable->isActive());
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "system", "out": "system", "mon": "" })"));
    Tone tone (deviceManager);
    start();
    ASSERT_GT (tezmo::test::itemIdOf (outputCombo, "jcdev2"), 0);

    cable.reset();
    outputCombo.setSelectedId (tezmo::test::itemIdOf (outputCombo, "jcdev2"), juce::sendNotificationSync);
    settle();
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system\nOut: jcdev2 (not there now)"; })) << statusLabel.getText();

    cable = std::make_unique<JackLoop> (server.jack->openClient ("jcdev2"), 0.0f);
    ASSERT_TRUE (cable->isActive());
    const auto fed = [&] { return cable->areConnected ("tezmo:out_1", cable->portName (0, false)) && cable->areConnected ("tezmo:out_2", cable->portName (1, false)); };
    EXPECT_TRUE (pumpUntil (fed)) << "the cable picked while away is not fed: " << statusLabel.getText();
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system\nOut: jcdev2"; })) << statusLabel.getText();
    EXPECT_NEAR (peakOfNextFrames (*cable, 1), Tone::level, 0.02f);

    refresh();
    EXPECT_TRUE (fed());
    EXPECT_EQ (statusLabel.getText(), "Mic: system\nOut: jcdev2");
}

// The user takes the voice off a cable in a patchbay; then the cable's program adds a port (a
// recorder adding a track): the connections stay removed. The cable's own port that is registered
// again gets its connection back, and only that one.
TEST_F (DeviceSelectionJackTest, ARemovedConnectionStaysRemovedWhenItsCableAddsAPortAndComesBackWithItsOwnPort)
{
    ASSERT_TRUE (server.start());
    PortsOnly cable { server.jack->openClient ("jcdev") };
    ASSERT_NE (cable.client, nullptr);
    auto* first = cable.add ("playback_1");
    ASSERT_TRUE (first != nullptr && cable.add ("playback_2") != nullptr && cable.activate());
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "system", "out": "jcdev", "mon": "" })"));
    start();
    const auto connected = [&] (int k) { return cable.connected ("tezmo:out_" + std::to_string (k), "jcdev:playback_" + std::to_string (k)); };
    ASSERT_TRUE (pumpUntil ([&] { return connected (1) && connected (2); })) << statusLabel.getText();

    for (int k = 1; k <= 2; ++k)
        ASSERT_TRUE (cable.disconnect ("tezmo:out_" + std::to_string (k), "jcdev:playback_" + std::to_string (k)));
    ASSERT_NE (cable.add ("playback_3"), nullptr);
    // The microphone is taken off next: once the status line tells that, the program has heard
    // of everything before it, the new port included.
    for (int k = 1; k <= 2; ++k)
        ASSERT_TRUE (cable.disconnect ("system:capture_" + std::to_string (k), "tezmo:in_" + std::to_string (k)));
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system (not connected)\nOut: jcdev (not connected)"; }))
        << statusLabel.getText();
    EXPECT_FALSE (connected (1) || connected (2)) << "a new port of the cable undid the user's change";

    cable.remove (first);
    ASSERT_NE (cable.add ("playback_1"), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return connected (1); })) << "the port that came back was not connected again";
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system (not connected)\nOut: jcdev"; })) << statusLabel.getText();
    EXPECT_FALSE (connected (2));
}

// A client of the process hears that its server went away while the server runs on (the server
// dropped it; the half-made client of a refused open does the same): the JACK library then
// believes the server gone, and would free every client of the process at the next open. The
// next open (a Refresh) closes the program's clients first: nothing crashes, and the voice goes
// on through devices opened again.
TEST_F (DeviceSelectionJackTest, AClientToldItsServerWentAwayWhileItRunsCostsNoCrashAndTheVoiceComesBack)
{
    ASSERT_TRUE (server.start());
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "system", "out": "jcdev", "mon": "system" })"));
    auto cable = std::make_unique<JackLoop> (server.jack->openClient ("jcdev"), 0.0f);
    ASSERT_TRUE (cable->isActive());
    Tone tone (deviceManager);
    start();
    ASSERT_EQ (statusLabel.getText(), "Mic: system\nOut: jcdev");
    ASSERT_NEAR (peakOfNextFrames (*cable, 0), Tone::level, 0.02f);
    const auto opened = std::make_pair (opensOf (devices.main), opensOf (devices.monitor));

    std::shared_ptr<Client> dropped;
    ASSERT_TRUE (tezmo::test::openAndCutOff ([&]
    {
        dropped = server.jack->openClient ("dropped");
        return dropped != nullptr;
    }, [&] { return dropped->wasTold(); }));

    refresh();
    // Every client of the process was closed, the test's own cable too: it starts again, and the
    // next Refresh finds it.
    EXPECT_FALSE (cable->getClient().isOpen());
    EXPECT_EQ (statusLabel.getText(), "Mic: system\nOut: system (jcdev not found)");
    cable = std::make_unique<JackLoop> (server.jack->openClient ("jcdev"), 0.0f);
    ASSERT_TRUE (cable->isActive());
    refresh();
    EXPECT_EQ (statusLabel.getText(), "Mic: system\nOut: jcdev");
    EXPECT_NEAR (peakOfNextFrames (*cable, 0), Tone::level, 0.02f) << "the voice did not come back";
    EXPECT_GT (opensOf (devices.main), opened.first);
    EXPECT_GT (opensOf (devices.monitor), opened.second);
    EXPECT_TRUE (devices.monitor.getState().playsOn ({ "JACK", {}, "system" }));
}

// The steps that once crashed the program when its stopped server ran again: the voice goes from
// the microphone into a cable, a monitor plays on a headset and Tab Echo listens to a browser,
// each another program; a program registers and takes away a port again and again. The server
// stops; two more programs try to open meanwhile; the user presses Refresh Devices and then picks
// another cable. The window answers every turn at once throughout, the status line says the
// server does not answer, and once it runs again the voice goes to the picked cable, the monitor
// and Tab Echo play on, and nothing crashed.
TEST_F (DeviceSelectionJackTest, AStoppedServerWithPortsChurningOpensARefreshAndAPickHoldsNoTurnOfTheWindow)
{
    ASSERT_TRUE (server.start());
    const auto name = server.jack->getName();
    tezmo::test::e2e::JackPeer cable, otherCable, headset, browser, churner, late1, late2;
    ASSERT_TRUE (cable.start (name, "jcdev", "sink", work.folder));
    ASSERT_TRUE (otherCable.start (name, "jcdev2", "sink", work.folder));
    ASSERT_TRUE (headset.start (name, "headset", "sink", work.folder));
    ASSERT_TRUE (browser.start (name, "browser", "source", work.folder));
    ASSERT_TRUE (tezmo::test::saveDevices (R"({ "mic": "system", "out": "jcdev", "mon": "headset" })"));
    Tone tone (deviceManager);
    tezmo::test::TabEchoRig echo (capture, devices);
    followedBy (echo);
    start();
    echo.enableOn ("browser");
    settle();
    const auto reached = [] (const tezmo::DevicePath& path, bool output)
    {
        const auto& r = path.getState().routes;
        return path.getState().isOpen() && ! path.getState().stopped && r.known && (output ? r.outputReached : r.inputReached);
    };
    ASSERT_TRUE (pumpUntil ([&] { return reached (devices.main, true) && reached (devices.monitor, true) && reached (devices.capture, false); }))
        << statusLabel.getText();
    ASSERT_EQ (statusLabel.getText(), "Mic: system\nOut: jcdev");
    ASSERT_TRUE (churner.start (name, "churner", "churn", work.folder));

    tezmo::test::MessageLoopWatch watch;
    const pid_t serverPid = server.jack->getPid();
    ASSERT_EQ (::kill (serverPid, SIGSTOP), 0);
    const juce::ScopeGuard resume { [&] { ::kill (serverPid, SIGCONT); } };
    ASSERT_TRUE (late1.start (name, "late-1", "hold", work.folder, false));
    ASSERT_TRUE (late2.start (name, "late-2", "hold", work.folder, false));

    selection->refreshDeviceLists();
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == tezmo::DeviceSelection::serverSilentText; })) << statusLabel.getText();
    outputCombo.setSelectedId (tezmo::test::itemIdOf (outputCombo, "jcdev2"), juce::sendNotificationSync);
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == tezmo::DeviceSelection::serverSilentText; })) << statusLabel.getText();
    EXPECT_LT (watch.longestBlockedMs(), 100.0) << "the window waited on the stopped server";

    ASSERT_EQ (::kill (serverPid, SIGCONT), 0);
    settle();
    EXPECT_TRUE (pumpUntil ([&] { return statusLabel.getText() == "Mic: system\nOut: jcdev2"; })) << statusLabel.getText();
    EXPECT_TRUE (pumpUntil ([&] { return reached (devices.main, true) && reached (devices.monitor, true) && reached (devices.capture, false); }))
        << statusLabel.getText();
    EXPECT_EQ (devices.main.getState().device.outputName, "jcdev2");
    EXPECT_LT (watch.longestBlockedMs(), 100.0);
}
