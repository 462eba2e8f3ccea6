// The real program, started over a working folder whose theme cursor, board pictures and
// background are pictures made to crash, hang or bloat image decoders, shows its window and quits
// cleanly every time.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/SaveStore.h"
#include "E2EFixture.h"
#include "HostilePictures.h"
#include "XvfbDisplay.h"
#include "TestPaths.h"

using namespace tezmo::test::e2e;

namespace
{
    const std::string mainTitle = "TEZMO Lite (Yarix Rebuild)";

    // As many as hostilePictures() marks tried at start (each run checks it), three runs to a
    // test: each test takes the time of a few starts.
    constexpr int picturesTriedAtStart = 9;
    constexpr int runsPerTest = 3;

    class HostilePicturesApp : public ::testing::TestWithParam<int>
    {
    };

    void writeSaveFile (const juce::File& file, std::initializer_list<std::pair<const char*, juce::var>> keys)
    {
        const juce::DynamicObject::Ptr root (new juce::DynamicObject());
        for (const auto& [key, value] : keys)
            root->setProperty (key, value);
        ASSERT_TRUE (file.replaceWithText (tezmo::SaveStore::buildSaveText (*root)));
    }

    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& [key, value] : properties)
            o->setProperty (key, value);
        return juce::var (o);
    }

    /** A working folder with a user theme whose cursor is one picture, the background another,
        and one board for each of the pictures. */
    void prepareWorkingFolder (const juce::File& work, const std::vector<juce::File>& pictures, size_t cursor, size_t background)
    {
        const auto themes = work.getChildFile ("mods/themes");
        ASSERT_TRUE (themes.createDirectory());
        const auto cursorPicture = themes.getChildFile ("cursor" + pictures[cursor].getFileExtension());
        ASSERT_TRUE (pictures[cursor].copyFileTo (cursorPicture)) << pictures[cursor].getFullPathName() << " to "
                                                                  << cursorPicture.getFullPathName();
        ASSERT_TRUE (themes.getChildFile ("Hostile.theme.json").replaceWithText (juce::JSON::toString (object ({
            { "name", "Hostile" }, { "cursorStyle", "custom" }, { "cursorImage", cursorPicture.getFileName() },
            { "cursorSize", 32 } }))));

        juce::Array<juce::var> boards;
        for (const auto& picture : pictures)
            boards.add (object ({ { "name", picture.getFileNameWithoutExtension() }, { "icon", picture.getFullPathName() },
                                  { "slots", object ({}) } }));

        writeSaveFile (work.getChildFile ("tezmo_ui_prefs.json"), {
            { "theme", object ({ { "theme", "Hostile" } }) },
            { "background", object ({ { "path", pictures[background].getFullPathName() }, { "opacity", 0.5 } }) },
            { "supportPopup", object ({ { "shown", true } }) } });
        writeSaveFile (work.getChildFile ("tezmo_soundboard.json"), {
            { "soundboardConfig", object ({ { "activeBoard", 0 }, { "boards", boards } }) } });
    }
}

// Every picture is the cursor once and the background once (in the run before); all of them are
// board pictures every time.
TEST_P (HostilePicturesApp, WindowShowsWithEachPictureAsCursorBoardPictureAndBackground)
{
    MachineWideTurn turn;
    tezmo::test::XvfbDisplay xvfb;
    XSession x { xvfb.getName() };
    ASSERT_TRUE (xvfb.isRunning());
    ASSERT_TRUE (x.isOpen());

    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile ("e2e");
    root.deleteRecursively();
    const auto pictureFolder = root.getChildFile ("pictures");
    ASSERT_TRUE (pictureFolder.createDirectory());

    // The pictures that crashed, hung or bloated a decoder, each under its own name.
    std::vector<juce::File> pictures;
    for (const auto& picture : tezmo::test::hostilePictures())
    {
        if (picture.triedAtStart)
        {
            pictures.push_back (pictureFolder.getChildFile ("picture" + juce::String (pictures.size()) + picture.extension));
            ASSERT_TRUE (pictures.back().replaceWithData (picture.data.getData(), picture.data.getSize()));
        }
    }
    ASSERT_EQ ((int) pictures.size(), picturesTriedAtStart) << "every picture tried at start is the cursor in one run";

    for (auto run = (size_t) GetParam(); run < (size_t) (GetParam() + runsPerTest); ++run)
    {
        const auto background = (run + 1) % pictures.size();
        SCOPED_TRACE ("cursor " + pictures[run].getFileName() + ", background " + pictures[background].getFileName());

        const auto work = root.getChildFile ("work" + juce::String ((int) run));
        const auto temp = root.getChildFile ("tmp" + juce::String ((int) run));
        ASSERT_TRUE (temp.createDirectory());
        ASSERT_NO_FATAL_FAILURE (prepareWorkingFolder (work, pictures, run, background));

        ChildProcess app;
        ChildProcess::Options options;
        options.args = { TEZMO_APP_PATH };
        options.workingFolder = work;
        options.logFile = root.getChildFile ("tezmo" + juce::String ((int) run) + ".log");
        options.environment["DISPLAY"] = xvfb.getName();
        options.environment["TMPDIR"] = temp.getFullPathName().toStdString();
        options.environment["XDG_RUNTIME_DIR"] = std::nullopt;
        options.environment["JACK_DEFAULT_SERVER"] = "tezmo-e2e-absent-" + std::to_string (::getpid());
        ASSERT_TRUE (app.start (options));

        std::optional<XSession::WindowInfo> main;
        ASSERT_TRUE (x.waitUntil ([&] { return (main = x.findWindow (mainTitle)).has_value(); }, 60000, app.getExitEventFd()))
            << "no window; exit code " << app.waitForExit (0).value_or (-1) << "\n" << options.logFile.loadFileAsString();

        x.requestClose (main->id);
        std::optional<int> exitCode;
        for (int waited = 0; waited < 30000 && ! exitCode; waited += 250)
        {
            exitCode = app.waitForExit (250);
            if (! exitCode)
                x.nudge (main->id);
        }
        ASSERT_TRUE (exitCode.has_value()) << "still running after its window was closed";
        EXPECT_EQ (*exitCode, 0) << options.logFile.loadFileAsString();
    }
}

// Named after the cursors of their runs.
INSTANTIATE_TEST_SUITE_P (Pictures, HostilePicturesApp, ::testing::Range (0, picturesTriedAtStart, runsPerTest),
                          [] (const auto& info)
                          { return "Cursors" + std::to_string (info.param) + "To" + std::to_string (info.param + runsPerTest - 1); });
