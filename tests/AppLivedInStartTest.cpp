/*
 * Each test case fills a fresh "work" folder through its LivedInFolder fill function, then starts
 * the program there several times, each start with its own log and temp folder but the same
 * display and JACK server name. ManagedWindows reads the root window's client list to find the
 * viewable window whose title equals mainTitle, and closes it by sending a close request to the
 * root window so that the window manager delivers it. The fixture's members are built in
 * declaration order (the MachineWideTurn first, then the virtual display, the window manager and X
 * session on it, then the JACK server) and destroyed in reverse after each case. The file writers
 * use fatal assertions that return only from themselves, so their callers wrap them in
 * ASSERT_NO_FATAL_FAILURE to stop the case early.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <iostream>

#include "AudioFixtures.h"
#include "E2EFixture.h"
#include "OwnWindowManager.h"
#include "TestImages.h"
#include "XvfbDisplay.h"
#include "TestPaths.h"

// The real program started and closed through a real window manager, several times, over working
// folders that have been lived in: saved sounds, a long startup sound, a background picture, many
// themes, mods. Every start must show the main window and every close must end the program with
// status 0.

using namespace tezmo::test::e2e;

namespace
{
    // Compared byte for byte with the raw WM_NAME bytes in findShown, so it must match the
    // program's title exactly.
    const std::string mainTitle = "TEZMO Lite (Yarix Rebuild)";
    // The starts run in a row over the same folder, so each later start sees the folder as the
    // earlier one left it.
    constexpr int startsPerFolder = 3;

    // Writes a two-channel 16-bit WAV at 44100 Hz: a 0.2-amplitude sine stepping 0.05 rad per
    // sample on channel 0 and 0.1 on channel 1. For example, 2.0 seconds gives 88200 samples per
    // channel. The parent folder is created first so that nested paths such as sounds/short0.wav
    // can be written.
    void writeSound (const juce::File& file, double seconds)
    {
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> audio (2, juce::roundToInt (seconds * 44100.0));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, 0.2f * std::sin ((float) i * 0.05f * (float) (ch + 1)));
        ASSERT_TRUE (tezmo::test::writeWav (file, audio, 44100.0, 16)) << file.getFullPathName();
    }

    // Checks that the text parses as a JSON object before writing it, so a malformed literal fails
    // here instead of surfacing as odd program behaviour.
    void writeJson (const juce::File& file, const juce::String& json)
    {
        ASSERT_TRUE (juce::JSON::parse (json).isObject()) << json;
        ASSERT_TRUE (file.replaceWithText (json)) << file.getFullPathName();
    }

    /** A saved board whose slots 0..n-1 hold the given sound files (paths relative to the folder). */
    juce::String boardDocument (const juce::StringArray& paths)
    {
        // Slot keys are the indices as strings. Paths are pasted in without escaping, so they must
        // not contain quotes or backslashes. For paths {"a.wav", "b.wav"} this yields "0":
        // {"path": "a.wav"}, "1": {"path": "b.wav"}.
        juce::StringArray slots;
        for (int i = 0; i < paths.size(); ++i)
            slots.add ("\"" + juce::String (i) + "\": {\"path\": \"" + paths[i] + "\"}");
        return R"({"soundboardConfig": {"activeBoard": 0, "boards": [{"name": "Lived In", "slots": {)"
               + slots.joinIntoString (", ") + "}}]}}";
    }

    // name becomes the test-name suffix and is printed by PrintTo. fill writes the folder's
    // content once, before the first start.
    struct LivedInFolder
    {
        const char* name;
        std::function<void (const juce::File& folder)> fill;
    };

    // GoogleTest finds this through argument-dependent lookup and uses it to print the parameter
    // in failure messages.
    void PrintTo (const LivedInFolder& folder, std::ostream* out) { *out << folder.name; }

    // Slots 0 to 2 hold 2-second sounds. A 60-second song, referred to by a path relative to the
    // folder, is set as the enabled startup sound.
    void threeShortSoundsAndALongStartupSound (const juce::File& folder)
    {
        juce::StringArray paths;
        for (int i = 0; i < 3; ++i)
        {
            paths.add ("sounds/short" + juce::String (i) + ".wav");
            ASSERT_NO_FATAL_FAILURE (writeSound (folder.getChildFile (paths[i]), 2.0));
        }
        ASSERT_NO_FATAL_FAILURE (writeJson (folder.getChildFile ("tezmo_soundboard.json"), boardDocument (paths)));

        // A song, as a user would pick one: an MP3 when the encoder is there.
        const auto wav = folder.getChildFile ("assets/song.wav");
        ASSERT_NO_FATAL_FAILURE (writeSound (wav, 60.0));
        auto song = wav;
        // When encodeMp3 returns false the song stays the WAV, and the preferences point to it.
        // The WAV is written either way.
        if (const auto mp3 = folder.getChildFile ("assets/song.mp3"); tezmo::test::encodeMp3 (wav, mp3))
            song = mp3;
        ASSERT_NO_FATAL_FAILURE (writeJson (folder.getChildFile ("tezmo_ui_prefs.json"),
                                            R"({"startupSound": {"enabled": true, "path": "assets/)" + song.getFileName() + "\"}}"));
    }

    // One board whose slots 0 to 99 each hold a different half-second sound.
    void hundredSavedSlots (const juce::File& folder)
    {
        juce::StringArray paths;
        for (int i = 0; i < 100; ++i)
        {
            paths.add ("sounds/slot" + juce::String (i) + ".wav");
            ASSERT_NO_FATAL_FAILURE (writeSound (folder.getChildFile (paths[i]), 0.5));
        }
        ASSERT_NO_FATAL_FAILURE (writeJson (folder.getChildFile ("tezmo_soundboard.json"), boardDocument (paths)));
    }

    void gifBackgroundAndManyThemes (const juce::File& folder)
    {
        std::vector<tezmo::test::GifFrame> frames;
        for (int i = 0; i < 24; ++i)
            frames.push_back ({ 4, 1 + i % 3 });
        const auto gif = tezmo::test::makeGif (320, 200, frames);
        ASSERT_TRUE (folder.getChildFile ("background.gif").replaceWithData (gif.getData(), gif.getSize()));

        const auto themes = folder.getChildFile ("mods/themes");
        ASSERT_TRUE (themes.createDirectory());
        for (int i = 0; i < 200; ++i)
        {
            // The accent is i*977 masked to 24 bits, written as hex and padded to six digits. For
            // i = 7, 6839 is 0x1ab7, which gives "001ab7".
            const auto accent = juce::String::toHexString ((i * 977) & 0xffffff).paddedLeft ('0', 6);
            ASSERT_TRUE (themes.getChildFile ("Theme" + juce::String (i) + ".theme.json")
                             .replaceWithText (R"({"name": "Theme )" + juce::String (i) + R"(", "bg": "#101820", "accent": "#)"
                                               + accent + "\"}"));
        }
        // The background is referred to by a relative path, and the theme is chosen by the name
        // field of Theme7.theme.json.
        ASSERT_NO_FATAL_FAILURE (writeJson (folder.getChildFile ("tezmo_ui_prefs.json"),
                                            R"({"background": {"path": "background.gif", "opacity": 0.5}, "theme": {"theme": "Theme 7"}})"));
    }

    // Copies prebuilt .so files from TEZMO_TEST_MODS_DIR into three mod subfolders, then adds the
    // sounds, board and startup-sound content as well.
    void appModsAndAudioMods (const juce::File& folder)
    {
        const juce::File built (TEZMO_TEST_MODS_DIR);
        for (const auto& [mod, place] : { std::pair { "AppA", "mods/appmods" }, std::pair { "AppCanvas", "mods/appmods" },
                                          std::pair { "AppInitButton", "mods/appmods" }, std::pair { "Echo", "mods/dll" },
                                          std::pair { "Gate", "mods/dll" }, std::pair { "VizPlain", "mods/visualizers" } })
        {
            const auto target = folder.getChildFile (place);
            ASSERT_TRUE (target.createDirectory());
            ASSERT_TRUE (built.getChildFile (juce::String (mod) + ".so").copyFileTo (target.getChildFile (juce::String (mod) + ".so")))
                << mod;
        }
        ASSERT_NO_FATAL_FAILURE (threeShortSoundsAndALongStartupSound (folder));
    }

    /** The windows the window manager manages, by title; closing one goes through the manager, as
        its close button does. */
    class ManagedWindows
    {
    public:
        // The atoms are interned with only_if_exists False, so they are valid even before the
        // window manager has created them.
        explicit ManagedWindows (Display* d)
            : display (d),
              clientList (XInternAtom (d, "_NET_CLIENT_LIST", False)),
              closeWindow (XInternAtom (d, "_NET_CLOSE_WINDOW", False))
        {
        }

        /** The managed, mapped window of that title. */
        std::optional<Window> findShown (const std::string& title)
        {
            // Windows are checked in client-list order, and the first match is returned.
            for (const auto window : clients())
            {
                XWindowAttributes attributes {};
                // A nonzero return means the query succeeded. Windows that are unmapped or not
                // viewable are skipped even when their title matches.
                if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
                    && titleOf (window) == title)
                    return window;
            }
            return std::nullopt;
        }

        void close (Window window)
        {
            // A close request in the window-manager hints format: l[0] is the timestamp and l[1]
            // names who asked. It is sent to the root with substructure masks so that the manager,
            // which watches the root, receives it.
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = closeWindow;
            event.xclient.format = 32;
            event.xclient.data.l[0] = CurrentTime;
            event.xclient.data.l[1] = 2; // asked by a pager or the user
            XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            // Waits until the server has handled the request, so the exit wait starts only after
            // the close has been sent.
            XSync (display, False);
        }

    private:
        std::vector<Window> clients()
        {
            std::vector<Window> result;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // Reads at most 1024 32-bit items. Xlib returns format-32 data as longs, which matches
            // the size of Window, so count items can be copied directly.
            if (XGetWindowProperty (display, DefaultRootWindow (display), clientList, 0, 1024, False, XA_WINDOW, &type,
                                    &format, &count, &after, &data) == Success && data != nullptr)
            {
                if (type == XA_WINDOW && format == 32)
                    result.assign (reinterpret_cast<Window*> (data), reinterpret_cast<Window*> (data) + count);
                // The returned data is freed even when its type or format is not the expected one.
                XFree (data);
            }
            return result;
        }

        std::string titleOf (Window window)
        {
            std::string title;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // Read as raw bytes: the framework stores titles as UTF8_STRING.
            if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &count, &after,
                                    &data) == Success
                && data != nullptr)
            {
                // For an 8-bit property, count is the byte count. The title is read up to 256
                // 32-bit units (1024 bytes), so longer titles are cut.
                title.assign (reinterpret_cast<const char*> (data), count);
                XFree (data);
            }
            return title;
        }

        Display* display;
        Atom clientList, closeWindow;
    };

    class AppLivedInStart : public ::testing::TestWithParam<LivedInFolder>
    {
    protected:
        MachineWideTurn turn;
        juce::File root = juce::File::getCurrentWorkingDirectory();
        tezmo::test::XvfbDisplay xvfb;
        tezmo::test::OwnWindowManager windowManager { xvfb.getName() };
        XSession x { xvfb.getName() };
        // Its log is the file shown when the probe client cannot connect.
        JackServer jack { root.getChildFile ("jackd.log") };
    };
}

TEST_P (AppLivedInStart, EveryStartShowsTheWindowAndEveryCloseExitsWithStatusZero)
{
    ASSERT_TRUE (xvfb.isRunning());
    ASSERT_TRUE (windowManager.isRunning());
    ASSERT_TRUE (x.isOpen());
    // With a running audio device the startup sound plays while the window starts. A machine
    // allows only a few JACK servers at once: when it has no room for this one the program runs
    // without a server, which it must survive too.
    auto audioServer = jack.getName();
    // A null probe client means no server answered. Appending "-absent" gives a server name that
    // nothing runs under, so the program starts with no server.
    if (jack.openClient ("probe") == nullptr)
    {
        audioServer += "-absent";
        std::cout << "No JACK server of its own could start (" << root.getChildFile ("jackd.log").loadFileAsString().trim()
                  << "): the program runs without one.\n";
    }

    const auto folder = root.getChildFile ("work");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_NO_FATAL_FAILURE (GetParam().fill (folder));
    ManagedWindows windows (windowManager.getDisplay());

    for (int start = 1; start <= startsPerFolder; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start));
        // Separate logs per start keep each start's output apart for the failure messages.
        const auto log = root.getChildFile ("tezmo-" + juce::String (start) + ".log");
        const auto temp = root.getChildFile ("tmp-" + juce::String (start));
        ASSERT_TRUE (temp.createDirectory());

        ChildProcess app;
        ChildProcess::Options options;
        options.args = { TEZMO_APP_PATH };
        options.workingFolder = folder;
        options.logFile = log;
        options.environment["DISPLAY"] = xvfb.getName();
        options.environment["TMPDIR"] = temp.getFullPathName().toStdString();
        options.environment["XDG_RUNTIME_DIR"] = std::nullopt;
        options.environment["JACK_DEFAULT_SERVER"] = audioServer;
        ASSERT_TRUE (app.start (options));

        std::optional<Window> main;
        // Polls for up to 90000 ms. main is set inside the predicate, and the exit event fd lets
        // the wait end early if the program dies first.
        const bool shown = x.waitUntil ([&] { return (main = windows.findShown (mainTitle)).has_value(); }, 90000,
                                        app.getExitEventFd());
        // Uses isRunning to tell a window that never showed apart from a program that had already
        // ended.
        ASSERT_TRUE (shown) << (app.isRunning() ? "no main window" : "the program ended before its window showed")
                            << "\n" << log.loadFileAsString();

        windows.close (*main);
        std::optional<int> exitCode;
        // At most 120 waits of 250 ms, about 30 seconds in all, with the window nudged between
        // waits while the program has not yet exited.
        for (int waited = 0; waited < 30000 && ! exitCode; waited += 250)
        {
            exitCode = app.waitForExit (250);
            if (! exitCode)
                x.nudge (*main);
        }
        ASSERT_TRUE (exitCode.has_value()) << "still running after its window was closed";
        EXPECT_EQ (*exitCode, 0) << log.loadFileAsString();
        // JUCE's leak detector writes "Leaked objects" to the log when instances are still alive
        // at exit.
        EXPECT_FALSE (log.loadFileAsString().contains ("Leaked objects")) << log.loadFileAsString();
    }
}

// Each case is named by its folder name, for example
// Folders/AppLivedInStart.EveryStartShowsTheWindowAndEveryCloseExitsWithStatusZero/HundredSavedSlots.
INSTANTIATE_TEST_SUITE_P (Folders, AppLivedInStart,
                          ::testing::Values (LivedInFolder { "ThreeShortSoundsAndASixtySecondStartupSound", threeShortSoundsAndALongStartupSound },
                                             LivedInFolder { "HundredSavedSlots", hundredSavedSlots },
                                             LivedInFolder { "GifBackgroundAndTwoHundredThemes", gifBackgroundAndManyThemes },
                                             LivedInFolder { "AppModsAndAudioMods", appModsAndAudioMods }),
                          [] (const auto& info) { return std::string (info.param.name); });
