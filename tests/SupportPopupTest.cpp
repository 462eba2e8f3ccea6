// The first-run support popup on the real main component.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/JsonFiles.h"
#include "FreshWorkingDirectory.h"
#include "MainComponentTestAccess.h"

namespace
{
    class SupportPopupTest : public tezmo::test::MainComponentFixture
    {
    protected:
        tezmo::test::FreshWorkingDirectory work; // no save files of an earlier test

        void SetUp() override
        {
            tezmo::ui::SupportPopupWindow::placeOnDesktop = true; // this display takes windows
            MainComponentFixture::SetUp();
        }

        void TearDown() override
        {
            MainComponentFixture::TearDown();
            tezmo::ui::SupportPopupWindow::placeOnDesktop = false;
        }

        void restart()
        {
            access.reset();
            main.reset();
            main = std::make_unique<MainComponent> (nullptr);
            access = std::make_unique<MainComponentTestAccess> (MainComponentTestAccess { *main });
        }

        tezmo::ui::SupportPopupContent& content() { return access->supportPopup()->getContent(); }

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
    ASSERT_NE (access->supportPopup(), nullptr);
    auto& popup = *access->supportPopup();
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
    EXPECT_FALSE (access->supportPopupFile().existsAsFile());

    // Quitting with the popup open records nothing: it opens again at the next start.
    restart();
    EXPECT_TRUE (savedShown().isVoid());
    ASSERT_NE (access->supportPopup(), nullptr);

    // Confirm ends it for good.
    content().noButton.onClick();
    content().confirmButton.onClick();
    EXPECT_FALSE (access->supportPopup()->isVisible());
    EXPECT_TRUE ((bool) savedShown()["shown"]);
    ASSERT_TRUE (tezmo::test::pumpUntil ([this] { return access->supportPopup() == nullptr; }));
    restart();
    EXPECT_EQ (access->supportPopup(), nullptr);
}

TEST_F (SupportPopupTest, SureCopiesTheLinkAndRecordsOnceEvenWhenClosedEarly)
{
    for (const bool closeEarly : { false, true })
    {
        SCOPED_TRACE (closeEarly ? "closed within the 1,100 ms" : "left open");
        access.reset();
        main.reset();
        juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_ui_prefs.json").deleteFile();
        restart();
        ASSERT_NE (access->supportPopup(), nullptr);
        juce::SystemClipboard::copyTextToClipboard ("something else");

        auto& c = content();
        c.sureButton.onClick();
        EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "https://discord.gg/tezmo");
        EXPECT_TRUE (c.copiedNotice.isVisible());
        EXPECT_EQ (c.copiedNotice.getText(), "Discord invite link copied to clipboard!");
        EXPECT_FALSE (c.questionText.isVisible() || c.sureButton.isVisible() || c.noButton.isVisible());
        EXPECT_FALSE (access->supportPopupFile().existsAsFile()) << "nothing recorded before the notice ends";

        const juce::Component::SafePointer<juce::Component> window (access->supportPopup().get());
        const juce::Component::SafePointer<juce::Component> watched (&c);
        if (closeEarly)
        {
            access->supportPopup()->closeButtonPressed();
            EXPECT_TRUE ((bool) savedShown()["shown"]);
            EXPECT_NE (window, nullptr) << "deleted on a later turn, not inside its own callback";
        }

        ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return watched == nullptr; }));
        EXPECT_EQ (access->supportPopup(), nullptr);
        EXPECT_TRUE ((bool) savedShown()["shown"]);

        // A second record would write the staged file again: it is left as changed here.
        ASSERT_TRUE (tezmo::replaceFileWithText (access->supportPopupFile(), "{\"shown\": false}"));
        const auto settle = juce::Time::getMillisecondCounter() + 1300;
        tezmo::test::pumpUntil ([&] { return juce::Time::getMillisecondCounter() > settle; });
        EXPECT_EQ (access->supportPopupFile().loadFileAsString(), "{\"shown\": false}");
    }
}

TEST_F (SupportPopupTest, AClosedPopupOutlivingTheComponentRecordsNothing)
{
    ASSERT_NE (access->supportPopup(), nullptr);
    std::unique_ptr<tezmo::ui::SupportPopupWindow> popup = std::move (access->supportPopup());
    const auto staged = access->supportPopupFile();
    access.reset();
    main.reset();

    popup->closeButtonPressed(); // its callback finds the component gone
    EXPECT_FALSE (popup->isVisible());
    EXPECT_FALSE (staged.existsAsFile());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST_F (SupportPopupTest, SavedShownKeepsItClosedAndBadValuesCountAsNotShown)
{
    const std::pair<const char*, bool> cases[] {
        { "{\"shown\": true}", false }, { "{\"shown\": false}", true }, { "{}", true },
        { "[true]", true }, { "not json", true },
    };
    for (const auto& [text, opens] : cases)
    {
        access.reset();
        main.reset();
        {
            tezmo::SaveStore store;
            tezmo::replaceFileWithText (store.exportKey ("supportPopup"), text);
            store.commitKey ("supportPopup");
        }
        restart();
        EXPECT_EQ (access->supportPopup() != nullptr, opens) << text;
    }
}
