/*
 * GUI tests that run the Synth and TTS pages inside the real main component, through
 * MainComponentFixture. Its access object reaches the pages, tab viewports, sidebar, user folders,
 * languages and the synth engine. The tests check the layout sizes, the first song played after
 * start, reloading songs into both song combo boxes, relabelling buttons from a user language
 * file, and that every piano key fits the visible part of the Synth frame.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "MainComponentTestAccess.h"

// The Synth and TTS pages inside the real main window.
namespace
{
    class SynthSpeechPagesInMainTest : public tezmo::test::MainComponentFixture
    {
    };
}

TEST_F (SynthSpeechPagesInMainTest, SynthAndSpeechPagesFillTheirFramesAndStartOnBluesScale)
{
    auto& synth = access->synthPage();
    auto& speech = access->ttsPage();
    // Each page sits in a holder inside its tab's viewport; index 5 is the Synth tab and 7 the TTS
    // tab, matching selectTab below.
    EXPECT_EQ (synth.getParentComponent()->getParentComponent(), access->viewports()[5]);
    EXPECT_EQ (speech.getParentComponent()->getParentComponent(), access->viewports()[7]);
    // Their frames are 944 wide; the pages take what the vertical scroll bar leaves.
    EXPECT_EQ (synth.getWidth(), 934);
    EXPECT_EQ (speech.getWidth(), 934);
    // The eighth white key ends inside the page.
    EXPECT_EQ (synth.pianoKeys[12]->getBounds().getRight(), 16 + 7 * 112 + 110);

    // "Play Song" right after start plays the first song.
    synth.playSongButton.onClick();
    // The sequence is copied out through edit rather than read directly from the engine.
    const auto steps = access->synthEngine().edit ([] (tezmo::SynthEngine& e) { return e.sequence; });
    juce::StringArray notes;
    for (const auto& step : steps)
    {
        notes.add (step.note);
        EXPECT_FLOAT_EQ (step.dur, 0.2f);
        EXPECT_FLOAT_EQ (step.vel, 0.8f);
    }
    EXPECT_EQ (notes.joinIntoString (" "), "C4 Eb4 F4 Gb4 G4 Bb4");
}

TEST_F (SynthSpeechPagesInMainTest, ReloadSongsRefillsBothSongListsKeepingTheChosenSong)
{
    auto& page = access->synthPage();
    auto& quick = access->sidebar().quickSongCombo;
    const auto playing = [this] { return access->synthEngine().edit ([] (tezmo::SynthEngine& e) { return e.sequencePlaying; }); };
    const auto songFile = access->folders().songs.getChildFile ("Zither.json");
    ASSERT_TRUE (songFile.replaceWithText (R"({"steps":[{"note":"E5"}]})"));

    // Other tests of this process may have left songs behind: count from what is there.
    const int before = page.songCombo->getNumItems();
    EXPECT_EQ (quick.getNumItems(), before);
    // The sidebar combo starts with nothing selected.
    EXPECT_EQ (quick.getSelectedItemIndex(), -1);
    page.songCombo->setText ("Octave Bounce", juce::dontSendNotification);
    quick.setText ("Major Scale", juce::dontSendNotification);
    // The reload keeps both chosen songs when they still exist and does not start playback.
    page.reloadSongsButton.onClick();
    EXPECT_EQ (page.songCombo->getNumItems(), before + 1);
    EXPECT_EQ (quick.getNumItems(), before + 1);
    EXPECT_EQ (page.songCombo->getText(), "Octave Bounce");
    EXPECT_EQ (quick.getText(), "Major Scale");
    EXPECT_FALSE (playing());

    page.songCombo->setText ("Zither", juce::dontSendNotification);
    quick.setText ("Zither", juce::dontSendNotification);
    // The chosen song's file is removed, so after the reload both combos must fall back to the
    // first item.
    ASSERT_TRUE (songFile.deleteFile());
    page.reloadSongsButton.onClick();
    EXPECT_EQ (page.songCombo->getSelectedItemIndex(), 0);
    EXPECT_EQ (quick.getSelectedItemIndex(), 0);
    EXPECT_EQ (quick.getText(), page.songCombo->getItemText (0));
    EXPECT_EQ (quick.getNumItems(), before);
    EXPECT_FALSE (playing());
}

TEST_F (SynthSpeechPagesInMainTest, LanguageFileRelabelsTheSynthAndSpeechButtons)
{
    const auto file = access->folders().languages.getChildFile ("pages.lang.json");
    ASSERT_TRUE (file.replaceWithText (R"({ "name": "Pagish", "strings": { "speak": "Sprich", "stopTts": "Still",
        "synthPlay": "Spielen", "synthStop": "Halt", "reloadSongs": "Neu laden" } })"));
    access->languages().reloadUserLanguages (access->folders().languages);
    ASSERT_TRUE (access->languages().setLanguage ("Pagish"));
    main->applyTranslations();
    // The file is deleted once its strings are applied, so it cannot leak into other tests sharing
    // these folders.
    file.deleteFile();

    EXPECT_EQ (access->ttsPage().speakButton.getButtonText(), "Sprich");
    EXPECT_EQ (access->ttsPage().stopTtsButton.getButtonText(), "Still");
    EXPECT_EQ (access->synthPage().playSongButton.getButtonText(), "Spielen");
    EXPECT_EQ (access->synthPage().stopSynthButton.getButtonText(), "Halt");
    EXPECT_EQ (access->synthPage().reloadSongsButton.getButtonText(), "Neu laden");
    // The file gives no string for this button, so it keeps its English label.
    EXPECT_EQ (access->synthPage().resetPatchButton.getButtonText(), "Reset Patch");
}

TEST_F (SynthSpeechPagesInMainTest, SynthKeysAndSpeechPageAreInViewAtFullSize)
{
    // Scrolled down to the keys, every key lies inside the visible part of the Synth frame.
    main->selectTab (5);
    auto& frame = *access->viewports()[5];
    auto& page = access->synthPage();
    const int keysTop = page.pianoKeys[0]->getY();
    // The view starts 300 pixels above the top of the keys.
    frame.setViewPosition (0, keysTop - 300);
    const auto visible = frame.getViewArea();
    for (auto& key : page.pianoKeys)
        EXPECT_TRUE (visible.contains (key->getBounds())) << key->getBounds().toString();

    // Pictures for a person to look at, when asked for.
    if (const char* dir = std::getenv ("TEZMO_SCREENSHOT_DIR"))
    {
        const auto save = [&] (const char* name)
        {
            juce::FileOutputStream out (juce::File (dir).getChildFile (name));
            // FileOutputStream opens an existing file for appending, so the position is reset and
            // the rest truncated to overwrite an older picture.
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (main->createComponentSnapshot (main->getLocalBounds()), out);
        };
        save ("synth-page.png");
        main->selectTab (7);
        save ("tts-page.png");
    }
}
