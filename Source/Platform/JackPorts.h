#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

class JackGraph;

/** The JACK clients that have physical ports of one direction: sound devices (the server's own
    playback or capture, a sound server's sinks and sources), as opposed to other programs.
    playback: ports that take sound (outputs for tezmo); otherwise ports that give it. Empty when
    no server answers or the JACK library is not installed. Device thread only. */
juce::StringArray listPhysicalJackClients (bool playback, JackGraph& graph);

} // namespace tezmo::platform
