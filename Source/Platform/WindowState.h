#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

/** True when the component's window is mapped and viewable on the display, so what is painted
    into it now reaches the screen. A window the window manager has not mapped yet drops what is
    drawn into it. False when the component has no window. */
bool isWindowOnScreen (juce::Component& component);

} // namespace tezmo::platform
