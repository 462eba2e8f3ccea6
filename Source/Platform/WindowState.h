#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

/** True when the component's window is mapped and viewable on the display, so what is painted
    into it now reaches the screen. A window the window manager has not mapped yet drops what is
    drawn into it. False when the component has no window. */
bool isWindowOnScreen (juce::Component& component);

/** Gives the component's window a picture that the display shows in it from the moment the
    window appears, before the program has painted anything into it (and wherever the window is
    exposed before a repaint). The picture is scaled to the window's size on the display. False
    when the component has no window yet or the display cannot take the picture; the window then
    shows what it shows without one. */
bool setWindowBackgroundPicture (juce::Component& component, const juce::Image& picture);

} // namespace tezmo::platform
