#pragma once

// A display of the test process's own, with the window-manager atoms created, for tests that put
// windows on screen. Both live until the process ends: the framework keeps its display
// connection until it shuts down, after every test.

#include <memory>

#include "WindowManagerAtoms.h"
#include "XvfbDisplay.h"

namespace tezmo::test
{

struct OwnDisplay
{
    /** Starts the display the first time; later calls keep it. */
    static void ensure()
    {
        if (display != nullptr)
            return;
        display = std::make_unique<XvfbDisplay>();
        atoms = std::make_unique<WindowManagerAtoms> (display->getName());
    }

    static inline std::unique_ptr<XvfbDisplay> display;
    static inline std::unique_ptr<WindowManagerAtoms> atoms;
};

} // namespace tezmo::test
