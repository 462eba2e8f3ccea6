#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestEnvironment.h"
#include "UI/SupportPopup.h"

// Every test process gets a fresh working directory and TMPDIR of its own, so tests that touch
// files never see each other's, and an environment that reaches no display or server it did not
// start (see TestEnvironment.h); the framework is initialised for timers and graphics.
int main (int argc, char** argv)
{
    // Before anything else: nothing may read the machine's environment first, and the
    // environment must not change under threads that read it.
    const tezmo::test::OwnProcessFolder own ("tezmo-test");
    if (! own.isReady())
        return 1;
    // The test mods' call log keeps one name for the whole process (TestModFolder points it at
    // its own log).
    ::setenv ("TEZMO_TEST_MOD_LOG", own.getRoot().getChildFile ("mod-calls.log").getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    // Most tests' displays cannot take extra windows; the popup's own tests put it on screen.
    tezmo::ui::SupportPopupWindow::placeOnDesktop = false;
    return RUN_ALL_TESTS();
}
