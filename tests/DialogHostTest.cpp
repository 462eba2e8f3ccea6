/*
 * These tests check a dialog host that runs message boxes, OK/Cancel questions, text prompts and
 * file choosers. It works either headless, with dialogs queued and answered through answer() and
 * answerFiles(), or with real modal windows that keys close. Headless dialogs are answered newest
 * first, and a callback may open the next dialog. A new file chooser replaces the open one.
 * Destroying the host closes its windows and fires no callbacks. Each test gets a fresh host on a
 * 400x300 component.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "PumpUntil.h"
#include "UI/DialogHost.h"
#include "OwnDisplay.h"

using tezmo::test::pumpUntil;
using tezmo::ui::DialogHost;

namespace
{
    // A host on a plain component, on a display of its own for the tests that show windows.
    class DialogHostTest : public ::testing::Test
    {
    protected:
        // Runs once for the whole suite, before any SetUp, so the tests that show windows have a
        // display to show them on.
        static void SetUpTestSuite() { tezmo::test::OwnDisplay::ensure(); }

        void SetUp() override
        {
            owner.setSize (400, 300);
            host = std::make_unique<DialogHost> (owner);
        }

        // Presses a key in the newest dialog's window, as the window system would deliver it.
        void press (int keyCode)
        {
            // A fatal assertion in this void helper ends only the helper, not the calling test, so
            // a missing window shows up as a failure here and not as a crash.
            auto* window = host->getPendingWindow();
            ASSERT_NE (window, nullptr);
            // The key goes through the window's peer, which exists only once the window is on
            // screen; without this wait getPeer() could still be null.
            ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && window->isShowing(); }));
            window->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        }

        // Declared before host, so the host is destroyed first and never outlives the component it
        // was built on.
        juce::Component owner;
        std::unique_ptr<DialogHost> host;
    };
}

TEST_F (DialogHostTest, HeadlessDialogsWaitForTheirAnswerInOrder)
{
    // Headless: dialogs only queue, which is why getPendingWindow() below stays null.
    host->showWindows = false;
    std::vector<juce::String> log;

    host->showMessage (juce::MessageBoxIconType::InfoIcon, "Saved", "All good.", "OK", [&] { log.push_back ("closed"); });
    host->askOkCancel (juce::MessageBoxIconType::WarningIcon, "Sure?", "Really?", "Yes", "No",
                       [&] (int result) { log.push_back ("question " + juce::String (result)); });
    // getPending() describes the newest dialog, the question, not the earlier "Saved" message.
    EXPECT_EQ (host->getNumPending(), 2);
    EXPECT_EQ (host->getPendingWindow(), nullptr);
    EXPECT_EQ (host->getPending()->title, "Sure?");
    EXPECT_EQ (host->getPending()->buttons, juce::StringArray ({ "Yes", "No" }));
    EXPECT_TRUE (log.empty());

    // The newest first; a callback may open the next dialog.
    host->answer (1);
    // The question was answered with 1, giving "question 1"; this prompt's callback then opens
    // "Next", which stacks above the still-open "Saved".
    host->promptText ("Name", "Type it:", "start", "OK", "Cancel", [&] (int result, const juce::String& text)
    {
        log.push_back ("prompt " + juce::String (result) + " " + text);
        host->showMessage (juce::MessageBoxIconType::NoIcon, "Next", {}, "OK");
    });
    EXPECT_EQ (host->getPending()->text, "start");
    // Result 1 and the typed text reach the callback as "prompt 1 typed".
    host->answer (1, "typed");
    EXPECT_EQ (host->getPending()->title, "Next");
    // The first 0 closes "Next", which has no callback; the second closes "Saved" and logs
    // "closed"; the third finds nothing pending and returns false.
    host->answer (0);
    host->answer (0);
    EXPECT_FALSE (host->answer (0));

    EXPECT_EQ (log, (std::vector<juce::String> { "question 1", "prompt 1 typed", "closed" }));
}

TEST_F (DialogHostTest, ANewFileChooserReplacesTheOpenOne)
{
    host->showWindows = false;
    std::optional<juce::Array<juce::File>> first, second;
    const juce::File folder ("/tmp");

    host->chooseFile ("Pick one", folder, "*.wav;*.mp3", juce::FileBrowserComponent::openMode,
                      [&] (const juce::Array<juce::File>& files) { first = files; });
    host->chooseFile ("Pick again", folder, "*.png", juce::FileBrowserComponent::openMode,
                      [&] (const juce::Array<juce::File>& files) { second = files; });
    // The second chooser took the first one's place rather than queuing behind it.
    ASSERT_EQ (host->getNumPending(), 1);
    EXPECT_EQ (host->getPending()->kind, DialogHost::Kind::fileChooser);
    EXPECT_EQ (host->getPending()->title, "Pick again");
    EXPECT_EQ (host->getPending()->filePatterns, "*.png");
    EXPECT_EQ (host->getPending()->initialFile, folder);

    // Questions and choosers are answered separately.
    EXPECT_FALSE (host->answer (1));
    // Only the replacing chooser's callback runs; the first one's is dropped and never called.
    EXPECT_TRUE (host->answerFiles ({ folder.getChildFile ("a.png") }));
    EXPECT_FALSE (first.has_value());
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (second->getFirst(), folder.getChildFile ("a.png"));
    // The chooser was consumed by the answer above, so nothing is left to answer.
    EXPECT_FALSE (host->answerFiles ({}));
}

TEST_F (DialogHostTest, ShownQuestionTakesReturnAsOkAndEscapeAsCancel)
{
    // Return maps to result 1 (OK) and Escape to 0 (Cancel).
    for (const auto& [key, expected] : { std::pair { (int) juce::KeyPress::returnKey, 1 },
                                         std::pair { (int) juce::KeyPress::escapeKey, 0 } })
    {
        std::optional<int> result;
        host->askOkCancel (juce::MessageBoxIconType::WarningIcon, "Delete", "Sure?", "Delete", "Cancel",
                           [&] (int r) { result = r; });
        ASSERT_NE (host->getPendingWindow(), nullptr);
        EXPECT_TRUE (host->getPendingWindow()->isCurrentlyModal());
        press (key);
        // The result may arrive only after messages are dispatched, so the loop is pumped until
        // the callback has run.
        ASSERT_TRUE (pumpUntil ([&] { return result.has_value(); }));
        EXPECT_EQ (*result, expected);
        EXPECT_EQ (host->getNumPending(), 0);
    }

    // A message box closes on Return.
    bool closed = false;
    host->showMessage (juce::MessageBoxIconType::InfoIcon, "Done", "Saved.", "OK", [&] { closed = true; });
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (pumpUntil ([&] { return closed; }));
}

TEST_F (DialogHostTest, ClosingTheHostClosesItsWindowsWithoutCallingBack)
{
    bool called = false;
    host->promptText ("Name", "Type it:", {}, "OK", "Cancel", [&] (int, const juce::String&) { called = true; });
    host->askOkCancel (juce::MessageBoxIconType::WarningIcon, "Q", "?", "OK", "Cancel", [&] (int) { called = true; });
    // A SafePointer turns null when its component is deleted, which lets the test see the window
    // go away with the host.
    juce::Component::SafePointer<juce::Component> window (host->getPendingWindow());
    ASSERT_NE (window.getComponent(), nullptr);

    host.reset();
    EXPECT_EQ (window.getComponent(), nullptr);
    // Delivers posted messages, so a callback queued during the close would have run before
    // `called` is checked.
    ASSERT_TRUE (tezmo::test::deliverPosted());
    EXPECT_FALSE (called);
    // No dialog may stay modal after its host is gone.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
