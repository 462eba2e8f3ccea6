#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/SaveStore.h"
#include "E2EFixture.h"
#include "OwnWindowManager.h"
#include "TestSignals.h"
#include "XvfbDisplay.h"
#include "TestPaths.h"

using namespace tezmo::test::e2e;

namespace
{
    const std::string mainTitle = "TEZMO Lite (Yarix Rebuild)";
    const std::string splashTitle = "TEZMO";

    // The engine switch's place in the sidebar: x 20..280, y 418..458 of the window's content;
    // "Refresh Devices" above it, y 372..404.
    constexpr int engineButtonX = 150, engineButtonY = 438;
    constexpr int refreshDevicesY = 388;
    // The Board's Tab Echo panel (318, 142): its Enabled toggle is at 168..258 of the panel's row.
    constexpr int tabEchoEnabledX = 318 + 168 + 45, tabEchoEnabledY = 142 + 4 + 19;

    /** One run of the program in an empty working folder of its own, with its own temp folder. */
    struct AppRun
    {
        juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile ("e2e");
        juce::File workingFolder = root.getChildFile ("work");
        juce::File tempFolder = root.getChildFile ("tmp");
        juce::File log = root.getChildFile ("tezmo.log");
        ChildProcess process;
        std::map<std::string, std::string> extraEnvironment;

        AppRun()
        {
            root.deleteRecursively();
            workingFolder.createDirectory();
            tempFolder.createDirectory();
        }

        bool start (const std::string& display, const std::string& jackServer)
        {
            ChildProcess::Options options;
            options.args = { TEZMO_APP_PATH };
            options.workingFolder = workingFolder;
            options.logFile = log;
            options.environment["DISPLAY"] = display;
            options.environment["TMPDIR"] = tempFolder.getFullPathName().toStdString();
            options.environment["XDG_RUNTIME_DIR"] = std::nullopt; // staging goes under TMPDIR
            options.environment["JACK_DEFAULT_SERVER"] = jackServer;
            for (const auto& [name, value] : extraEnvironment)
                options.environment[name] = value;
            return process.start (options);
        }

        juce::String logText() const { return log.loadFileAsString(); }

        juce::Array<juce::File> stagingFiles() const
        {
            juce::Array<juce::File> found;
            for (const auto& f : tempFolder.findChildFiles (juce::File::findFilesAndDirectories, true))
                if (f.getFullPathName().contains ("TEZMO_staging"))
                    found.add (f);
            return found;
        }

        /** Name, bytes and modification time of every save file in the working folder. */
        std::map<juce::String, std::pair<juce::MemoryBlock, juce::int64>> saveFiles() const
        {
            std::map<juce::String, std::pair<juce::MemoryBlock, juce::int64>> files;
            for (const auto& f : workingFolder.findChildFiles (juce::File::findFiles, false, "tezmo_*.json"))
            {
                juce::MemoryBlock bytes;
                f.loadFileAsData (bytes);
                files[f.getFileName()] = { bytes, f.getLastModificationTime().toMilliseconds() };
            }
            return files;
        }
    };

    /** Follows the windows until the main window is up, noting whether a splash came first; asks
        the splash to close once seen, which it must ignore. */
    struct StartUpWatch
    {
        XSession& x;
        bool sawSplash = false, splashUpWhenMainShown = false, askedSplashToClose = false;
        std::optional<XSession::WindowInfo> main;

        bool operator()()
        {
            const auto splash = x.findWindow (splashTitle);
            if (splash && splash->width == 480 && splash->height == 360)
            {
                sawSplash = true;
                if (! askedSplashToClose)
                {
                    x.requestClose (splash->id);
                    askedSplashToClose = true;
                }
            }
            main = x.findWindow (mainTitle);
            if (main)
                splashUpWhenMainShown = sawSplash;
            return main.has_value();
        }
    };
}

/** A private X display and a watch on it, for one run of the program. */
class AppEndToEnd : public ::testing::Test
{
protected:
    MachineWideTurn turn;
    tezmo::test::XvfbDisplay xvfb;
    XSession x { xvfb.getName() };
    AppRun app;
    StartUpWatch watch { x };

    void SetUp() override
    {
        ASSERT_TRUE (xvfb.isRunning());
        ASSERT_TRUE (x.isOpen());
    }

    /** Starts the program with the given JACK server and waits for its main window. */
    void startAndWaitForMainWindow (const std::string& jackServer)
    {
        ASSERT_TRUE (app.start (xvfb.getName(), jackServer));
        ASSERT_TRUE (x.waitUntil (std::ref (watch), 60000, app.process.getExitEventFd())) << app.logText();
    }

    void closeMainWindowAndExpectCleanExit()
    {
        x.requestClose (watch.main->id);
        std::optional<int> exitCode;
        for (int waited = 0; waited < 30000 && ! exitCode; waited += 250)
        {
            exitCode = app.process.waitForExit (250);
            if (! exitCode)
                x.nudge (watch.main->id);
        }
        ASSERT_TRUE (exitCode.has_value()) << "still running after its window was closed";
        EXPECT_EQ (*exitCode, 0) << app.logText();
    }
};

TEST_F (AppEndToEnd, ShowsTheSplashThenTheMainWindowAndQuitsCleanly)
{
    // A JACK server name nobody runs: the program must start without any audio server.
    ASSERT_NO_FATAL_FAILURE (startAndWaitForMainWindow ("tezmo-e2e-absent-" + std::to_string (::getpid())));

    EXPECT_TRUE (watch.splashUpWhenMainShown) << "the main window came up without a splash before it";
    EXPECT_EQ (watch.main->width, 1280);
    EXPECT_EQ (watch.main->height, 860);
    ASSERT_TRUE (x.waitUntil ([&] { return ! x.findWindow (splashTitle, false); }, 30000)) << "the splash stays";
    EXPECT_TRUE (app.process.isRunning()) << "a close request on the splash must be ignored";

    for (const auto* folder : { "saved_recordings", "mods/dll", "mods/songs", "mods/visualizers",
                                "mods/appmods", "mods/themes", "mods/languages" })
        EXPECT_TRUE (app.workingFolder.getChildFile (folder).isDirectory()) << folder;

    EXPECT_FALSE (app.stagingFiles().isEmpty()) << "settings are staged while the program runs";
    const auto savedBeforeQuit = app.saveFiles();

    ASSERT_NO_FATAL_FAILURE (closeMainWindowAndExpectCleanExit());

    EXPECT_EQ (app.saveFiles(), savedBeforeQuit) << "nothing is saved at exit";
    EXPECT_TRUE (app.stagingFiles().isEmpty()) << app.stagingFiles()[0].getFullPathName();
    EXPECT_FALSE (app.logText().contains ("Leaked objects")) << app.logText();
    // Nobody asked for JACK: the library's complaints about the missing server stay off the terminal.
    for (const auto* complaint : { "Cannot connect to server", "jack server is not running", "JackShmReadWritePtr" })
        EXPECT_FALSE (app.logText().contains (complaint)) << app.logText();
}

namespace
{
    // Eight starts under a window manager, one to a test: the window put in a corner came from a
    // race with the window manager that only some starts lose, and a start takes most of a minute
    // under the sanitizers on a busy machine.
    constexpr int starts = 8;

    class AppWindowPlacement : public AppEndToEnd,
                               public ::testing::WithParamInterface<int>
    {
    };
}

// Under a window manager the main window appears centred on the screen at every start, as the
// program places it, never where the window manager would put a window of its own accord.
TEST_P (AppWindowPlacement, TheMainWindowAppearsCentredAtEveryStartUnderAWindowManager)
{
    tezmo::test::OwnWindowManager wm (xvfb.getName());
    ASSERT_TRUE (wm.isRunning());
    const auto screen = x.screenSize();

    // Answered before: no support popup comes up over the window.
    ASSERT_TRUE (app.workingFolder.getChildFile ("tezmo_ui_prefs.json").replaceWithText (
        juce::String (tezmo::SaveStore::headerLine) + "\n" + R"({ "supportPopup": { "shown": true } })"));
    ASSERT_TRUE (app.start (xvfb.getName(), "tezmo-e2e-absent-" + std::to_string (::getpid())));
    std::optional<XSession::WindowInfo> main;
    ASSERT_TRUE (x.waitUntil ([&] { return (main = x.findClientWindow (mainTitle)).has_value(); }, 60000,
                              app.process.getExitEventFd())) << app.logText();
    // Its content's middle, within the window manager's frame, at the screen's middle. The
    // window manager may show its frame a moment before moving it into place: where the window
    // settles is what counts, and a window put in a corner stays there.
    const auto offCentre = [&]
    {
        const auto middle = juce::Rectangle<int> (main->x, main->y, main->width, main->height).getCentre();
        return juce::Point<int> (std::abs (middle.x - screen.x / 2), std::abs (middle.y - screen.y / 2));
    };
    x.waitUntil ([&]
    {
        if (const auto now = x.findClientWindow (mainTitle))
            main = now;
        return offCentre().x <= 20 && offCentre().y <= 20;
    }, 3000, app.process.getExitEventFd());
    EXPECT_LE (offCentre().x, 20) << main->x << ", " << main->y;
    EXPECT_LE (offCentre().y, 20) << main->x << ", " << main->y;

    x.requestClose (main->id);
    EXPECT_EQ (app.process.waitForExit (30000), std::optional<int> (0)) << app.logText();
}

INSTANTIATE_TEST_SUITE_P (Starts, AppWindowPlacement, ::testing::Range (1, starts + 1),
                          [] (const auto& info) { return "Start" + std::to_string (info.param); });

TEST_F (AppEndToEnd, TheSplashIsDrawnBeforeTheMainWindowIsBuilt)
{
    ASSERT_TRUE (app.start (xvfb.getName(), "tezmo-e2e-absent-" + std::to_string (::getpid())));

    // The hidden main window is created just before the main component's long build, which
    // holds the program's message thread: what the splash shows then stays on screen throughout.
    int coloursWhenTheBuildStarts = -1;
    ASSERT_TRUE (x.waitUntil ([&]
    {
        if (! x.findWindow (mainTitle, false))
            return false;
        if (const auto splash = x.findWindow (splashTitle))
            coloursWhenTheBuildStarts = x.countColours (*splash);
        return true;
    }, 60000, app.process.getExitEventFd())) << app.logText();

    // Its gradient, title, text and bar, not an empty window.
    EXPECT_GT (coloursWhenTheBuildStarts, 50);

    ASSERT_TRUE (x.waitUntil (std::ref (watch), 60000, app.process.getExitEventFd())) << app.logText();
    ASSERT_NO_FATAL_FAILURE (closeMainWindowAndExpectCleanExit());
}

TEST_F (AppEndToEnd, PlaysTheProcessedVoiceThroughJackAndSilenceWhileStopped)
{
    JackServer jack (app.root.getChildFile ("jackd.log"));
    auto client = jack.openClient ("e2e");
    ASSERT_NE (client, nullptr) << app.root.getChildFile ("jackd.log").loadFileAsString();
    // The loop's ports come after the program has listed the devices: as the second output it
    // would otherwise become the monitor device and hear the voice twice.
    ASSERT_NO_FATAL_FAILURE (startAndWaitForMainWindow (jack.getName()));
    JackLoop loop (client, 0.3f); // peaks well below the default compressor threshold
    ASSERT_TRUE (loop.isActive());
    const int exited = app.process.getExitEventFd();

    // A JACK server is running, so the program opened JACK (not ALSA) and connected itself to
    // the server's own ports.
    std::string in[2], out[2];
    ASSERT_TRUE (loop.waitForGraph ([&]
    {
        out[0] = loop.findPort ("^tezmo[^:]*:out_1$", JackPortIsOutput);
        return ! out[0].empty() && loop.areConnected (out[0], "system:playback_1");
    }, 20000, exited)) << app.logText();
    const auto client_ = out[0].substr (0, out[0].find (':'));
    for (int ch = 0; ch < 2; ++ch)
    {
        in[ch] = client_ + ":in_" + std::to_string (ch + 1);
        out[ch] = client_ + ":out_" + std::to_string (ch + 1);
        ASSERT_TRUE (loop.connect (loop.portName (ch, true), in[ch])) << in[ch];
        ASSERT_TRUE (loop.connect (out[ch], loop.portName (ch, false))) << out[ch];
    }

    constexpr size_t second = 44100, window = 16384;
    constexpr int maxDelay = 8192;

    // The voice: each output channel is its own input channel, delayed by the chain's latency
    // (plus any period the server adds for the loop through this client) and at unity gain.
    // A window spoiled by a late cycle on a busy machine is skipped: one clean match per channel
    // at the same delay is what is asked.
    const auto expectVoice = [&] (size_t from, const char* when)
    {
        std::optional<DelayMatch> found[2];
        for (size_t start = from; ! (found[0] && found[1]); start += window)
        {
            ASSERT_TRUE (loop.waitForFrames (start + window, 20000, exited)) << when << app.logText();
            x.nudge (watch.main->id);
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto m = matchDelayedSignal (loop, ch, start, window, maxDelay);
                if (! found[ch] && m.residual < 0.01)
                    found[ch] = m;
            }
            ASSERT_LT (start, from + 20 * second) << when << ": no window matched the fed signal";
        }
        EXPECT_EQ (found[0]->delay, found[1]->delay) << when;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (found[ch]->gain, 1.0, 0.02) << when << " channel " << ch;
    };

    const size_t connectedAt = loop.framesRecorded();
    ASSERT_NO_FATAL_FAILURE (expectVoice (connectedAt + second / 2, "running"));

    // Stop the engine with a click on its button: a full second of digital silence follows.
    x.click (*watch.main, engineButtonX, engineButtonY);
    const size_t clickedAt = loop.framesRecorded();
    size_t silentSince = clickedAt, checked = clickedAt;
    while (checked < silentSince + second)
    {
        ASSERT_LT (checked, clickedAt + 20 * second) << "no silence after the engine was stopped";
        ASSERT_TRUE (loop.waitForFrames (checked + second / 4, 20000, exited)) << app.logText();
        x.nudge (watch.main->id);
        for (const size_t end = loop.framesRecorded(); checked < end; ++checked)
            if (loop.recording (0)[checked] != 0.0f || loop.recording (1)[checked] != 0.0f)
                silentSince = checked + 1;
    }

    // Started again, the voice comes back.
    x.click (*watch.main, engineButtonX, engineButtonY);
    ASSERT_NO_FATAL_FAILURE (expectVoice (loop.framesRecorded() + second / 2, "restarted"));

    closeMainWindowAndExpectCleanExit();
}

TEST_F (AppEndToEnd, ServerAt48000IsResampledSoAToneComesBackAtItsPitch)
{
    // A server at 48000 Hz, as PipeWire's JACK runs by default: the program resamples at the
    // device's edge and its engine runs at 44100 Hz. A tone through the whole program comes back
    // at its own pitch on both channels (a mismatch of rates would shift it by 8.8 %).
    constexpr double rate = 48000.0;
    // A whole number of cycles in the loop's table, so the tone repeats without a seam: 219.7 Hz.
    constexpr double hz = 300.0 * rate / JackLoop::tableLength;

    JackServer jack (app.root.getChildFile ("jackd.log"), (int) rate);
    auto client = jack.openClient ("e2e");
    ASSERT_NE (client, nullptr) << app.root.getChildFile ("jackd.log").loadFileAsString();
    // Ports after the program's device lists, so that the loop is not the monitor device.
    ASSERT_NO_FATAL_FAILURE (startAndWaitForMainWindow (jack.getName()));
    JackLoop loop (client, [] (int channel, int frame)
    {
        return 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * frame / rate + channel);
    });
    ASSERT_TRUE (loop.isActive());
    const int exited = app.process.getExitEventFd();

    std::string out0;
    ASSERT_TRUE (loop.waitForGraph ([&]
    {
        out0 = loop.findPort ("^tezmo[^:]*:out_1$", JackPortIsOutput);
        return ! out0.empty() && loop.areConnected (out0, "system:playback_1");
    }, 20000, exited)) << app.logText();
    const auto programClient = out0.substr (0, out0.find (':'));
    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_TRUE (loop.connect (loop.portName (ch, true), programClient + ":in_" + std::to_string (ch + 1)));
        ASSERT_TRUE (loop.connect (programClient + ":out_" + std::to_string (ch + 1), loop.portName (ch, false)));
    }

    // One second, half a second after connecting; a window spoiled by a late cycle on a busy
    // machine (a gap changes the count of crossings) is skipped, up to twenty tries.
    const auto frequencyOf = [&] (int channel, size_t from, size_t length)
    {
        const float* x = loop.recording (channel) + from;
        float peak = 0.0f;
        for (size_t i = 0; i < length; ++i)
            peak = std::max (peak, std::abs (x[i]));
        return std::pair { tezmo::test::measuredFrequency (x, length, rate), peak };
    };

    const size_t length = (size_t) rate;
    bool matched[2] = { false, false };
    for (size_t start = loop.framesRecorded() + length / 2; ! (matched[0] && matched[1]); start += length)
    {
        ASSERT_LT (start, loop.framesRecorded() + 20 * length) << "no clean window of the tone";
        ASSERT_TRUE (loop.waitForFrames (start + length, 20000, exited)) << app.logText();
        x.nudge (watch.main->id);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto [measured, peak] = frequencyOf (ch, start, length);
            if (std::abs (measured - hz) < 1.0 && peak > 0.25f && peak < 0.35f)
                matched[ch] = true;
        }
    }

    closeMainWindowAndExpectCleanExit();
}

namespace
{
    /** The program's main JACK client: the one whose first output goes to the server's playback. */
    std::string mainClientOf (JackLoop& loop, int exited)
    {
        std::string out;
        loop.waitForGraph ([&]
        {
            for (const char* name : { "tezmo", "tezmo-01", "tezmo-02" })
                if (loop.areConnected (std::string (name) + ":out_1", "system:playback_1"))
                    out = name;
            return ! out.empty();
        }, 20000, exited);
        return out;
    }

    /** The first clean match of the fed signal in the recording, from frame `from` on, per channel. */
    std::optional<DelayMatch> findMatch (JackLoop& loop, int channel, size_t from, int exited,
                                         const std::function<void()>& nudge)
    {
        constexpr size_t window = 16384;
        for (size_t start = from; start < from + 20 * 44100; start += window)
        {
            if (! loop.waitForFrames (start + window, 20000, exited))
                return std::nullopt;
            nudge();
            const auto m = matchDelayedSignal (loop, channel, start, window, 8192);
            if (m.residual < 0.01)
                return m;
        }
        return std::nullopt;
    }
}

TEST_F (AppEndToEnd, MonitorPlaysTheVoiceOnItsJackClientAtTheSetVolume)
{
    JackServer jack (app.root.getChildFile ("jackd.log"));
    auto client = jack.openClient ("headphones");
    ASSERT_NE (client, nullptr) << app.root.getChildFile ("jackd.log").loadFileAsString();
    // Listed before the program starts, and the monitor the user chose.
    JackLoop loop (client, 0.3f);
    ASSERT_TRUE (loop.isActive());
    ASSERT_TRUE (app.workingFolder.getChildFile ("tezmo_ui_prefs.json").replaceWithText (
        juce::String (tezmo::SaveStore::headerLine) + "\n" + R"({ "device": { "mon": "headphones" } })"));

    ASSERT_NO_FATAL_FAILURE (startAndWaitForMainWindow (jack.getName()));
    const int exited = app.process.getExitEventFd();
    const auto nudge = [&] { x.nudge (watch.main->id); };

    // The voice comes from this client's feed; only the monitor plays into its recording side.
    const auto main = mainClientOf (loop, exited);
    ASSERT_FALSE (main.empty()) << app.logText();
    for (int ch = 0; ch < 2; ++ch)
        ASSERT_TRUE (loop.connect (loop.portName (ch, true), main + ":in_" + std::to_string (ch + 1)));
    ASSERT_TRUE (loop.waitForGraph ([&]
    {
        const auto monitorPort = loop.findPort ("^tezmo-[0-9]+:out_1$", JackPortIsOutput);
        return ! monitorPort.empty() && loop.areConnected (monitorPort, loop.portName (0, false));
    }, 20000, exited)) << "the monitor did not open on the chosen output\n" << app.logText();

    const auto expectGain = [&] (double gain, const char* when)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto m = findMatch (loop, ch, loop.framesRecorded() + 22050, exited, nudge);
            ASSERT_TRUE (m.has_value()) << when << " channel " << ch << "\n" << app.logText();
            EXPECT_NEAR (m->gain, gain, 0.02) << when << " channel " << ch;
        }
    };
    ASSERT_NO_FATAL_FAILURE (expectGain (1.0, "at the default volume"));

    // A click in the middle of the volume slider's track (the sidebar's row at y 302, 260 wide
    // with a 44-pixel value box on the right) sets 0.75.
    x.click (*watch.main, 20 + (260 - 44) / 2, 302 + 12);
    ASSERT_NO_FATAL_FAILURE (expectGain (0.75, "after the volume was set"));

    closeMainWindowAndExpectCleanExit();
}

TEST_F (AppEndToEnd, TabEchoAddsALoopbackClientsToneToTheOutput)
{
    // A tone whose table holds a whole number of cycles, so it repeats without a seam.
    const auto tone = [] (int channel, int frame)
    {
        return 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 300.0 * frame / JackLoop::tableLength + channel);
    };

    JackServer jack (app.root.getChildFile ("jackd.log"));
    auto playerClient = jack.openClient ("browser-loopback");
    auto listenerClient = jack.openClient ("e2e");
    ASSERT_NE (listenerClient, nullptr) << app.root.getChildFile ("jackd.log").loadFileAsString();
    JackLoop player (playerClient, tone);
    ASSERT_TRUE (player.isActive());

    ASSERT_NO_FATAL_FAILURE (startAndWaitForMainWindow (jack.getName()));
    const int exited = app.process.getExitEventFd();
    const auto nudge = [&] { x.nudge (watch.main->id); };

    // The listener's ports come after the program listed its devices. It knows the same tone,
    // so the recording matches its own table at some delay.
    JackLoop listener (listenerClient, tone);
    ASSERT_TRUE (listener.isActive());
    const auto main = mainClientOf (listener, exited);
    ASSERT_FALSE (main.empty()) << app.logText();
    for (int ch = 0; ch < 2; ++ch)
        ASSERT_TRUE (listener.connect (main + ":out_" + std::to_string (ch + 1), listener.portName (ch, false)));

    // The microphone (the server's silent capture) gives nothing; the echo is off.
    const size_t before = listener.framesRecorded() + 22050;
    ASSERT_TRUE (listener.waitForFrames (before + 22050, 20000, exited));
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (listener.recording (0) + before, 22050), 0.0f);

    // The Board's Tab Echo panel chose the loopback client.
    x.click (*watch.main, tabEchoEnabledX, tabEchoEnabledY);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto m = findMatch (listener, ch, listener.framesRecorded() + 22050, exited, nudge);
        ASSERT_TRUE (m.has_value()) << "channel " << ch << "\n" << app.logText();
        // A pure tone also matches half a period away, inverted: only the size of the gain counts.
        EXPECT_NEAR (std::abs (m->gain), 0.8, 0.03) << "at the default level of browserAudioVol, channel " << ch;
    }

    closeMainWindowAndExpectCleanExit();
}

// Started with no JACK server and no sound card, the program finds a server started after it
// when "Refresh Devices" is pressed, as a restart would: its ports join the server's, the voice
// runs, and the Tab Echo list offers the server's devices.
TEST_F (AppEndToEnd, RefreshDevicesOpensAJackServerStartedAfterTheProgram)
{
    const auto noCards = app.root.getChildFile ("no-cards.conf");
    ASSERT_TRUE (noCards.create().wasOk());
    app.extraEnvironment["ALSA_CONFIG_PATH"] = noCards.getFullPathName().toStdString();
    const auto serverName = JackServer::uniqueName();
    ASSERT_NO_FATAL_FAILURE (startAndWaitForMainWindow (serverName));
    const int exited = app.process.getExitEventFd();
    const auto nudge = [&] { x.nudge (watch.main->id); };

    JackServer jack (app.root.getChildFile ("jackd.log"), 44100, serverName);
    auto client = jack.openClient ("level-meter");
    ASSERT_NE (client, nullptr) << app.root.getChildFile ("jackd.log").loadFileAsString();
    // Another program, listed when the program looks as the second output: never the monitor's
    // fallback (the server's own playback is the only sound device here, so the monitor stays
    // closed).
    JackLoop loop (client, 0.3f);
    ASSERT_TRUE (loop.isActive());

    x.click (*watch.main, engineButtonX, refreshDevicesY);
    const auto main = mainClientOf (loop, exited);
    ASSERT_FALSE (main.empty()) << "no device opened on the new server\n" << app.logText();
    EXPECT_TRUE (loop.areConnected (main + ":in_1", "system:capture_1"));
    EXPECT_TRUE (loop.areConnected (main + ":out_1", "system:playback_1"));
    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_TRUE (loop.connect (loop.portName (ch, true), main + ":in_" + std::to_string (ch + 1)));
        ASSERT_TRUE (loop.connect (main + ":out_" + std::to_string (ch + 1), loop.portName (ch, false)));
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto m = findMatch (loop, ch, loop.framesRecorded() + 22050, exited, nudge);
        ASSERT_TRUE (m.has_value()) << "channel " << ch << "\n" << app.logText();
        EXPECT_NEAR (m->gain, 1.0, 0.02) << "channel " << ch;
    }
    EXPECT_TRUE (loop.findPort ("^tezmo-[0-9]+:out_1$", JackPortIsOutput).empty()) << "a monitor was opened unasked";

    // Tab Echo chose one of the server's capture devices: enabled, it opens a client of its own
    // that listens to it.
    x.click (*watch.main, tabEchoEnabledX, tabEchoEnabledY);
    EXPECT_TRUE (loop.waitForGraph ([&] { return ! loop.findPort ("^tezmo-[0-9]+:in_1$", JackPortIsInput).empty(); },
                                    20000, exited))
        << "Tab Echo opened no device\n" << app.logText();

    closeMainWindowAndExpectCleanExit();
}

TEST_F (AppEndToEnd, LoadsAModOfEachKindAtStartAndShutsThemDownAtQuit)
{
    const auto callLog = app.root.getChildFile ("mod-calls.log");
    const auto built = juce::File (TEZMO_TEST_MODS_DIR);
    for (const auto& [mod, folder] : { std::pair { "Echo", "mods/dll" }, std::pair { "VizPlain", "mods/visualizers" },
                                       std::pair { "AppA", "mods/appmods" } })
    {
        const auto target = app.workingFolder.getChildFile (folder);
        ASSERT_TRUE (target.createDirectory());
        ASSERT_TRUE (built.getChildFile (juce::String (mod) + ".so").copyFileTo (target.getChildFile (juce::String (mod) + ".so")));
    }
    ASSERT_TRUE (callLog.create());   // the mods log only into a file that exists
    app.extraEnvironment["TEZMO_TEST_MOD_LOG"] = callLog.getFullPathName().toStdString();

    ASSERT_NO_FATAL_FAILURE (startAndWaitForMainWindow ("tezmo-e2e-absent-" + std::to_string (::getpid())));

    // The main window shows once the start-up scan is in place.
    const auto expectCalls = [&] (std::initializer_list<const char*> starts)
    {
        juce::StringArray lines;
        lines.addLines (callLog.loadFileAsString());
        for (const auto* start : starts)
        {
            bool found = false;
            for (const auto& l : lines)
                found = found || l.startsWith (start);
            EXPECT_TRUE (found) << start << "\n" << lines.joinIntoString ("\n");
        }
    };
    expectCalls ({ "Echo init 44100 512", "VizPlain init 320 260", "AppA init" });

    ASSERT_NO_FATAL_FAILURE (closeMainWindowAndExpectCleanExit());
    expectCalls ({ "Echo shutdown", "VizPlain shutdown", "AppA shutdown" });
}

// The JACK server stops running (a stopped process) while the program plays through it, and the
// user closes the window: the program ends within two seconds, with status 0, and leaves its
// clients to the server, which drops them once it runs again.
TEST_F (AppEndToEnd, AQuitWhileTheJackServerIsStoppedEndsWithinTwoSeconds)
{
    // Resumed, the server waits out its client time-out once for each client of the program
    // that ended while it was stopped, and everything after it (the test's own client's close,
    // the server's end) waits behind: a short time-out keeps that wait short.
    JackServer jack (app.root.getChildFile ("jackd.log"), 44100, JackServer::uniqueName(), 1000);
    auto client = jack.openClient ("e2e");
    ASSERT_NE (client, nullptr) << app.root.getChildFile ("jackd.log").loadFileAsString();
    ASSERT_NO_FATAL_FAILURE (startAndWaitForMainWindow (jack.getName()));
    JackLoop loop (client, 0.0f);
    ASSERT_TRUE (loop.isActive());
    const int exited = app.process.getExitEventFd();
    ASSERT_TRUE (loop.waitForGraph ([&]
    {
        const auto out = loop.findPort ("^tezmo[^:]*:out_1$", JackPortIsOutput);
        return ! out.empty() && loop.areConnected (out, "system:playback_1");
    }, 20000, exited)) << app.logText();

    ASSERT_EQ (::kill (jack.getPid(), SIGSTOP), 0);
    const juce::ScopeGuard resume { [&] { ::kill (jack.getPid(), SIGCONT); } };
    const auto asked = juce::Time::getMillisecondCounterHiRes();
    x.requestClose (watch.main->id);
    std::optional<int> exitCode;
    while (! exitCode && juce::Time::getMillisecondCounterHiRes() - asked < 10000.0)
    {
        exitCode = app.process.waitForExit (50);
        if (! exitCode)
            x.nudge (watch.main->id);
    }
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - asked;
    ASSERT_TRUE (exitCode.has_value()) << "still running 10 s after its window was closed";
    // The release build holds the quit to 2 s; under the sanitizers on a busy machine the
    // program's own closing alone has taken 2.5 s.
    EXPECT_LT (tookMs, 2000.0 * buildSlowdown()) << "the quit waited on the stopped server";
    EXPECT_TRUE (app.logText().contains ("is not waited for")) << app.logText();
    EXPECT_EQ (*exitCode, 0) << app.logText();
}

namespace
{
    class AppQuitOnAServer : public AppEndToEnd,
                             public ::testing::WithParamInterface<int>
    {
    };
}

// The user closes the window while the JACK server runs, at the shortest and the longest period a
// desktop runs: the program closes every device of its own before it ends (the server, which
// tells in its log the clients it had to drop, drops none) and says nothing of a closing left
// behind. A client's close waits a cycle or two of the server, up to about 200 ms here.
TEST_P (AppQuitOnAServer, AQuitWithAServerThatAnswersClosesEveryDeviceFirst)
{
    const auto period = GetParam();
    const auto jackLog = app.root.getParentDirectory().getChildFile ("jackd-" + std::to_string (period) + ".log");
    JackServer jack (jackLog, 44100, JackServer::uniqueName(), 10000, period, true);
    auto client = jack.openClient ("e2e");
    ASSERT_NE (client, nullptr) << jackLog.loadFileAsString();
    JackLoop loop (client, 0.0f);
    ASSERT_NO_FATAL_FAILURE (startAndWaitForMainWindow (jack.getName()));
    ASSERT_TRUE (loop.waitForGraph ([&]
    {
        const auto out = loop.findPort ("^tezmo[^:]*:out_1$", JackPortIsOutput);
        return ! out.empty() && loop.areConnected (out, "system:playback_1");
    }, 20000, app.process.getExitEventFd())) << app.logText();

    ASSERT_NO_FATAL_FAILURE (closeMainWindowAndExpectCleanExit());
    EXPECT_FALSE (app.logText().contains ("not waited for")) << app.logText();
    EXPECT_TRUE (jackLog.loadFileAsString().contains ("JackEngine::ClientExternalClose"));
    EXPECT_FALSE (jackLog.loadFileAsString().contains ("JackEngine::ClientKill")) << "the server had to drop a client of the program";
}

INSTANTIATE_TEST_SUITE_P (Periods, AppQuitOnAServer, ::testing::Values (256, 4096),
                          [] (const auto& info) { return "Period" + std::to_string (info.param); });
