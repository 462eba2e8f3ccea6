#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

// Paints what a window on the desktop has waiting to be repainted, into the window, at once and
// without running the message loop: no queued message, timer or input event is handled. For a
// window that must show progress while the message thread is busy building something that queued
// work must not reach yet. Message thread only; does nothing for a component without a window.
void paintWindowNow (juce::Component& component);

} // namespace tezmo::platform
