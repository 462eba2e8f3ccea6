/*
 * Checks the keyboard layer that sits between piano keys and the synth engine. It covers the pure
 * arpeggio builder, which turns held note names into an ordered step list, and the live path,
 * where presses and releases update heldNotes, rewrite the engine's sequence or drive separate key
 * voices, and set the tone frequency. Engine state is read only through engine.edit, which runs a
 * lambda on the engine and hands back its result. Audio checks render short stretches with
 * recordSynth and measure pitch or level inside a time window. The key-table test pins down the
 * thirteen keys that the other tests index into.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <set>

#include "Synth/SynthKeyboard.h"
#include "SynthTestHelpers.h"

using tezmo::SynthEngine;
using tezmo::SynthKeyboard;
using tezmo::SynthSettings;
using tezmo::SynthVoice;

namespace
{
    // Splits on spaces; the empty third argument means no quote characters are recognised.
    juce::StringArray notes (const char* text) { return juce::StringArray::fromTokens (text, " ", ""); }

    // A fresh generator with a fixed seed makes each call repeatable, even for the random pattern,
    // so expected strings can be written out literally.
    juce::String arpeggio (const char* held, int range, int pattern)
    {
        std::mt19937 rng (1);
        return SynthKeyboard::arpeggioNotes (notes (held), range, pattern, rng).joinIntoString (" ");
    }

    // The current sequence as space-joined note names, or an empty string when it has no steps.
    juce::String sequenceOf (SynthEngine& engine)
    {
        return engine.edit ([] (SynthEngine& e)
        {
            juce::StringArray names;
            for (const auto& step : e.sequence)
                names.add (step.note);
            return names.joinIntoString (" ");
        });
    }

    // Envelope stage of the single mono voice that plays sequences, cast to int so it compares
    // against SynthVoice stages.
    int monoStage (SynthEngine& engine)
    {
        return engine.edit ([] (SynthEngine& e) { return (int) e.monoVoice.envStage; });
    }
}

TEST (SynthKeyboard, ArpeggioOrdersTheHeldNotesOverTheOctavePasses)
{
    struct Case { const char* held; int range; int pattern; const char* expected; };
    // Pattern 0 plays up, 1 plays down and 2 plays up then back down without repeating either end
    // note, so F4 A4 C5 gives F4 A4 C5 A4. Held notes are first sorted by pitch and de-duplicated
    // by name. Each octave pass adds one to the octave digit, and the range is clamped to between
    // 1 and 3.
    const std::vector<Case> cases {
        { "D4 A4", 3, 1, "A6 D6 A5 D5 A4 D4" },
        { "F4 A4 C5", 1, 2, "F4 A4 C5 A4" },
        { "B7", 3, 0, "B7 B8 B9" },                        // no octave digit above 9
        { "E4 C4 G4", 2, 0, "C4 E4 G4 C5 E5 G5" },
        { "E4 C4 G4", 2, 2, "C4 E4 G4 C5 E5 G5 E5 C5 G4 E4" },
        { "E4 C4 G4", 1, 1, "G4 E4 C4" },
        { "C4 E4", 1, 2, "C4 E4" },                        // two notes up and down play like up
        { "C4 D4 E4 F4", 1, 2, "C4 D4 E4 F4 E4 D4" },
        { "C#4 Db4", 1, 0, "C#4 Db4" },                    // one pitch, two names: both stay
        { "E4 E4 C4", 1, 0, "C4 E4" },                     // the same name only once
        { "C5", 0, 0, "C5" },                              // range 0 plays as 1
        { "C5", 5, 0, "C5 C6 C7" },                        // range 5 plays as 3
        { "X", 2, 0, "X X" },                              // no octave digit: repeated as it is
        { "C4 E4", 1, 7, "C4 E4" },                        // an unknown pattern plays up
    };
    // The failure message names the held notes, range and pattern, so a failing row can be found
    // among the cases.
    for (const auto& c : cases)
        EXPECT_EQ (arpeggio (c.held, c.range, c.pattern), c.expected) << c.held << " range " << c.range << " pattern " << c.pattern;
}

TEST (SynthKeyboard, RandomOrderIsAFreshPermutationOfUp)
{
    // The same seeded generator feeds all 41 calls, so each random build draws new numbers while
    // the whole run stays repeatable.
    std::mt19937 rng (42);
    // Up over two octaves gives eight notes, C4 to B5; sorting turns it into a multiset that any
    // shuffle must match.
    auto sortedUp = SynthKeyboard::arpeggioNotes (notes ("C4 E4 G4 B4"), 2, 0, rng);
    sortedUp.sort (false);

    std::set<juce::String> orders;
    for (int i = 0; i < 40; ++i)
    {
        // Pattern 3 is the random order; sorting each result shows it holds the same notes as up,
        // only reordered.
        auto shuffled = SynthKeyboard::arpeggioNotes (notes ("C4 E4 G4 B4"), 2, 3, rng);
        orders.insert (shuffled.joinIntoString (" "));
        shuffled.sort (false);
        EXPECT_EQ (shuffled, sortedUp);
    }
    // Eight distinct notes allow 40320 orders, so fewer than 21 distinct results in 40 draws would
    // mean the order barely changes.
    EXPECT_GT (orders.size(), 20u); // each rebuild shuffles anew
}

TEST (SynthKeyboard, HeldNotesBecomeALoopThatRestartsAndEndsWithTheLastRelease)
{
    SynthEngine engine;
    SynthSettings settings;
    tezmo::test::plainSinePatch (settings);
    SynthKeyboard keys (engine, settings);
    // arpOn is set after the keyboard is built, so the keyboard reads it at press time, not at
    // construction.
    settings.arpOn = true;

    keys.pianoKeyPressed ("E4");
    keys.pianoKeyPressed ("C4");
    keys.pianoKeyPressed ("E4");
    // The repeated E4 press is not added again; heldNotes keeps press order, while the sequence is
    // sorted by pitch.
    EXPECT_EQ (keys.heldNotes, notes ("E4 C4"));
    EXPECT_EQ (sequenceOf (engine), "C4 E4");

    // Let it run into the loop, then rebuild: back to step 0 with the mono voice in attack.
    tezmo::test::recordSynth (engine, settings, 0.4);
    ASSERT_NE (engine.edit ([] (SynthEngine& e) { return e.stepIndex; }), 0);
    ASSERT_NE (monoStage (engine), SynthVoice::attack);

    // Set before the release so that the rebuilt sequence picks it up; the first step's dur then
    // reads 0.25.
    settings.arpNoteLength = 0.25f;
    keys.pianoKeyReleased ("C4");
    EXPECT_EQ (keys.heldNotes, notes ("E4"));
    EXPECT_EQ (sequenceOf (engine), "E4");
    engine.edit ([] (SynthEngine& e)
    {
        EXPECT_EQ (e.stepIndex, 0);
        EXPECT_EQ (e.stepElapsed, 0.0);
        EXPECT_TRUE (e.loop);
        EXPECT_TRUE (e.sequencePlaying);
        EXPECT_EQ (e.monoVoice.envStage, SynthVoice::attack);
        EXPECT_FLOAT_EQ (e.sequence[0].dur, 0.25f);
        EXPECT_FLOAT_EQ (e.sequence[0].vel, 1.0f);
        return 0;
    });
    EXPECT_TRUE (engine.active.load());

    // The arpeggio is heard at once, at its note.
    const auto heard = tezmo::test::recordSynth (engine, settings, 0.1);
    // 329.63 Hz is E4 with A4 at 440 Hz; the window starts at 0.01 s to skip the onset.
    EXPECT_NEAR (heard.frequencyBetween (0.01, 0.1), 329.63, 2.0);

    // The last release empties heldNotes and the sequence, stops playback and puts the mono voice
    // into release.
    keys.pianoKeyReleased ("E4");
    EXPECT_TRUE (keys.heldNotes.isEmpty());
    EXPECT_EQ (sequenceOf (engine), "");
    EXPECT_FALSE (engine.edit ([] (SynthEngine& e) { return e.sequencePlaying; }));
    EXPECT_EQ (monoStage (engine), SynthVoice::release);
    // No key voice was used while the arpeggiator was on.
    EXPECT_FALSE (engine.edit ([] (SynthEngine& e) { return e.keyVoices[0].active; }));
}

TEST (SynthKeyboard, EveryPressSetsTheToneFrequency)
{
    // Both with and without the arpeggiator, each press writes the pressed note's frequency.
    for (const bool arp : { false, true })
    {
        SynthEngine engine;
        SynthSettings settings;
        SynthKeyboard keys (engine, settings);
        settings.arpOn = arp;

        keys.pianoKeyPressed ("E4");
        // E4 is five semitones below A4: 440 × 2^(−5/12) ≈ 329.6276.
        EXPECT_NEAR (settings.toneFrequency.load(), 329.6276f, 1.0e-4f) << arp;
        keys.pianoKeyPressed ("C4");
        EXPECT_NEAR (settings.toneFrequency.load(), 261.6256f, 1.0e-4f) << arp;
        keys.pianoKeyPressed ("A4");
        EXPECT_EQ (settings.toneFrequency.load(), 440.0f) << arp;

        // A release leaves it alone.
        keys.pianoKeyReleased ("A4");
        EXPECT_EQ (settings.toneFrequency.load(), 440.0f) << arp;
    }
}

TEST (SynthKeyboard, KeyVoicesSoundAtTheirNotesAndATakenOverVoiceIgnoresItsOldRelease)
{
    for (const char* note : { "C4", "E4", "A#4", "C5" })
    {
        SynthEngine engine;
        SynthSettings settings;
        tezmo::test::plainSinePatch (settings);
        SynthKeyboard keys (engine, settings);

        keys.pianoKeyPressed (note);
        const auto heard = tezmo::test::recordSynth (engine, settings, 0.2);
        // The window starts at 0.02 s to skip the attack; the tolerance is 1.5 Hz.
        EXPECT_NEAR (heard.frequencyBetween (0.02, 0.2), tezmo::noteNameToHz (note), 1.5) << note;

        keys.pianoKeyReleased (note);
        const auto after = tezmo::test::recordSynth (engine, settings, 0.1);
        // Exactly zero level from 0.05 s to 0.1 s after the release means the release has fully
        // ended within 0.05 s.
        EXPECT_EQ (after.rmsBetween (0.05, 0.1), 0.0f) << note;
    }

    // Nine keys while all still sound: the ninth takes over C4's voice. Releasing C4 afterwards
    // must not cut the note that now owns it.
    SynthEngine engine;
    SynthSettings settings;
    SynthKeyboard keys (engine, settings);
    const auto& table = SynthKeyboard::pianoKeyTable();
    // The first nine table keys, C4 through G#4, are pressed and none is released.
    for (int i = 0; i < 9; ++i)
        keys.pianoKeyPressed (table[(size_t) i].note);

    // A (midiNote, envStage) pair for each key voice, so whole states can be compared before and
    // after.
    const auto stages = [&engine]
    {
        return engine.edit ([] (SynthEngine& e)
        {
            std::vector<std::pair<int, int>> s;
            for (const auto& v : e.keyVoices)
                s.emplace_back (v.midiNote, v.envStage);
            return s;
        });
    };
    const auto before = stages();
    EXPECT_EQ (before[0].first, tezmo::noteNameToMidi (table[8].note));

    // No voice holds C4 any more, so releasing it must leave every voice exactly as it was.
    keys.pianoKeyReleased ("C4");
    EXPECT_EQ (stages(), before);

    // The same key again while its voice is releasing reuses that voice.
    keys.pianoKeyReleased ("D4");
    keys.pianoKeyPressed ("D4");
    const auto again = stages();
    EXPECT_EQ (again[2].first, tezmo::noteNameToMidi ("D4"));
    EXPECT_EQ (again[2].second, SynthVoice::attack);
    // 62 is D4's MIDI number; exactly one voice may hold it, which shows no second voice was
    // taken.
    EXPECT_EQ (std::count_if (again.begin(), again.end(), [] (auto& v) { return v.first == 62; }), 1);
}

TEST (SynthKeyboard, KeyTableRunsFromC4ToC5WithFiveBlackKeys)
{
    const auto& table = SynthKeyboard::pianoKeyTable();
    ASSERT_EQ (table.size(), 13u);
    for (size_t i = 0; i < table.size(); ++i)
    {
        // Index i is MIDI 60 + i, so the table runs C4 to C5 chromatically.
        EXPECT_EQ (tezmo::noteNameToMidi (table[i].note), 60 + (int) i) << i;
        // A key counts as black exactly when its name has a sharp, so the table spells no flats.
        EXPECT_EQ (table[i].isBlack, table[i].note.containsChar ('#')) << i;
    }
}
