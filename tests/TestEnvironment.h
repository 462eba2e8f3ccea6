#pragma once

// What a test process sees of the machine: no display, sound server, JACK server, chat client or
// user folder of anyone else's. main() sets this up before anything else runs; tests that need a
// display or a JACK server start their own and point the variable at it.

#include <JuceHeader.h>

#include <string>

namespace tezmo::test
{

/** Points DISPLAY, the sound servers' and the session bus's addresses, JACK_DEFAULT_SERVER,
    XDG_RUNTIME_DIR and HOME at names nobody runs or at folders inside root, and removes
    WAYLAND_DISPLAY. False when a folder could not be made. */
bool useOwnEnvironment (const juce::File& root);

/** The DISPLAY of a test process that runs no display of its own: a socket path inside its own
    temp folder that nothing creates, so the framework and the X library fail at once. Without
    DISPLAY the framework would connect to ":0", which may be another test's short-lived server:
    the process then dies at exit with an X I/O error. */
const std::string& displayNobodyRuns();

} // namespace tezmo::test
