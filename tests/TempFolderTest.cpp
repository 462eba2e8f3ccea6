/*
 * Tests for the private temporary folder and the process-id checks. Each fixture test first
 * records XDG_RUNTIME_DIR and TMPDIR, then points TMPDIR at a fresh folder under the JUCE temp
 * directory and unsets XDG_RUNTIME_DIR. That leaves getPrivateTempFolder to choose between a
 * runtime folder the test sets up and a per-user folder under that TMPDIR. TearDown restores both
 * variables and deletes the whole tree.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/TempFolder.h"

namespace
{
    // lstat reads the mode of a link itself rather than its target. If the call fails, the
    // zero-initialised struct makes this return 0.
    int modeOf (const juce::File& f)
    {
        struct stat info {};
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        return (int) (info.st_mode & 0777);
    }

    // Points XDG_RUNTIME_DIR and TMPDIR at folders of the test's own and puts both back.
    class PrivateTempFolder : public ::testing::Test
    {
    protected:
        // A variable that was unset is saved as nullopt, so TearDown unsets it again instead of
        // setting it to an empty string.
        void SetUp() override
        {
            for (const char* name : { "XDG_RUNTIME_DIR", "TMPDIR" })
                if (const char* v = std::getenv (name))
                    saved.emplace_back (name, v);
                else
                    saved.emplace_back (name, std::nullopt);

            // A fresh, uniquely named root keeps this run's folders apart from any left by earlier
            // runs.
            root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tempfolder", "", false);
            ASSERT_TRUE (root.createDirectory().wasOk());
            systemTemp = root.getChildFile ("tmp");
            ASSERT_TRUE (systemTemp.createDirectory().wasOk());
            ::setenv ("TMPDIR", systemTemp.getFullPathName().toRawUTF8(), 1);
            ::unsetenv ("XDG_RUNTIME_DIR");
        }

        void TearDown() override
        {
            for (const auto& [name, value] : saved)
                value ? (void) ::setenv (name, value->c_str(), 1) : (void) ::unsetenv (name);
            root.deleteRecursively();
        }

        // The fallback name getPrivateTempFolder is expected to use: with effective uid 1000 it is
        // systemTemp/tezmo-1000.
        juce::File userFolder() const { return systemTemp.getChildFile ("tezmo-" + juce::String ((int) ::geteuid())); }

        std::vector<std::pair<const char*, std::optional<std::string>>> saved;
        juce::File root, systemTemp;
    };
}

TEST_F (PrivateTempFolder, UsesThePrivateRuntimeFolder)
{
    const auto runtime = root.getChildFile ("runtime");
    ASSERT_TRUE (runtime.createDirectory().wasOk());
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (tezmo::platform::getPrivateTempFolder(), runtime);

    // A runtime folder others can enter, or a relative one, is not used.
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0755);
    // With mode 0755, other users can enter the runtime folder, so it is refused and the per-user
    // folder is used instead.
    EXPECT_EQ (tezmo::platform::getPrivateTempFolder(), userFolder());
    ::setenv ("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_EQ (tezmo::platform::getPrivateTempFolder(), userFolder());
}

TEST_F (PrivateTempFolder, MakesAMode0700FolderOfItsOwnInTheSystemTempFolder)
{
    const auto folder = tezmo::platform::getPrivateTempFolder();
    EXPECT_EQ (folder, userFolder());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (modeOf (folder), 0700);
    EXPECT_TRUE (tezmo::platform::isPrivateFolder (folder));

    // Opened up since: closed again.
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
    // A second call after the chmod to 0777 must bring the existing folder back to 0700.
    EXPECT_EQ (tezmo::platform::getPrivateTempFolder(), folder);
    EXPECT_EQ (modeOf (folder), 0700);
}

TEST_F (PrivateTempFolder, NeverFollowsALinkPlantedAtItsName)
{
    const auto elsewhere = root.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ::chmod (elsewhere.getFullPathName().toRawUTF8(), 0700);
    // The link is planted before the first call, so the function must pick a different, real
    // folder instead.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), userFolder().getFullPathName().toRawUTF8()), 0);

    const auto folder = tezmo::platform::getPrivateTempFolder();
    EXPECT_NE (folder, userFolder());
    EXPECT_NE (folder, elsewhere);
    EXPECT_FALSE (folder.isSymbolicLink());
    EXPECT_TRUE (tezmo::platform::isPrivateFolder (folder));
    EXPECT_EQ (tezmo::platform::getPrivateTempFolder(), folder); // the same folder for the whole process
}

TEST (ProcessIds, RunningAndEndedProcesses)
{
    EXPECT_TRUE (tezmo::platform::isProcessRunning (tezmo::platform::getCurrentProcessId()));
    // Process 1 always exists on a Unix system, while 0 is not a process id.
    EXPECT_TRUE (tezmo::platform::isProcessRunning (1));
    EXPECT_FALSE (tezmo::platform::isProcessRunning (999999999));
    EXPECT_FALSE (tezmo::platform::isProcessRunning (0));
}
