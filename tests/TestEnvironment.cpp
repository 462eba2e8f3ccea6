#include "TestEnvironment.h"
#include "SystemTempFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tezmo::test
{

namespace
{
    std::string noDisplay, jackServer, alsaConfig;
    juce::String machineAlsaConfig;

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
    jackServer = "tezmo-test-none-" + std::to_string (::getpid());
    set ("JACK_DEFAULT_SERVER", jackServer);
    set ("JACK_NO_START_SERVER", "1");

    // ALSA reads a file of the process's own, which tests may rewrite: at first the files ALSA
    // would read without it (those ALSA_CONFIG_PATH names, else alsa.conf in its folder).
    const juce::String configured (std::getenv ("ALSA_CONFIG_PATH") != nullptr ? std::getenv ("ALSA_CONFIG_PATH") : "");
    const juce::String folder (std::getenv ("ALSA_CONFIG_DIR") != nullptr ? std::getenv ("ALSA_CONFIG_DIR") : "/usr/share/alsa");
    auto machineFiles = juce::StringArray::fromTokens (configured, ":", "");
    machineFiles.removeEmptyStrings();
    if (machineFiles.isEmpty())
        machineFiles.add (folder + "/alsa.conf");
    machineAlsaConfig.clear();
    for (const auto& file : machineFiles)
        machineAlsaConfig << "<" << file << ">\n";
    alsaConfig = root.getChildFile ("alsa.conf").getFullPathName().toStdString();
    set ("ALSA_CONFIG_PATH", alsaConfig);

    // Chat-client sockets, the sound servers' sockets and the private temp folder are looked up
    // here: a folder of the test's own, empty until a test puts something there.
    const auto runtime = root.getChildFile ("run");
    set ("XDG_RUNTIME_DIR", runtime.getFullPathName());
    // Named outright too, so no configuration file points a client at the user's server.
    set ("PULSE_SERVER", "unix:" + runtime.getChildFile ("no-pulse").getFullPathName());
    set ("PIPEWIRE_REMOTE", runtime.getChildFile ("no-pipewire").getFullPathName());
    set ("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime.getChildFile ("no-bus").getFullPathName());

    // The framework asks gsettings for the desktop's scale and theme and does not wait long for
    // the answer. With the dconf backend the child creates $XDG_RUNTIME_DIR/dconf/user, on a busy
    // machine after this process has removed its folders; the memory backend answers the
    // defaults and writes nothing, however late.
    set ("GSETTINGS_BACKEND", "memory");

    // The user's own settings (fonts, sound configuration, speech data in the home folder) stay out.
    const auto home = root.getChildFile ("home");
    set ("HOME", home.getFullPathName());
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME" })
        ::unsetenv (name);

    return makePrivateFolder (runtime) && makePrivateFolder (home)
        && processAlsaConfig().replaceWithText (machineAlsaConfig, false, false, "\n");
}

OwnProcessFolder::OwnProcessFolder (const char* prefix)
{
    const auto systemTemp = systemTempFolder();
    path = systemTemp + "/" + prefix + "-XXXXXX";
    if (::mkdtemp (path.data()) == nullptr)
    {
        std::fprintf (stderr, "%s: cannot create a folder in %s: %s\n", prefix, systemTemp.c_str(), std::strerror (errno));
        path.clear();
        return;
    }

    const auto root = getRoot();
    const auto tmp = root.getChildFile ("tmp");
    const auto work = root.getChildFile ("work");
    if (! useOwnEnvironment (root) || ! tmp.createDirectory().wasOk() || ! work.createDirectory().wasOk())
    {
        std::fprintf (stderr, "%s: cannot create the folders in %s\n", prefix, path.c_str());
        return;
    }
    set ("TMPDIR", tmp.getFullPathName());
    work.setAsCurrentWorkingDirectory();
    ready = true;
}

OwnProcessFolder::~OwnProcessFolder()
{
    // The chat-client tests leave their peers' sockets behind, which the framework's recursive
    // delete does not remove, so the standard library's does it.
    std::error_code ignored;
    if (! path.empty() && std::getenv ("TEZMO_KEEP_TEST_DIRS") == nullptr)
        std::filesystem::remove_all (path, ignored);
}

const std::string& displayNobodyRuns()
{
    return noDisplay;
}

const std::string& processJackServerName()
{
    return jackServer;
}

juce::File processAlsaConfig()
{
    return juce::File (alsaConfig);
}

const juce::String& machineAlsaConfigText()
{
    return machineAlsaConfig;
}

} // namespace tezmo::test
