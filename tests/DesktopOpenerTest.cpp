#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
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
            bin.deleteRecursively();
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

// "Open Mods Folder" and "Open Recordings Folder" say on their page, in the danger colour, that
// the folder could not be opened and where it is: with no opener on the search path (at once)
// and with one that ends with an error (once it has ended). A working opener says nothing, and
// takes away what an earlier click said.
TEST_F (DesktopOpenerTest, AFolderThatCannotBeOpenedIsToldOnItsPageWithItsPath)
{
    const auto modsFolder = juce::File::getCurrentWorkingDirectory().getChildFile ("mods");
    const auto recordings = juce::File::getCurrentWorkingDirectory().getChildFile ("saved_recordings");
    auto& mods = access->modsContent();
    auto& settings = access->settings();
    const auto settingsAtRest = settings.recordHotkeyLabel.getText();

    struct Page
    {
        const char* what;
        juce::Button& button;
        juce::File folder;
        std::function<juce::String()> shown;   // the failure on the page, empty when none
    };
    const Page pages[] = {
        { "Mods", mods.openModsFolderButton, modsFolder, [&]
          {
              return mods.folderStatusLabel.isVisible() && tezmo::ui::hasTextRole (mods.folderStatusLabel, tezmo::ui::TextRole::danger)
                         ? mods.folderStatusLabel.getText() : juce::String();
          } },
        { "Settings", settings.openRecordingsFolderButton, recordings, [&]
          {
              auto& line = settings.recordingsFolderStatusLabel;
              return line.isVisible() && tezmo::ui::hasTextRole (line, tezmo::ui::TextRole::danger)
                         ? line.getText() : juce::String();
          } },
    };

    struct Opener
    {
        int status;   // -1: none on the search path
        const char* says;
    };
    const Opener openers[] = { { -1, "no desktop opener (xdg-open, package xdg-utils) is installed" },
                               { 3, "the desktop has no program to open it" },
                               { 4, "the desktop has no program to open it" } };

    for (const auto& page : pages)
    {
        for (const auto& opener : openers)
        {
            SCOPED_TRACE (juce::String (page.what) + ", opener status " + juce::String (opener.status));
            bin.deleteRecursively();
            bin.createDirectory();
            if (opener.status >= 0)
                installOpener (opener.status);

            page.button.onClick();   // at once: what an earlier click told goes now
            ASSERT_TRUE (pumpUntil ([&] { return page.shown().isNotEmpty(); }));
            EXPECT_EQ (page.shown(), "Could not open " + page.folder.getFullPathName() + ": " + opener.says + ".");
            EXPECT_TRUE (page.folder.isDirectory());
            EXPECT_TRUE (access->toasts().empty());

            EXPECT_TRUE (pumpUntil ([] { return tezmo::platform::getNumRunningOpeners() == 0; }));
            EXPECT_EQ (zombieOpeners(), 0);
        }

        // An opener that works: the earlier failure goes and nothing new comes.
        installOpener (0);
        page.button.onClick();
        EXPECT_EQ (page.shown(), "") << page.what;
        // A failure is told in the same turn that finds the opener ended.
        EXPECT_TRUE (pumpUntil ([] { return tezmo::platform::getNumRunningOpeners() == 0; }));
        EXPECT_EQ (page.shown(), "") << page.what;
    }
    EXPECT_FALSE (mods.folderStatusLabel.isVisible());
    EXPECT_FALSE (settings.recordingsFolderStatusLabel.isVisible());
    EXPECT_EQ (settings.recordHotkeyLabel.getText(), settingsAtRest);
}

// The Settings page scrolled so that "Open Recordings Folder" stands at the bottom of the view, as
// when the user has just scrolled to it: its failure comes into view under it.
TEST_F (DesktopOpenerTest, TheRecordingsFolderFailureComesIntoViewUnderItsButton)
{
    for (auto* tab : access->tabs())
        if (tab->getButtonText() == "Settings")
            tab->onClick();
    auto& settings = access->settings();
    auto* viewport = settings.findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE (viewport, nullptr);
    ASSERT_TRUE (viewport->isVisible());
    auto& viewed = *viewport->getViewedComponent();
    const auto inView = [&] (juce::Component& c)
    {
        const auto area = viewed.getLocalArea (&settings, c.getBounds());
        return c.isVisible() && viewport->getViewArea().getY() <= area.getY() && area.getBottom() <= viewport->getViewArea().getBottom();
    };

    auto& button = settings.openRecordingsFolderButton;
    viewport->setViewPosition (0, viewed.getLocalArea (&settings, button.getBounds()).getBottom() - viewport->getViewHeight());
    ASSERT_TRUE (inView (button));

    button.onClick();   // no opener on the search path: told at once
    EXPECT_TRUE (settings.recordingsFolderStatusLabel.getText().startsWith ("Could not open "));
    EXPECT_TRUE (inView (settings.recordingsFolderStatusLabel)) << viewport->getViewArea().toString();
    EXPECT_TRUE (inView (button));
}

// The opener's failure arrives after the page is gone (the window closed meanwhile): it is
// dropped, and the opener is still reaped.
TEST_F (DesktopOpenerTest, AFailureArrivingAfterThePageIsGoneIsDropped)
{
    // Each stand-in waits until the test lets it end, with an error: on a gate of its own,
    // named after the folder it was given.
    const juce::StringArray folders { "mods", "saved_recordings" };
    for (const auto& folder : folders)
        ASSERT_EQ (::mkfifo (bin.getChildFile ("gate-" + folder).getFullPathName().toRawUTF8(), 0600), 0);
    const auto script = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nread line < \"" + bin.getFullPathName() + "/gate-${1##*/}\"\nexit 3\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    access->modsContent().openModsFolderButton.onClick();
    access->settings().openRecordingsFolderButton.onClick();
    ASSERT_EQ (tezmo::platform::getNumRunningOpeners(), 2);
    access.reset();
    main.reset();

    // A gate opens for writing once its stand-in waits on it.
    for (const auto& folder : folders)
    {
        const auto gate = bin.getChildFile ("gate-" + folder).getFullPathName();
        int fd = -1;
        ASSERT_TRUE (pumpUntil ([&] { return (fd = ::open (gate.toRawUTF8(), O_WRONLY | O_NONBLOCK)) >= 0; })) << gate;
        EXPECT_EQ (::write (fd, "go\n", 3), 3);
        ::close (fd);
    }
    EXPECT_TRUE (pumpUntil ([] { return tezmo::platform::getNumRunningOpeners() == 0; }));
    EXPECT_EQ (zombieOpeners(), 0);
}

// The video page's address, opened from a hotkey with no page of its own, is told in a toast.
TEST_F (DesktopOpenerTest, AWebPageThatCannotBeOpenedIsToldInAToast)
{
    access->hotkeys().openVideoPage();
    ASSERT_TRUE (pumpUntil ([&] { return access->toasts().size() == 1; }));
    const auto text = toastTexts()[0];
    EXPECT_TRUE (text.startsWith ("Could not open https://www.youtube.com/")) << text;
    EXPECT_TRUE (text.endsWith (": no desktop opener (xdg-open, package xdg-utils) is installed.")) << text;
}

TEST_F (DesktopOpenerTest, QuickRepeatsAreAllReapedAndASuccessIsQuiet)
{
    installOpener (0);
    for (int i = 0; i < 5; ++i)
        access->hotkeys().openVideoPage();
    EXPECT_TRUE (pumpUntil ([] { return tezmo::platform::getNumRunningOpeners() == 0; }));
    EXPECT_EQ (zombieOpeners(), 0);
    EXPECT_TRUE (access->toasts().empty());

    // Each failure is told; the same words again count on the one notice shown.
    installOpener (1);
    for (int i = 0; i < 5; ++i)
        access->hotkeys().openVideoPage();
    EXPECT_TRUE (pumpUntil ([&] { return toastTexts().size() == 1 && toastTexts()[0].endsWith (juce::String::fromUTF8 ("(5\xc3\x97)")); }))
        << toastTexts().joinIntoString ("\n");
    EXPECT_TRUE (pumpUntil ([] { return tezmo::platform::getNumRunningOpeners() == 0; }));
    EXPECT_EQ (zombieOpeners(), 0);
}
