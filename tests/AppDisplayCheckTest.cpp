#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "E2EFixture.h"
#include "TestPaths.h"

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tezmo::test::e2e;

namespace
{
    /** True when an X server listens on the display's socket in the abstract namespace, where the
        tests' servers listen (see XvfbDisplay.h) and other servers too. */
    bool answersOnAbstractSocket (const juce::String& number)
    {
        const auto name = ("/tmp/.X11-unix/X" + number).toStdString();
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy (address.sun_path + 1, name.data(), name.size());
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool answers = fd >= 0
            && ::connect (fd, reinterpret_cast<const sockaddr*> (&address),
                          (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + name.size())) == 0;
        if (fd >= 0)
            ::close (fd);
        return answers;
    }

    /** A display number no X server answers on: neither its sockets nor its lock file exists. */
    std::string displayNobodyRuns()
    {
        juce::Random random;
        for (;;)
        {
            const auto number = juce::String (200 + random.nextInt (30000));
            if (! juce::File ("/tmp/.X11-unix/X" + number).exists() && ! juce::File ("/tmp/.X" + number + "-lock").exists()
                && ! answersOnAbstractSocket (number))
                return (":" + number).toStdString();
        }
    }
}

TEST (AppDisplayCheck, WithoutADisplayTheProgramSaysSoAndExitsWithStatusOne)
{
    const struct Case
    {
        const char* what;
        std::optional<std::string> display;
    } cases[] = {
        { "no DISPLAY", std::nullopt },
        { "an empty DISPLAY", std::string() },
        { "a display nobody runs", displayNobodyRuns() },
    };

    const auto root = juce::File::getCurrentWorkingDirectory();
    for (const auto& c : cases)
    {
        const auto log = root.getChildFile ("tezmo.log");
        log.deleteFile();
        ChildProcess::Options options;
        options.args = { TEZMO_APP_PATH };
        options.workingFolder = root;
        options.logFile = log;
        options.environment["DISPLAY"] = c.display;
        options.environment["WAYLAND_DISPLAY"] = std::nullopt;

        ChildProcess app;
        ASSERT_TRUE (app.start (options)) << c.what;
        // Today's failure modes are a crash or a process that never ends: a generous bound, not a
        // measure of speed.
        const auto exitCode = app.waitForExit (20000);
        ASSERT_TRUE (exitCode.has_value()) << c.what << ": still running";
        EXPECT_EQ (*exitCode, 1) << c.what << "\n" << log.loadFileAsString();
        EXPECT_TRUE (log.loadFileAsString().contains ("no display could be opened")) << c.what << "\n" << log.loadFileAsString();
        EXPECT_FALSE (root.getChildFile ("tezmo_ui_prefs.json").exists()) << c.what << ": nothing is written";
    }
}
