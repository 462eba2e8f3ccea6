#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ExitWatchdog.h"
#include "OwnDisplay.h"
#include "TestEnvironment.h"
#include "UI/SupportPopup.h"

namespace tezmo::test
{
    void hangAtExitForTheWatchdogTest();   // ExitWatchdogTest.cpp
}

namespace
{
    constexpr double exitWatchdogSeconds = 20.0;

    // A process that runs several tests (a developer's run of the whole program, or of a filter)
    // has its display from before the first: the framework makes its one display connection the
    // first time any test reaches the windowing system, and a test without a display of its own
    // would leave every test after it none. A process of one test, as ctest runs each, starts it
    // only when that test asks (OwnDisplay::ensure), so most run with no display at all.
    struct DisplayForSeveralTests : ::testing::Environment
    {
        void SetUp() override
        {
            if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
                tezmo::test::OwnDisplay::ensure();
        }
    };

    // Each test works in a folder of its own inside the process's working directory, removed
    // after it, so a test never sees files an earlier test of the same process left (save files,
    // presets, logs). What a suite sets up for all its tests stays in the process's own.
    struct FolderForEachTest : ::testing::EmptyTestEventListener
    {
        void OnTestStart (const ::testing::TestInfo&) override
        {
            processFolder = std::filesystem::current_path (ignored);
            testFolder = processFolder / ("test-" + std::to_string (++count));
            if (std::filesystem::create_directory (testFolder, ignored))
                std::filesystem::current_path (testFolder, ignored);
        }

        void OnTestEnd (const ::testing::TestInfo&) override
        {
            std::filesystem::current_path (processFolder, ignored);
            if (std::getenv ("TEZMO_KEEP_TEST_DIRS") == nullptr)
                std::filesystem::remove_all (testFolder, ignored);   // sockets too, which the framework's delete leaves
        }

        std::filesystem::path processFolder, testFolder;
        int count = 0;
        std::error_code ignored;
    };
}

// Every test process gets a fresh working directory and TMPDIR of its own, and each test a
// working directory of its own in it, so tests that touch files never see each other's, and an
// environment that reaches no display or server it did not start (see TestEnvironment.h); the
// framework is initialised for timers and graphics.
int main (int argc, char** argv)
{
    // Before anything else: nothing may read the machine's environment first, and the
    // environment must not change under threads that read it.
    const tezmo::test::OwnProcessFolder own ("tezmo-test");
    if (! own.isReady())
        return 1;
    // The test mods' call log and the folder of what tests hand them keep one name for the whole
    // process (TestModFolder points the log at its own and fills the folder).
    ::setenv ("TEZMO_TEST_MOD_LOG", own.getRoot().getChildFile ("mod-calls.log").getFullPathName().toRawUTF8(), 1);
    ::setenv ("TEZMO_TEST_MOD_ARGS", own.getRoot().getChildFile ("mod-args").getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    // Most tests' displays cannot take extra windows; the popup's own tests put it on screen.
    tezmo::ui::SupportPopupWindow::placeOnDesktop = false;
    ::testing::AddGlobalTestEnvironment (new DisplayForSeveralTests());
    ::testing::UnitTest::GetInstance()->listeners().Append (new FolderForEachTest());
    const int result = RUN_ALL_TESTS();

    // What follows (the framework's shutdown, the static objects' destructors, the displays and
    // servers they stop, the sanitizers' leak check) takes a second or two, far longer on a
    // loaded machine under the sanitizers. A process still here after that has hung: it shows
    // where, rather than waiting silently for ctest's time limit.
    tezmo::test::exitWatchdog::arm (exitWatchdogSeconds);
    if (std::getenv ("TEZMO_TEST_HANG_AT_EXIT") != nullptr)
        std::atexit (tezmo::test::hangAtExitForTheWatchdogTest);
    return result;
}
