/*
 * Tests the speech page. Its sliders and voice list write the engine's settings as they change,
 * and the speak button or Return queues the text and selects it in the box. The stop button clears
 * the board's speech voices, and the layout stacks the two sections above the text row at fixed
 * offsets. The fixture's synthesiser hook records each escaped text under a mutex and returns
 * false, so no audio is made. onTextDone signals a WaitableEvent the tests can poll.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <mutex>

#include "PainterTestUtil.h"
#include "PumpUntil.h"
#include "Speech/TtsPage.h"

using tezmo::ui::TtsPage;

namespace
{
    class TtsPageTest : public painter_test::StyleGuard
    {
    protected:
        void SetUp() override
        {
            StyleGuard::SetUp();
            // The hook runs on the engine's worker, so spoken is only touched under spokenMutex.
            tts.setSynthesiserForTesting ([this] (const tezmo::platform::SpeechRequest& r, const juce::File&)
            {
                const std::lock_guard<std::mutex> lock (spokenMutex);
                spoken.add (r.escapedText);
                return false;
            });
            tts.onTextDone = [this] { textDone.signal(); };
            // Two voice names are passed, so the list holds the default entry followed by both of
            // them.
            page = std::make_unique<TtsPage> (tts, board, juce::StringArray { "Alpha voice", "Beta voice" });
        }

        void TearDown() override
        {
            // The page goes first, while the engine and board it was given still exist.
            page.reset();
            StyleGuard::TearDown();
        }

        juce::StringArray spokenTexts()
        {
            const std::lock_guard<std::mutex> lock (spokenMutex);
            return spoken;
        }

        tezmo::SoundboardEngine board;
        // Declared after board, so the engine, which is built from the board, is destroyed before
        // it.
        tezmo::TtsEngine tts { board };
        std::unique_ptr<TtsPage> page;
        std::mutex spokenMutex;
        juce::StringArray spoken;
        juce::WaitableEvent textDone;
    };
}

TEST_F (TtsPageTest, ControlsWriteTheSpeechEngine)
{
    // Rate and pitch are cut to whole numbers: 222.7 becomes 222 and 98.9 becomes 98.
    page->speedSlider->setValue (222.7, juce::sendNotificationSync);
    EXPECT_EQ (tts.rate.load(), 222);
    page->pitchSlider->setValue (98.9, juce::sendNotificationSync);
    EXPECT_EQ (tts.pitch.load(), 98);
    page->volumeSlider->setValue (1.234, juce::sendNotificationSync);
    EXPECT_EQ (tts.volume.load(), 1.234f);
    // The volume row's label shows two decimals, so 1.234 reads 1.23.
    EXPECT_EQ (page->ttsSections[1]->rows[2]->label.getText(), "Volume: 1.23");
    page->panSlider->setValue (-0.5, juce::sendNotificationSync);
    EXPECT_EQ (tts.pan.load(), -0.5f);

    auto& voices = *page->voiceCombo;
    ASSERT_EQ (voices.getNumItems(), 3);
    EXPECT_EQ (voices.getText(), "Default (system)");
    // Index 2 is the second named voice; index 0, the default entry, clears the name.
    voices.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (tts.getVoiceName(), "Beta voice");
    voices.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (tts.getVoiceName(), "");

    // With no voices installed the list holds only the default.
    TtsPage bare (tts, board, {});
    EXPECT_EQ (bare.voiceCombo->getNumItems(), 1);
    EXPECT_EQ (bare.voiceCombo->getItemText (0), "Default (system)");
}

TEST_F (TtsPageTest, SpeakQueuesTrimmedTextSelectsItAndSkipsBlankText)
{
    page->textBox.setText (" \t  ");
    page->speakButton.onClick();
    // A blank text is selected in full (four characters) but not queued.
    EXPECT_EQ (page->textBox.getHighlightedRegion(), juce::Range<int> (0, 4));

    // Return in the box speaks too (the box delivers it through the message loop).
    page->textBox.setText ("  hello there ");
    page->textBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Return is delivered through the message loop, so the test pumps it until the worker reports
    // the text done.
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return textDone.wait (0); }));
    // The whole untrimmed box, 14 characters, is selected, while the queue received the trimmed
    // text.
    EXPECT_EQ (page->textBox.getHighlightedRegion(), juce::Range<int> (0, 14));
    EXPECT_EQ (spokenTexts(), juce::StringArray { "hello there" }); // the blank text never reached the queue
}

TEST_F (TtsPageTest, StopTtsSilencesThePlayingClips)
{
    // One shared 4410-sample clip added twice, at two gains.
    auto clip = std::make_shared<juce::AudioBuffer<float>> (2, 4410);
    board.addSpeechVoice (clip, 1.0f);
    board.addSpeechVoice (clip, 0.5f);
    {
        const std::lock_guard<std::mutex> lock (board.mutex);
        ASSERT_EQ (board.speechVoices.size(), 2u);
    }

    // The clear is synchronous: the voices are gone as soon as the click returns.
    page->stopTtsButton.onClick();
    const std::lock_guard<std::mutex> lock (board.mutex);
    EXPECT_TRUE (board.speechVoices.empty());
}

TEST_F (TtsPageTest, LayoutStacksSectionsThenTheTextRow)
{
    page->layoutTtsPage (944);
    // Worked at width 944: sections 94 and 220 high, each followed by a 14 px gap, put the text
    // row at y = 342. The row is inset 16 px, leaving 912. The two buttons split that width with
    // an 8 px gap, so each is 452 wide and the second starts at 476.
    const int y = page->ttsSections[0]->getNaturalHeight() + 14 + page->ttsSections[1]->getNaturalHeight() + 14;
    EXPECT_EQ (y, 94 + 14 + 220 + 14);
    EXPECT_EQ (page->ttsSections[1]->getBounds(), juce::Rectangle<int> (0, 108, 944, 220));
    EXPECT_EQ (page->titleLabel.getBounds(), juce::Rectangle<int> (16, y + 4, 912, 16));
    EXPECT_EQ (page->textBox.getBounds(), juce::Rectangle<int> (16, y + 24, 912, 30));
    EXPECT_EQ (page->speakButton.getBounds(), juce::Rectangle<int> (16, y + 60, 452, 28));
    EXPECT_EQ (page->stopTtsButton.getBounds(), juce::Rectangle<int> (476, y + 60, 452, 28));
    EXPECT_EQ (page->getHeight(), y + 100);
    EXPECT_TRUE ((bool) page->speakButton.getProperties()["primary"]);
    EXPECT_EQ (page->textBox.getTextToShowWhenEmpty(), "Type something to speak...");
}
