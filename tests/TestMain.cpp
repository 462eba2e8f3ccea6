#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "TestEnvironment.h"
#include "UI/SupportPopup.h"
#include <unistd.h>

// Every test process gets a fresh working directory and TMPDIR of its own, so tests that touch
// files never see each other's, and an environment that reaches no display or server it did not
// start (see TestEnvironment.h); the framework is initialised for timers and graphics.
int main (int argc, char** argv)
{
    // Before anything else: nothing may read the machine's environment first, and the
    // environment must not change under threads that read it.
    char pattern[] = "/tmp/tezmo-test-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
    {
        std::perror ("tezmo_tests: cannot create the test's own folder in /tmp");
        return 1;
    }
    const juce::File root (pattern);
    const auto tmp = root.getChildFile ("tmp");
    if (! tezmo::test::useOwnEnvironment (root) || ! tmp.createDirectory().wasOk()
        || ! root.getChildFile ("work").createDirectory().wasOk())
    {
        std::fprintf (stderr, "tezmo_tests: cannot create the test's folders in %s\n", pattern);
        root.deleteRecursively();
        return 1;
    }
    ::setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);
    root.getChildFile ("work").setAsCurrentWorkingDirectory();
    // The test mods' call log keeps one name for the whole process (TestModFolder points it at
    // its own log).
    ::setenv ("TEZMO_TEST_MOD_LOG", root.getChildFile ("mod-calls.log").getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // Most tests' displays cannot take extra windows; the popup's own tests put it on screen.
        tezmo::ui::SupportPopupWindow::placeOnDesktop = false;
        result = RUN_ALL_TESTS();
    }
    // The chat-client tests leave their peers' sockets behind, which the framework's recursive
    // delete does not remove, so the standard library's does it.
    std::error_code ignored;
    if (std::getenv ("TEZMO_KEEP_TEST_DIRS") == nullptr)
        std::filesystem::remove_all (pattern, ignored);
    return result;
}
