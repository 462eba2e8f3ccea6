#include "TestEnvironment.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tezmo::test
{

namespace
{
    std::string noDisplay;

    bool makePrivateFolder (const juce::File& folder)
    {
        return folder.createDirectory().wasOk() && ::chmod (folder.getFullPathName().toRawUTF8(), 0700) == 0;
    }

    void set (const char* name, const juce::String& value) { ::setenv (name, value.toRawUTF8(), 1); }
}

bool useOwnEnvironment (const juce::File& root)
{
    noDisplay = root.getChildFile ("no-display").getFullPathName().toStdString();
    set ("DISPLAY", noDisplay);
    ::unsetenv ("WAYLAND_DISPLAY");

    // JUCE's JACK client never starts a server; other JACK clients in the process must not either.
    set ("JACK_DEFAULT_SERVER", "tezmo-test-none-" + juce::String ((int) ::getpid()));
    set ("JACK_NO_START_SERVER", "1");

    // Chat-client sockets, the sound servers' sockets and the private temp folder are looked up
    // here: a folder of the test's own, empty until a test puts something there.
    const auto runtime = root.getChildFile ("run");
    set ("XDG_RUNTIME_DIR", runtime.getFullPathName());
    // Named outright too, so no configuration file points a client at the user's server.
    set ("PULSE_SERVER", "unix:" + runtime.getChildFile ("no-pulse").getFullPathName());
    set ("PIPEWIRE_REMOTE", runtime.getChildFile ("no-pipewire").getFullPathName());
    set ("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime.getChildFile ("no-bus").getFullPathName());

    // The user's own settings (fonts, sound configuration, speech data in the home folder) stay out.
    const auto home = root.getChildFile ("home");
    set ("HOME", home.getFullPathName());
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME" })
        ::unsetenv (name);

    return makePrivateFolder (runtime) && makePrivateFolder (home);
}

const std::string& displayNobodyRuns()
{
    return noDisplay;
}

} // namespace tezmo::test
