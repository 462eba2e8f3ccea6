/*
 * Drives the synth page through its real controls and checks what lands in SynthSettings and the
 * engine. It covers sliders, choice boxes and toggles built from SynthPage::table(), the piano
 * keys and their mouse handling, the song list fed by a SongManager, the hold-tone control, and
 * the Stop, Reset and layout behaviour. Each test builds its own engine and settings and a page
 * laid out at a width of 944. Controls are found by caption through row(), and mouse input is
 * simulated by calling a key's handlers directly with a constructed MouseEvent.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>

#include "FreshWorkingDirectory.h"
#include "PainterTestUtil.h"
#include "Synth/SynthPage.h"
#include "SynthTestHelpers.h"

using tezmo::SynthEngine;
using tezmo::SynthSettings;
using tezmo::SynthVoice;
using tezmo::ui::FxSection;
using tezmo::ui::SynthPage;

namespace
{
    // Every setting, in field order.
    std::vector<double> allSettings (const SynthSettings& s)
    {
        // Each field is loaded and widened to double, so two settings objects compare as one
        // vector. The reset test expects 43 entries, so a field added to SynthSettings must also
        // be added here.
        return { s.toneFrequency, s.detuneCents, s.portamentoSeconds, s.arpBpm, (double) s.arpOn,
                 s.transposeSemitones, (double) s.arpPattern, (double) s.arpOctaveRange, s.arpNoteLength,
                 s.lfoRateHz, s.lfoDepth, (double) s.lfoTarget, (double) s.lfoShape, s.pan,
                 (double) s.unisonVoices, s.unisonDetuneCents, (double) s.waveform, s.fmDepth, s.fmFrequencyHz,
                 s.osc2Mix, s.osc2DetuneCents, (double) s.osc2Waveform, s.subMix, s.noiseMix, s.attackSeconds,
                 s.decaySeconds, s.sustainLevel, s.releaseSeconds, s.filterCutoff, (double) s.filterType,
                 s.filterResonance, s.filterEnvAmount, s.velocitySensitivity, s.drive, s.distortion,
                 s.bitcrushBits, s.chorusRateHz, s.chorusDepth, s.chorusMix, s.delayTimeMs, s.delayFeedback,
                 s.delayMix, s.masterVolume };
    }

    class SynthPageTest : public painter_test::StyleGuard
    {
    protected:
        void SetUp() override
        {
            StyleGuard::SetUp();
            // The patch is applied to settings before the page is built from them.
            tezmo::test::plainSinePatch (settings);
            // The song file and folder are resolved against the current working directory; the
            // folder member, declared first, is constructed before SetUp runs.
            songs = std::make_unique<tezmo::SongManager> (engine, songsFile(), songsFolder());
            page = std::make_unique<SynthPage> (engine, settings, songs.get());
            // Width 944; the reset test later checks that the page is laid out again at this same
            // width.
            page->layoutSynthPage (944);
        }

        void TearDown() override
        {
            // The page is destroyed before the style guard tears down; otherwise it would outlive
            // StyleGuard::TearDown, since members are destroyed only after it.
            page.reset();
            StyleGuard::TearDown();
        }

        static juce::File songsFile() { return juce::File::getCurrentWorkingDirectory().getChildFile ("arpSongs.json"); }
        static juce::File songsFolder() { return juce::File::getCurrentWorkingDirectory().getChildFile ("songs"); }

        // The row whose caption is the label (a slider's caption also shows its value).
        FxSection::Row& row (const juce::String& label)
        {
            // Matches by exact caption, by a "label: " prefix because a slider caption carries its
            // value, or by a toggle's button text.
            for (auto& section : page->synthSections)
                for (auto& r : section->rows)
                    if (r->label.getText() == label || r->label.getText().startsWith (label + ": ")
                        || (r->isToggle && r->toggle.getButtonText() == label))
                        return *r;
            // Records a failure but must still return a reference, so it returns the first row.
            ADD_FAILURE() << "no row " << label;
            return *page->synthSections.front()->rows.front();
        }

        const SynthPage::ControlSpec& spec (const juce::String& label)
        {
            for (const auto& s : SynthPage::table())
                if (label == s.label)
                    return s;
            // Throws, since there is no table entry whose reference could be returned.
            throw std::runtime_error ("no table row");
        }

        juce::String sequence()
        {
            return engine.edit ([] (SynthEngine& e)
            {
                juce::StringArray names;
                for (const auto& step : e.sequence)
                    names.add (step.note);
                return names.joinIntoString (" ");
            });
        }

        int monoStage() { return engine.edit ([] (SynthEngine& e) { return (int) e.monoVoice.envStage; }); }
        bool sequencePlaying() { return engine.edit ([] (SynthEngine& e) { return e.sequencePlaying; }); }

        // The synchronous notification runs the page's handler before this call returns, so
        // effects can be checked right after.
        void clickArpOn (bool on) { row ("Arp On").toggle.setToggleState (on, juce::sendNotificationSync); }

        enum class Mouse { down, drag, up };

        /** A mouse event on the key as the framework hands it over, at a point in the key's
            own coordinates (a drag may be anywhere). */
        static void send (juce::Component& key, Mouse what, juce::Point<float> at = { 5.0f, 5.0f })
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::Point<float> downAt (5.0f, 5.0f);
            // A left button is held on down and drag but not on up. The down position is fixed at
            // (5, 5), the drag flag is set only for a drag, and the click count is 1.
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at,
                                      what == Mouse::up ? juce::ModifierKeys() : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &key, &key, now, downAt, now, 1, what == Mouse::drag);
            // Calling the handlers directly bypasses the desktop's routing, so the key receives
            // the event even at points far outside its bounds.
            switch (what)
            {
                case Mouse::down: key.mouseDown (e); break;
                case Mouse::drag: key.mouseDrag (e); break;
                case Mouse::up:   key.mouseUp (e); break;
            }
        }

        tezmo::test::FreshWorkingDirectory folder;
        SynthEngine engine;
        SynthSettings settings;
        std::unique_ptr<tezmo::SongManager> songs;
        std::unique_ptr<SynthPage> page;
    };
}

TEST_F (SynthPageTest, ControlsStoreTheirFieldsAsTheyMove)
{
    struct SliderCase { const char* label; double value; std::function<double()> field; double expected; const char* caption; };
    // Unison Voices 6.99 stores 6 and Arp Octave Range 2.7 stores 2, so integer fields truncate.
    // Float fields hold the float-rounded value, hence (double) 0.1234f. The Attack caption shows
    // three decimals and Master Volume two.
    const std::vector<SliderCase> sliders {
        { "Unison Voices", 6.99, [&] { return settings.unisonVoices.load(); }, 6, nullptr },
        { "Unison Voices", 7.0, [&] { return settings.unisonVoices.load(); }, 7, nullptr },
        { "Arp Octave Range", 2.7, [&] { return settings.arpOctaveRange.load(); }, 2, nullptr },
        { "Detune (cents)", -37.25, [&] { return settings.detuneCents.load(); }, -37.25, nullptr },
        { "Attack (s)", 0.1234, [&] { return settings.attackSeconds.load(); }, (double) 0.1234f, "Attack (s): 0.123" },
        { "Bitcrush (bits)", 7.5, [&] { return settings.bitcrushBits.load(); }, 7.5, nullptr },
        { "Master Volume", 0.2, [&] { return settings.masterVolume.load(); }, (double) 0.2f, "Master Volume: 0.20" },
        { "Arp BPM", 180.0, [&] { return settings.arpBpm.load(); }, 180.0, nullptr },
    };
    for (const auto& c : sliders)
    {
        auto& r = row (c.label);
        r.slider.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (c.field(), c.expected) << c.label << " " << c.value;
        if (c.caption != nullptr)
            EXPECT_EQ (r.label.getText(), c.caption);
    }

    struct ChoiceCase { const char* label; int index; std::function<double()> field; double expected; };
    // A choice stores a mapped value, not always its index: note-length index 3 stores 1/3 and
    // index 0 stores 1.0. An Arp Pattern index of −1, meaning nothing is selected, stores 0.
    const std::vector<ChoiceCase> choices {
        { "Waveform", 7, [&] { return settings.waveform.load(); }, 7 },
        { "OSC2 Waveform", 0, [&] { return settings.osc2Waveform.load(); }, 0 },
        { "Mod LFO Target", 4, [&] { return settings.lfoTarget.load(); }, 4 },
        { "Filter Type", 3, [&] { return settings.filterType.load(); }, 3 },
        { "Arp Note Length", 3, [&] { return settings.arpNoteLength.load(); }, (double) 0.33333334f },
        { "Arp Note Length", 0, [&] { return settings.arpNoteLength.load(); }, 1.0 },
        { "Arp Pattern", 2, [&] { return settings.arpPattern.load(); }, 2 },
        { "Arp Pattern", -1, [&] { return settings.arpPattern.load(); }, 0 }, // nothing chosen
    };
    for (const auto& c : choices)
    {
        row (c.label).combo.setSelectedItemIndex (c.index, juce::sendNotificationSync);
        EXPECT_EQ (c.field(), c.expected) << c.label << " " << c.index;
    }

    // Indexes beyond the lists clamp too.
    spec ("Arp Note Length").store (settings, 9);
    EXPECT_EQ (settings.arpNoteLength.load(), 0.33333334f);
    spec ("Arp Pattern").store (settings, 9);
    EXPECT_EQ (settings.arpPattern.load(), 3);
}

TEST_F (SynthPageTest, PianoKeysPlayOnPressAndReleaseAndArpControlsRebuild)
{
    // Following the C4-to-C5 key table, index 0 is C4 and index 4 is E4.
    auto& c4 = *page->pianoKeys[0];
    auto& e4 = *page->pianoKeys[4];
    const auto mouse = [this] (juce::Component& key, bool down) { send (key, down ? Mouse::down : Mouse::up); };

    // With the arpeggiator off, the press starts the engine and places MIDI 60 in key voice 0.
    mouse (c4, true);
    EXPECT_TRUE (engine.active.load());
    EXPECT_EQ (engine.edit ([] (SynthEngine& e) { return e.keyVoices[0].midiNote; }), 60);
    mouse (c4, false);
    EXPECT_EQ (engine.edit ([] (SynthEngine& e) { return (int) e.keyVoices[0].envStage; }), (int) SynthVoice::release);

    // With Arp On, held keys are an arpeggio that the arp controls rebuild.
    clickArpOn (true);
    mouse (e4, true);
    mouse (c4, true);
    EXPECT_EQ (sequence(), "C4 E4");
    row ("Arp Octave Range").slider.setValue (2, juce::sendNotificationSync);
    EXPECT_EQ (sequence(), "C4 E4 C5 E5");
    row ("Arp Pattern").combo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (sequence(), "E5 C5 E4 C4");
    row ("Arp Note Length").combo.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (engine.edit ([] (SynthEngine& e) { return e.sequence[0].dur; }), 0.25f);
    // Releasing C4 leaves E4 over two octaves, still in descending order.
    mouse (c4, false);
    EXPECT_EQ (sequence(), "E5 E4");
    mouse (e4, false);
    EXPECT_EQ (sequence(), "");

    // Changing an arp control with nothing held stops a song that plays.
    page->playChosenSong();
    ASSERT_TRUE (sequencePlaying());
    // With no held notes, an arp control change clears the sequence, which stops the song and
    // releases the mono voice.
    row ("Arp Pattern").combo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_FALSE (sequencePlaying());
    EXPECT_EQ (monoStage(), (int) SynthVoice::release);
}

TEST_F (SynthPageTest, SongsPlayByTheChosenItemsText)
{
    // A file named ".json" is a song with an empty name: the library lists it first, the song
    // list leaves it out, so item positions and library positions differ by one.
    ASSERT_TRUE (songsFolder().createDirectory());
    // Files are written straight into the songs folder; reloadSongs then picks them up.
    ASSERT_TRUE (songsFolder().getChildFile (".json").replaceWithText (R"({"steps":[{"note":"D5"}]})"));
    ASSERT_TRUE (songsFolder().getChildFile ("Aardvark.json").replaceWithText (R"({"steps":[{"note":"G4"},{"note":"A4"}]})"));
    page->reloadSongs();
    // The library lists the empty-named song first, but the combo's item 0 is Aardvark.
    ASSERT_EQ (SynthPage::getSongNames (songs.get())[0], "");
    ASSERT_EQ (page->songCombo->getItemText (0), "Aardvark");
    EXPECT_EQ (page->songCombo->getText(), "Blues Scale"); // still chosen
    EXPECT_FALSE (sequencePlaying());                      // and a reload plays nothing

    // Choosing an item with notification sets the manager's current song and plays it at once.
    page->songCombo->setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (songs->currentSong, "Aardvark");
    EXPECT_EQ (sequence(), "G4 A4");

    // Without notification, Blues Scale is selected but not played; playChosenSong then plays by
    // the selected item's text.
    page->songCombo->setSelectedItemIndex (1, juce::dontSendNotification);
    page->playChosenSong();
    EXPECT_EQ (sequence(), "C4 Eb4 F4 Gb4 G4 Bb4");

    // Play Song loads the song afresh at its first step.
    tezmo::test::recordSynth (engine, settings, 0.4);
    ASSERT_NE (engine.edit ([] (SynthEngine& e) { return e.stepIndex; }), 0);
    // The click handler is invoked directly; it restarts the song at step 0.
    page->playSongButton.onClick();
    EXPECT_EQ (engine.edit ([] (SynthEngine& e) { return e.stepIndex; }), 0);

    // Without a song manager the list shows the built-in songs and nothing plays.
    SynthPage bare (engine, settings, nullptr);
    EXPECT_EQ (bare.songCombo->getNumItems(), 8);
    EXPECT_EQ (bare.songCombo->getText(), "Blues Scale");
    // The earlier song is stopped first, so the check below shows that neither call started
    // anything.
    engine.stopSequence();
    bare.playChosenSong();
    bare.reloadSongs();
    EXPECT_FALSE (sequencePlaying());
}

TEST_F (SynthPageTest, HoldToneFollowsTheSliderOnlyWhileHeld)
{
    auto& slider = page->holdToneSlider;
    EXPECT_EQ (slider.getValue(), 440.0);
    // The slider maps 440 Hz to the middle of its track.
    EXPECT_NEAR (slider.valueToProportionOfLength (440.0), 0.5, 1.0e-9); // 440 Hz mid-track
    EXPECT_EQ (slider.getTextFromValue (1000.0), "1000 Hz");

    slider.setValue (1000.0, juce::sendNotificationSync);
    // While the toggle is off, moving the slider does not touch toneFrequency.
    EXPECT_EQ (settings.toneFrequency.load(), 440.0f); // not held: nothing changes

    // Turning the hold on writes the slider value to toneFrequency and starts the mono voice in
    // attack.
    page->holdToneToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (settings.toneFrequency.load(), 1000.0f);
    EXPECT_EQ (monoStage(), (int) SynthVoice::attack);
    EXPECT_TRUE (engine.active.load());
    const auto heard = tezmo::test::recordSynth (engine, settings, 0.1);
    // A 3 Hz tolerance at 1000 Hz; the window skips the first 10 ms.
    EXPECT_NEAR (heard.frequencyBetween (0.01, 0.1), 1000.0, 3.0);

    // While held, slider changes reach toneFrequency at once.
    slider.setValue (660.0, juce::sendNotificationSync);
    EXPECT_EQ (settings.toneFrequency.load(), 660.0f);

    page->holdToneToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (monoStage(), (int) SynthVoice::release);
}

TEST_F (SynthPageTest, ArpOffStopsASongAndStopReleasesEverythingButKeepsArpOn)
{
    clickArpOn (true);
    page->playChosenSong();
    ASSERT_TRUE (sequencePlaying());
    // A short render, so the song is actually running when Arp On is turned off.
    tezmo::test::recordSynth (engine, settings, 0.05);

    // Unticking Arp On clears arpOn, empties the sequence, stops playback and releases the mono
    // voice.
    clickArpOn (false);
    EXPECT_FALSE (settings.arpOn.load());
    EXPECT_FALSE (sequencePlaying());
    EXPECT_EQ (sequence(), "");
    EXPECT_EQ (monoStage(), (int) SynthVoice::release);

    // Stop Song / Note: song, keys and held tone all go into release; Arp On stays ticked.
    clickArpOn (true);
    // With Arp On, G4 becomes a held arpeggio note.
    page->keyboard.pianoKeyPressed ("G4");
    page->holdToneToggle.setToggleState (true, juce::sendNotificationSync);
    // arpOn is changed only in settings, not through the toggle, so A4 takes a key voice while the
    // box stays ticked.
    settings.arpOn = false;
    page->keyboard.pianoKeyPressed ("A4");
    settings.arpOn = true;
    // Stop releases the arpeggio, the hold tone and the key voices, but leaves Arp On and arpOn
    // set.
    page->stopSynthButton.onClick();

    EXPECT_TRUE (page->keyboard.heldNotes.isEmpty());
    EXPECT_FALSE (sequencePlaying());
    EXPECT_FALSE (page->holdToneToggle.getToggleState());
    EXPECT_TRUE (row ("Arp On").toggle.getToggleState());
    EXPECT_TRUE (settings.arpOn.load());
    EXPECT_EQ (monoStage(), (int) SynthVoice::release);
    // Key voice 0, which the A4 press took, is in release.
    EXPECT_EQ (engine.edit ([] (SynthEngine& e) { return (int) e.keyVoices[0].envStage; }), (int) SynthVoice::release);
}

TEST_F (SynthPageTest, ResetPatchBringsEverySettingAndControlBackToItsDefault)
{
    // Move every control away from its start.
    for (auto& section : page->synthSections)
        for (auto& r : section->rows)
        {
            // Toggles are turned on, choices move to their last item and sliders to their maximum.
            if (r->isToggle)
                r->toggle.setToggleState (true, juce::sendNotificationSync);
            else if (r->isChoice)
                r->combo.setSelectedItemIndex (r->combo.getNumItems() - 1, juce::sendNotificationSync);
            else
                r->slider.setValue (r->slider.getMaximum(), juce::sendNotificationSync);
        }
    // A held key and a held 2000 Hz tone are added, so Reset must also clear playback state.
    page->keyboard.pianoKeyPressed ("E4");
    page->holdToneSlider.setValue (2000.0, juce::sendNotificationSync);
    page->holdToneToggle.setToggleState (true, juce::sendNotificationSync);
    // This guard confirms that something really changed before the reset is tested.
    ASSERT_NE (allSettings (settings), allSettings (SynthSettings()));
    // The SafePointer becomes null once the section is deleted, which shows the sections are
    // rebuilt rather than updated.
    juce::Component::SafePointer<FxSection> oldSection (page->synthSections.front().get());

    page->resetPatchButton.onClick();

    EXPECT_EQ (allSettings (settings), allSettings (SynthSettings()));
    EXPECT_EQ (allSettings (settings).size(), 43u);
    EXPECT_EQ (oldSection.getComponent(), nullptr); // built anew
    EXPECT_FALSE (sequencePlaying());
    EXPECT_EQ (monoStage(), (int) SynthVoice::release);
    EXPECT_TRUE (page->keyboard.heldNotes.isEmpty());

    // Every control shows its table's start again.
    size_t rows = 0;
    FxSection* section = nullptr;
    size_t sectionIndex = 0, rowIndex = 0;
    // Walks the table in order. A section entry moves to the next FxSection and restarts the row
    // count, and each other entry checks the next row of that section against its initial value.
    for (const auto& s : SynthPage::table())
    {
        if (s.kind == SynthPage::ControlSpec::Kind::section)
        {
            section = page->synthSections[sectionIndex++].get();
            rowIndex = 0;
            EXPECT_EQ (section->title, s.label);
            continue;
        }
        auto& r = *section->rows[rowIndex++];
        ++rows;
        switch (s.kind)
        {
            case SynthPage::ControlSpec::Kind::slider: EXPECT_EQ (r.slider.getValue(), s.initial) << s.label; break;
            case SynthPage::ControlSpec::Kind::choice: EXPECT_EQ (r.combo.getSelectedItemIndex(), (int) s.initial) << s.label; break;
            case SynthPage::ControlSpec::Kind::toggle: EXPECT_FALSE (r.toggle.getToggleState()) << s.label; break;
            case SynthPage::ControlSpec::Kind::song: EXPECT_EQ (r.combo.getText(), "Blues Scale"); break;
            case SynthPage::ControlSpec::Kind::section: break;
        }
    }
    // Seven sections and 42 control rows in all.
    EXPECT_EQ (sectionIndex, 7u);
    EXPECT_EQ (rows, 42u);
    EXPECT_EQ (page->holdToneSlider.getValue(), 440.0);
    EXPECT_FALSE (page->holdToneToggle.getToggleState());
    EXPECT_EQ (page->pianoKeys.size(), 13u);
    EXPECT_EQ (page->getWidth(), 944); // laid out again

    // The rebuilt controls work: no stale handler or double child.
    row ("Sustain").slider.setValue (0.4, juce::sendNotificationSync);
    EXPECT_EQ (settings.sustainLevel.load(), 0.4f);
    // If the old sections or keys stayed attached beside the new ones, this count would grow.
    EXPECT_EQ (page->getNumChildComponents(), 7 + 4 + 2 + 13 + 2);
}

TEST_F (SynthPageTest, LayoutPutsEveryKeyOnThePageWithBlackKeysInFront)
{
    for (const int width : { 944, 800, 500 })
    {
        page->layoutSynthPage (width);
        // b is the width inside 16 px margins and k the width of one of eight white keys; at 944,
        // b is 912 and k is 114.
        const int b = width - 32, k = b / 8;

        // Sections stack from the top at their natural height, with 14 px between them.
        int y = 0;
        for (auto& s : page->synthSections)
        {
            EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (0, y, width, s->getNaturalHeight()));
            y += s->getNaturalHeight() + 14;
        }
        // Play and Stop split the inner width in two, with an 8 px gap: Play starts at 16 and Stop
        // at 16 + b/2 + 4.
        EXPECT_EQ (page->playSongButton.getBounds(), juce::Rectangle<int> (16, y, b / 2 - 4, 28));
        EXPECT_EQ (page->stopSynthButton.getBounds(), juce::Rectangle<int> (b / 2 + 20, y, b / 2 - 4, 28));
        EXPECT_EQ (page->reloadSongsButton.getBounds(), juce::Rectangle<int> (16, y + 68, 160, 24));
        EXPECT_EQ (page->resetPatchButton.getBounds(), juce::Rectangle<int> (184, y + 68, 160, 24));
        EXPECT_EQ (page->holdToneToggle.getBounds(), juce::Rectangle<int> (16, y + 256, 110, 28));
        EXPECT_EQ (page->holdToneSlider.getBounds(), juce::Rectangle<int> (134, y + 256, b - 118, 28));
        EXPECT_EQ (page->getBounds().getBottom(), y + 294);

        int whites = 0;
        for (auto& key : page->pianoKeys)
        {
            EXPECT_GE (key->getX(), 16);
            EXPECT_LE (key->getRight(), width - 16) << width;
            if (key->isBlack)
            {
                // A black key is k/2 wide and straddles the edge before the next white key, at 16
                // + whites × k − k/4. At 944 the C#4 key sits at x 102 and is 57 wide; white keys
                // are k − 2 wide, which leaves a 2 px gap.
                EXPECT_EQ (key->getBounds(), juce::Rectangle<int> (16 + whites * k - k / 4, y + 124, k / 2, 55));
                // Black keys come after the last key, C5, in child order, so they paint on top of
                // every white key.
                EXPECT_GT (page->getIndexOfChildComponent (key.get()),
                           page->getIndexOfChildComponent (page->pianoKeys[12].get()));
            }
            else
            {
                EXPECT_EQ (key->getBounds(), juce::Rectangle<int> (16 + whites * k, y + 124, k - 2, 90));
                ++whites;
            }
        }
        EXPECT_EQ (whites, 8);
    }
}

TEST_F (SynthPageTest, KeysPaintGreyUntilPressedThenInTheAccent)
{
    const auto middle = [] (tezmo::ui::PianoKeyButton& key, bool down)
    {
        // Each key is painted at 40 × 90 into a transparent image, and the centre pixel is
        // sampled.
        key.setBounds (0, 0, 40, 90);
        juce::Image image (juce::Image::ARGB, 40, 90, true);
        juce::Graphics g (image);
        key.paintButton (g, false, down);
        return image.getPixelAt (20, 45);
    };

    auto& white = *page->pianoKeys[0];
    auto& black = *page->pianoKeys[1];
    EXPECT_NEAR (middle (white, false).getRed(), 214, 2);
    EXPECT_NEAR (middle (black, false).getRed(), 15, 2);

    const auto accent = juce::Colour (palette().accent);
    const auto pressed = middle (white, true);
    // The expected pressed centre is halfway between the accent brightened by 0.2 and darkened by
    // 0.15, within 3 per channel.
    const auto expected = accent.brighter (0.2f).interpolatedWith (accent.darker (0.15f), 0.5f);
    EXPECT_NEAR (pressed.getRed(), expected.getRed(), 3);
    EXPECT_NEAR (pressed.getGreen(), expected.getGreen(), 3);
    EXPECT_NEAR (pressed.getBlue(), expected.getBlue(), 3);
}

// A key held down and dragged off keeps its note and its pressed look until the button comes up,
// wherever that is; then it is at rest again and its note releases.
TEST_F (SynthPageTest, AKeyDraggedOffLooksPressedUntilTheRelease)
{
    auto& key = *page->pianoKeys[2];   // D4, a white key
    key.setBounds (0, 0, 40, 90);
    const auto middle = [&]
    {
        // The snapshot renders the key as it would paint, so its pressed look can be compared
        // pixel for pixel.
        const auto image = key.createComponentSnapshot (key.getLocalBounds(), true, 1.0f);
        return image.getPixelAt (20, 45);
    };
    const auto atRest = middle();
    const auto keyVoiceStage = [this] { return engine.edit ([] (SynthEngine& e) { return (int) e.keyVoices[0].envStage; }); };

    send (key, Mouse::down);
    const auto pressed = middle();
    EXPECT_GT (tezmo::ThemePalette::colourDifference (pressed, atRest), 20.0);

    // Off the key to the right, then far below the keyboard: the framework's button is no
    // longer down, the key still is.
    for (const auto at : { juce::Point<float> (60.0f, 45.0f), juce::Point<float> (20.0f, 400.0f) })
    {
        // Once dragged outside, the framework's down state ends, but the key keeps sounding, keeps
        // its pressed look, and its voice stays in attack.
        send (key, Mouse::drag, at);
        EXPECT_FALSE (key.isDown());
        EXPECT_TRUE (key.isSounding());
        EXPECT_EQ (middle(), pressed) << at.toString();
        EXPECT_EQ (keyVoiceStage(), (int) SynthVoice::attack) << "the note stopped while held";
    }

    // The button comes up far below the key, yet the note is still released and the key returns to
    // its resting look.
    send (key, Mouse::up, { 20.0f, 400.0f });
    EXPECT_FALSE (key.isSounding());
    EXPECT_EQ (middle(), atRest);
    EXPECT_EQ (keyVoiceStage(), (int) SynthVoice::release);
}
