#pragma once

// What a test process sees of the machine: no display, sound server, JACK server, chat client or
// user folder of anyone else's. main() sets this up before anything else runs; tests that need a
// display or a JACK server start their own and point the variable at it.

#include <JuceHeader.h>

#include <string>

namespace tezmo::test
{

/** Points DISPLAY, the sound servers' and the session bus's addresses, JACK_DEFAULT_SERVER,
    XDG_RUNTIME_DIR and HOME at names nobody runs or at folders inside root, removes
    WAYLAND_DISPLAY and keeps desktop settings in memory (GSETTINGS_BACKEND). False when a folder
    could not be made. */
bool useOwnEnvironment (const juce::File& root);

/** A folder of the process's own, made in the system temp folder (see SystemTempFolder.h),
    holding the folders useOwnEnvironment points at, "tmp", which becomes TMPDIR, and "work",
    which becomes the working directory. Removed with everything in it when destroyed, unless
    TEZMO_KEEP_TEST_DIRS is set. Made first thing in main(): it reads and sets the environment. */
class OwnProcessFolder
{
public:
    /** prefix names the folder, e.g. "tezmo-test" for /tmp/tezmo-test-Ab12Cd. */
    explicit OwnProcessFolder (const char* prefix);
    ~OwnProcessFolder();

    /** False, after a message on the standard error, when a folder could not be made. */
    bool isReady() const noexcept { return ready; }
    juce::File getRoot() const { return juce::File (path); }

private:
    std::string path;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (OwnProcessFolder)
};

/** The DISPLAY of a test process that runs no display of its own: a socket path inside its own
    temp folder that nothing creates, so the framework and the X library fail at once. Without
    DISPLAY the framework would connect to ":0", which may be another test's short-lived server:
    the process then dies at exit with an X I/O error. */
const std::string& displayNobodyRuns();

/** The JACK server that JACK_DEFAULT_SERVER names from the test process's start: one nobody runs,
    so the program's clients find no server. A test that runs a server for the program starts it
    under this name, and stops it before the process's later tests: the environment is never
    changed while the program's threads may read it (setenv can free the table they walk). */
const std::string& processJackServerName();

/** The ALSA configuration file that ALSA_CONFIG_PATH names from the test process's start. It reads
    the machine's own configuration unless a test writes one of its own there (ScopedAlsaConfig); ALSA
    reads a changed file at its next open. */
juce::File processAlsaConfig();

/** What that file holds until a test writes its own: the machine's configuration. */
const juce::String& machineAlsaConfigText();

} // namespace tezmo::test
