#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "MainComponentTestAccess.h"
#include "Platform/SystemOpener.h"

using tezmo::test::pumpUntil;

namespace
{
    // Openers started by this process that have ended and were never reaped. Only the stand-in
    // opener's: the framework runs programs of its own (it asks gsettings for the desktop's scale
    // and theme) and leaves one unreaped when it answers late, as on a busy machine.
    int zombieOpeners()
    {
        int zombies = 0;
        const auto self = juce::String (::getpid());
        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
            const auto stat = entry.getChildFile ("stat").loadFileAsString();
            const auto name = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
            if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self && name == "xdg-open")
                ++zombies;
        }
        return zombies;
    }

    // The folders and pages the user opens, on the real main component, with the search path
    // holding only a folder of ours: empty (no opener installed) or a stand-in opener that exits
    // with a given status.
    class DesktopOpenerTest : public tezmo::test::MainComponentFixture
    {
    protected:
        void SetUp() override
        {
            MainComponentFixture::SetUp();
            main->addToDesktop (0);
            bin.createDirectory();
            oldPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
            ::setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
        }

        void TearDown() override
        {
            ::setenv ("PATH", oldPath.toRawUTF8(), 1);
            MainComponentFixture::TearDown();
        }

        void installOpener (int exitStatus)
        {
            const auto script = bin.getChildFile ("xdg-open");
            ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nexit " + juce::String (exitStatus) + "\n", false, false, "\n"));
            ASSERT_TRUE (script.setExecutePermission (true));
        }

        juce::StringArray toastTexts()
        {
            juce::StringArray texts;
            for (auto& t : access->toasts())
                texts.add (t->getText());
            return texts;
        }

        juce::File bin = juce::File::getCurrentWorkingDirectory().getChildFile ("bin");
        juce::String oldPath;
    };
}

TEST_F (DesktopOpenerTest, AFailedOpenIsToldNamingTheTargetAndNoChildIsLeft)
{
    const auto modsFolder = juce::File::getCurrentWorkingDirectory().getChildFile ("mods");
    ASSERT_TRUE (modsFolder.createDirectory());
    const auto recordings = juce::File::getCurrentWorkingDirectory().getChildFile ("saved_recordings");

    struct Case
    {
        const char* what;
        int openerStatus;          // -1: no opener installed
        std::function<void()> open;
        juce::String target;
    };
    const Case cases[] = {
        { "mods folder, no opener", -1, [&] { access->modsContent().openModsFolderButton.triggerClick(); }, modsFolder.getFullPathName() },
        { "recordings, no opener", -1, [&] { access->settings().openRecordingsFolderButton.triggerClick(); }, recordings.getFullPathName() },
        { "video page, no opener", -1, [&] { access->hotkeys().openVideoPage(); }, "https://www.youtube.com/" },
        { "mods folder, opener fails", 4, [&] { access->modsContent().openModsFolderButton.triggerClick(); }, modsFolder.getFullPathName() },
        { "recordings, opener fails", 3, [&] { access->settings().openRecordingsFolderButton.triggerClick(); }, recordings.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bin.deleteRecursively();
        bin.createDirectory();
        if (c.openerStatus >= 0)
            installOpener (c.openerStatus);
        access->toasts().clear();

        c.open();
        ASSERT_TRUE (pumpUntil ([&] { return access->toasts().size() == 1; }));
        const auto text = toastTexts()[0];
        EXPECT_TRUE (text.startsWith ("Could not open " + c.target)) << text;
        EXPECT_EQ (text.contains ("xdg-utils"), c.openerStatus < 0) << text;

        EXPECT_TRUE (pumpUntil ([] { return tezmo::platform::getNumRunningOpeners() == 0; }));
        EXPECT_EQ (zombieOpeners(), 0);
    }
}

TEST_F (DesktopOpenerTest, QuickRepeatsAreAllReapedAndASuccessIsQuiet)
{
    installOpener (0);
    for (int i = 0; i < 5; ++i)
        access->hotkeys().openVideoPage();
    EXPECT_TRUE (pumpUntil ([] { return tezmo::platform::getNumRunningOpeners() == 0; }));
    EXPECT_EQ (zombieOpeners(), 0);
    EXPECT_TRUE (access->toasts().empty());

    installOpener (1);
    for (int i = 0; i < 5; ++i)
        access->hotkeys().openVideoPage();
    EXPECT_TRUE (pumpUntil ([&] { return access->toasts().size() == 5; }));
    EXPECT_TRUE (pumpUntil ([] { return tezmo::platform::getNumRunningOpeners() == 0; }));
    EXPECT_EQ (zombieOpeners(), 0);
}
