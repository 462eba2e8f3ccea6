// The test framework first: the X11 declarations the framework's window system needs here bring
// Xlib's macros with them.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <JuceHeader.h>

#include "OwnDisplay.h"

namespace tezmo::test
{

void OwnDisplay::ensure()
{
    if (display != nullptr)
        return;

    // Made the first time anything reaches the windowing system, with whatever DISPLAY was then.
    if (juce::XWindowSystem::getInstanceWithoutCreating() != nullptr)
    {
        ADD_FAILURE() << "The framework reached the windowing system before the test process's display was started: "
                         "it keeps that connection (or none) for the whole process. Ask for the display first.";
        return;
    }

    display = std::make_unique<XvfbDisplay>();
    atoms = std::make_unique<WindowManagerAtoms> (display->getName());

    // Connected now, while DISPLAY names this display: a test that starts a display of its own
    // for another program points DISPLAY there while it runs.
    auto* windowSystem = juce::XWindowSystem::getInstance();
    if (! display->isRunning() || windowSystem->getDisplay() == nullptr)
        ADD_FAILURE() << "The test process's display did not start; see xvfb.log in its working directory.";
}

void OwnDisplay::sync()
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
    {
        if (auto* x = windowSystem->getDisplay())
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (x, False);
        }
    }
}

} // namespace tezmo::test
