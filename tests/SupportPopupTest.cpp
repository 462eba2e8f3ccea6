// The first-run support popup and the record of its answer in this test's save files.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "FreshWorkingDirectory.h"
#include "OwnDisplay.h"
#include "PumpUntil.h"
#include "Platform/WindowState.h"
#include "UI/SupportPopupPrompt.h"

// The X headers last: their macros clash with names in the program's headers.
#include <X11/Xlib.h>

namespace
{
    /** The prompt over its own save store, shown as at the program's start; stop() and start()
        are a quit and the next start. */
    class SupportPopupTest : public ::testing::Test
    {
    protected:
        tezmo::test::FreshWorkingDirectory work; // no save files of an earlier test
        std::unique_ptr<tezmo::SaveStore> store;
        std::unique_ptr<tezmo::ui::SupportPopupPrompt> prompt;

        static void SetUpTestSuite() { tezmo::test::OwnDisplay::ensure(); }

        void SetUp() override
        {
            tezmo::ui::SupportPopupWindow::placeOnDesktop = true; // this display takes windows
            start();
        }

        void TearDown() override
        {
            stop();
            tezmo::ui::SupportPopupWindow::placeOnDesktop = false;
        }

        void start()
        {
            store = std::make_unique<tezmo::SaveStore>();
            prompt = std::make_unique<tezmo::ui::SupportPopupPrompt> (*store);
            prompt->showIfNeeded();
        }

        void stop()
        {
            prompt.reset();
            store.reset();
        }

        void restart()
        {
            stop();
            start();
        }

        tezmo::ui::SupportPopupContent& content() { return prompt->popup->getContent(); }

        juce::var savedShown()
        {
            const auto text = juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_ui_prefs.json").loadFileAsString();
            if (const auto saved = tezmo::SaveStore::parseSaveText (text))
                return saved->getProperty ("supportPopup");
            return {};
        }
    };
}

TEST_F (SupportPopupTest, NoThenBackShowsTheQuestionAgainAndQuittingRecordsNothing)
{
    ASSERT_NE (prompt->popup, nullptr);
    auto& popup = *prompt->popup;
    EXPECT_EQ (popup.getName(), "Got a sec?");
    EXPECT_TRUE (popup.isOnDesktop());
    EXPECT_TRUE (popup.isAlwaysOnTop());
    EXPECT_EQ (content().getWidth(), 440);
    EXPECT_EQ (content().getHeight(), 270);

    // Layout at the window's content size: all labels share one place, buttons below.
    auto& c = content();
    for (auto* label : { &c.questionText, &c.confirmationText, &c.copiedNotice })
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (20, 20, 400, 184));
    EXPECT_EQ (c.noButton.getBounds(), juce::Rectangle<int> (20, 214, 194, 36));
    EXPECT_EQ (c.backButton.getBounds(), c.noButton.getBounds());
    EXPECT_EQ (c.sureButton.getBounds(), juce::Rectangle<int> (226, 214, 194, 36));
    EXPECT_EQ (c.confirmButton.getBounds(), c.sureButton.getBounds());

    const auto questionShown = [&c]
    {
        return c.questionText.isVisible() && c.sureButton.isVisible() && c.noButton.isVisible()
               && ! c.confirmationText.isVisible() && ! c.confirmButton.isVisible() && ! c.backButton.isVisible()
               && ! c.copiedNotice.isVisible();
    };
    EXPECT_TRUE (questionShown());

    c.noButton.onClick();
    EXPECT_TRUE (c.confirmationText.isVisible() && c.confirmButton.isVisible() && c.backButton.isVisible());
    EXPECT_FALSE (c.questionText.isVisible() || c.sureButton.isVisible() || c.noButton.isVisible());
    c.backButton.onClick();
    EXPECT_TRUE (questionShown());
    EXPECT_TRUE (popup.isVisible());
    EXPECT_FALSE (prompt->shownFile.existsAsFile());

    // Quitting with the popup open records nothing: it opens again at the next start.
    restart();
    EXPECT_TRUE (savedShown().isVoid());
    ASSERT_NE (prompt->popup, nullptr);

    // Confirm ends it for good.
    content().noButton.onClick();
    content().confirmButton.onClick();
    EXPECT_FALSE (prompt->popup->isVisible());
    EXPECT_TRUE ((bool) savedShown()["shown"]);
    ASSERT_TRUE (tezmo::test::pumpUntil ([this] { return prompt->popup == nullptr; }));
    restart();
    EXPECT_EQ (prompt->popup, nullptr);
}

TEST_F (SupportPopupTest, SureCopiesTheLinkAndRecordsOnceEvenWhenClosedEarly)
{
    for (const bool closeEarly : { false, true })
    {
        SCOPED_TRACE (closeEarly ? "closed within the 1,100 ms" : "left open");
        stop();
        juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_ui_prefs.json").deleteFile();
        restart();
        ASSERT_NE (prompt->popup, nullptr);
        juce::SystemClipboard::copyTextToClipboard ("something else");

        auto& c = content();
        c.sureButton.onClick();
        // Due just after the notice's own delayed call, which is then over.
        auto noticeOver = std::make_shared<bool> (false);
        juce::Timer::callAfterDelay (1100, [noticeOver] { *noticeOver = true; });
        EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "https://discord.gg/tezmo");
        EXPECT_TRUE (c.copiedNotice.isVisible());
        EXPECT_EQ (c.copiedNotice.getText(), "Discord invite link copied to clipboard!");
        EXPECT_FALSE (c.questionText.isVisible() || c.sureButton.isVisible() || c.noButton.isVisible());
        EXPECT_FALSE (prompt->shownFile.existsAsFile()) << "nothing recorded before the notice ends";

        const juce::Component::SafePointer<juce::Component> window (prompt->popup.get());
        const juce::Component::SafePointer<juce::Component> watched (&c);
        if (closeEarly)
        {
            prompt->popup->closeButtonPressed();
            EXPECT_TRUE ((bool) savedShown()["shown"]);
            EXPECT_NE (window, nullptr) << "deleted on a later turn, not inside its own callback";
        }

        ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return watched == nullptr; }));
        EXPECT_EQ (prompt->popup, nullptr);
        EXPECT_TRUE ((bool) savedShown()["shown"]);

        // A second record would write the staged file again: it is left as changed here.
        ASSERT_TRUE (tezmo::replaceFileWithText (prompt->shownFile, "{\"shown\": false}"));
        ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return *noticeOver; }));
        EXPECT_EQ (prompt->shownFile.loadFileAsString(), "{\"shown\": false}");
    }
}

TEST_F (SupportPopupTest, AClosedPopupOutlivingTheComponentRecordsNothing)
{
    ASSERT_NE (prompt->popup, nullptr);
    std::unique_ptr<tezmo::ui::SupportPopupWindow> popup = std::move (prompt->popup);
    const auto staged = prompt->shownFile;
    stop();

    popup->closeButtonPressed(); // its callback finds the prompt gone
    EXPECT_FALSE (popup->isVisible());
    EXPECT_FALSE (staged.existsAsFile());
    EXPECT_TRUE (tezmo::test::deliverPosted());
}

TEST_F (SupportPopupTest, SavedShownKeepsItClosedAndBadValuesCountAsNotShown)
{
    const std::pair<const char*, bool> cases[] {
        { "{\"shown\": true}", false }, { "{\"shown\": false}", true }, { "{}", true },
        { "[true]", true }, { "not json", true },
    };
    for (const auto& [text, opens] : cases)
    {
        stop();
        {
            tezmo::SaveStore store;
            tezmo::replaceFileWithText (store.exportKey ("supportPopup"), text);
            store.commitKey ("supportPopup");
        }
        restart();
        EXPECT_EQ (prompt->popup != nullptr, opens) << text;
    }
}

// Built, the popup puts nothing on the screen; shown, one window, its own. The framework makes a
// window on the desktop again when its title bar, its resizability or its place above others
// changes, and shows it at once: a window asked for those after going on the desktop flashes a
// stray copy at the smallest size, which the window manager places and gives the focus.
TEST_F (SupportPopupTest, ComesUpAsOneWindowAndOnlyWhenShown)
{
    auto* display = XOpenDisplay (tezmo::test::OwnDisplay::display->getName().c_str());
    ASSERT_NE (display, nullptr);
    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    XSync (display, False);
    const auto mappedSoFar = [display]
    {
        tezmo::test::OwnDisplay::sync();
        XSync (display, False);
        std::vector<Window> mapped;
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == MapNotify)
                mapped.push_back (event.xmap.window);
        }
        return mapped;
    };

    tezmo::ui::SupportPopupWindow popup;
    EXPECT_EQ (mappedSoFar().size(), 0u);

    tezmo::platform::showInPlace (popup);
    ASSERT_NE (popup.getPeer(), nullptr);
    const auto shown = mappedSoFar();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0], (Window) (juce::pointer_sized_uint) popup.getPeer()->getNativeHandle());
    XCloseDisplay (display);
}
