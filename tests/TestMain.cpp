#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "UI/SupportPopup.h"
#include <unistd.h>

// Every test process gets a fresh working directory and TMPDIR of its own, so tests that touch
// files never see each other's, and the framework is initialised for timers and graphics.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    char pattern[] = "/tmp/tezmo-test-XXXXXX";
    if (const char* dir = ::mkdtemp (pattern))
    {
        const juce::File root (dir);
        const auto tmp = root.getChildFile ("tmp");
        tmp.createDirectory();
        ::setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);
        root.getChildFile ("work").createDirectory();
        root.getChildFile ("work").setAsCurrentWorkingDirectory();
        // The test mods' call log keeps one name for the whole process (TestModFolder points it at
        // its own log): set here, before any thread starts, as the environment must not change
        // under threads that read it.
        ::setenv ("TEZMO_TEST_MOD_LOG", root.getChildFile ("mod-calls.log").getFullPathName().toRawUTF8(), 1);
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // Most tests' displays cannot take extra windows; the popup's own tests put it on screen.
        tezmo::ui::SupportPopupWindow::placeOnDesktop = false;
        result = RUN_ALL_TESTS();
    }
    if (std::getenv ("TEZMO_KEEP_TEST_DIRS") == nullptr)
        juce::File (pattern).deleteRecursively();
    return result;
}
