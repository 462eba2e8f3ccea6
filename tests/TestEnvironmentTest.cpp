#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    std::vector<std::string> everythingIn (const char* folder)
    {
        std::vector<std::string> found;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator (folder, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment (error))
            found.push_back (it->path().string());
        std::sort (found.begin(), found.end());
        return found;
    }
}

// The framework asks gsettings for the desktop's theme and scale and gives up on the answer after
// 200 ms; a child that answers later must have nothing to write into the test's folders, which
// may be gone by then. Asked the same way here, and waited for.
TEST (TestEnvironment, TheFrameworksDesktopSettingsQueryWritesNothing)
{
    if (! juce::File ("/usr/bin/gsettings").existsAsFile())
        GTEST_SKIP() << "no gsettings on this machine";

    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    const char* home = std::getenv ("HOME");
    ASSERT_NE (runtime, nullptr);
    ASSERT_NE (home, nullptr);
    const auto runtimeBefore = everythingIn (runtime);
    const auto homeBefore = everythingIn (home);

    for (const char* key : { "gtk-theme", "scaling-factor" })
    {
        juce::ChildProcess gsettings;
        ASSERT_TRUE (gsettings.start (juce::String ("/usr/bin/gsettings get org.gnome.desktop.interface ") + key));
        ASSERT_TRUE (gsettings.waitForProcessToFinish (30000)) << key;
    }

    EXPECT_EQ (everythingIn (runtime), runtimeBefore);
    EXPECT_EQ (everythingIn (home), homeBefore);
}
