#pragma once

// The display of the test process's own, with the window-manager atoms created, for tests that put
// windows on screen. The framework makes one display connection for the whole process, the first
// time anything reaches the windowing system, and keeps it (or its failure to make one) until it
// shuts down, after every test. So a process has one display, started before that first time:
// main() starts it before the first test when the process runs several (see TestMain.cpp), and a
// test that needs one asks for it before it reaches the windowing system, which starts it when
// the process runs only that test. Both live until the process ends.

#include <memory>

#include "WindowManagerAtoms.h"
#include "XvfbDisplay.h"

namespace tezmo::test
{

struct OwnDisplay
{
    /** Starts the display the first time and connects the framework to it; later calls keep it.
        A test fails here when something reached the windowing system before the display existed:
        the framework would have no display (or another one) for the rest of the process. */
    static void ensure();

    /** Returns once the display has handled every request the framework has sent it so far: a
        connection of the test's own then reads the events they caused, or knows there were none. */
    static void sync();

    static inline std::unique_ptr<XvfbDisplay> display;
    static inline std::unique_ptr<WindowManagerAtoms> atoms;
};

} // namespace tezmo::test
