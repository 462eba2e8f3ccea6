#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/SystemOpener.h"

// The opener runs "xdg-open" from the search path; each test puts a stand-in first on the path
// that records the arguments it was given, one per line.
namespace
{
    class SystemOpener : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            bin.createDirectory();
            const auto script = bin.getChildFile ("xdg-open");
            script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + log.getFullPathName()
                                    + ".part\"\nmv \"" + log.getFullPathName() + ".part\" \"" + log.getFullPathName() + "\"\n",
                                    false, false, "\n");
            script.setExecutePermission (true);
            oldPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
            ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
        }

        void TearDown() override
        {
            ::setenv ("PATH", oldPath.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        // The recorded arguments once the stand-in has finished: it renames its record into place
        // when done, so the file appears whole. Bounded for a loaded machine, returns at once.
        juce::StringArray arguments()
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 30000;
            while (! log.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (2);
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());
            lines.removeEmptyStrings();
            return lines;
        }

        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("opener", "");
        juce::File bin = folder.getChildFile ("bin");
        juce::File log = folder.getChildFile ("args.txt");
        juce::String oldPath;
    };
}

TEST_F (SystemOpener, FolderIsOneArgumentAndNeverShellText)
{
    const auto target = folder.getChildFile ("my recordings; touch pwned $(touch pwned2)");
    ASSERT_TRUE (target.createDirectory());

    ASSERT_TRUE (tezmo::platform::openInSystem (target));
    EXPECT_EQ (arguments(), juce::StringArray { target.getFullPathName() });
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned2").exists());

    EXPECT_FALSE (tezmo::platform::openInSystem (folder.getChildFile ("missing")));
}

TEST_F (SystemOpener, OnlyWebAddressesAreOpened)
{
    for (const auto* refused : { "file:///etc/passwd", "javascript:alert(1)", "--help", "", "ftp://example.com" })
        EXPECT_FALSE (tezmo::platform::openUrl (refused)) << refused;
    EXPECT_FALSE (log.exists());

    ASSERT_TRUE (tezmo::platform::openUrl ("https://example.com/a?b=1&c=2"));
    EXPECT_EQ (arguments(), juce::StringArray { "https://example.com/a?b=1&c=2" });
}
