/*
 * Pins down note-name parsing and the built-in pattern set. noteNameToMidi maps names to MIDI
 * numbers, with C4 as 60; noteNameToHz gives equal-tempered frequencies with A4 at 440 Hz;
 * makeBuiltInSongs returns named step lists that are looked up by name. The cases fix how
 * whitespace, sharps, flats and malformed names are handled.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Synth/SynthNotes.h"

using namespace tezmo;

TEST (SynthNotes, NoteNamesConvertToMidiNumbers)
{
    struct Case
    {
        const char* name;
        int midi;
    };
    // Octave n starts at 12 × (n + 1), so C0 is 12. Sharps and flats of one pitch agree, so C#4
    // and Db4 are both 61. Surrounding whitespace is trimmed. A name shorter than two characters
    // or without a final digit gives 60. With a final digit but an unknown pitch part it gives C
    // of that octave, which is why H4 is 60, h2 is 36 and X9 is 120.
    const Case cases[] = {
        { "C4", 60 },    { "A4", 69 },     { "B9", 131 },   { "C0", 12 },    { "C#4", 61 },
        { "Db4", 61 },   { "D#3", 51 },    { "Eb4", 63 },   { "F#2", 42 },   { "Gb2", 42 },
        { "G#5", 80 },   { "Ab5", 80 },    { "A#1", 34 },   { "Bb1", 34 },   { "E4", 64 },
        { "  C4  ", 60 }, { "\tA4\n", 69 },
        // Unreadable names: too short, no final digit, unknown pitch name, wrong case.
        { "", 60 },      { "A", 60 },      { "4", 60 },     { "Cx", 60 },    { "A#", 60 },
        { "c4", 60 },    { "H4", 60 },     { "db4", 60 },   { "E#4", 60 },   { "Fb4", 60 },
        // An unknown pitch name counts as C of the digit's octave: "C1" + "0" is C of octave 0.
        { "C10", 12 },   { "h2", 36 },     { "X9", 120 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (noteNameToMidi (c.name), c.midi) << "'" << c.name << "'";
}

TEST (SynthNotes, NoteNamesConvertToEqualTemperedFrequencies)
{
    EXPECT_DOUBLE_EQ (noteNameToHz ("A4"), 440.0);
    EXPECT_DOUBLE_EQ (noteNameToHz ("A5"), 880.0);
    EXPECT_DOUBLE_EQ (noteNameToHz ("A3"), 220.0);
    // C4 lies nine semitones below A4: 440 × 2^(−9/12) ≈ 261.6256; Eb4, six below, is ≈ 311.1270.
    EXPECT_NEAR (noteNameToHz ("C4"), 261.6256, 1e-4);
    EXPECT_NEAR (noteNameToHz ("Eb4"), 311.1270, 1e-4);
    EXPECT_DOUBLE_EQ (noteNameToHz ("C#4"), noteNameToHz ("Db4"));
    // An unreadable name parses as MIDI 60, so it sounds at C4's frequency.
    EXPECT_DOUBLE_EQ (noteNameToHz ("nonsense"), noteNameToHz ("C4"));
}

TEST (SynthNotes, BuiltInPatternsAreTheEightLoopingRuns)
{
    // The result is indexed by name with at() and iterated as pairs whose first member is the
    // name.
    const auto songs = makeBuiltInSongs();

    juce::StringArray names;
    for (const auto& s : songs)
        names.add (s.first);
    // Byte order of the names.
    EXPECT_EQ (names.joinIntoString ("|"), "Blues Scale|Chromatic Run|Major Scale|Major Triad Up|"
                                           "Minor Triad Up|Octave Bounce|Pentatonic Up|Phrygian Mode");

    const auto notesOf = [&] (const char* name)
    {
        juce::StringArray notes;
        for (const auto& step : songs.at (name).steps)
            notes.add (step.note);
        return notes.joinIntoString (" ");
    };
    // Notes are checked for four patterns only; the timing table below covers six.
    EXPECT_EQ (notesOf ("Minor Triad Up"), "C4 Eb4 G4 C5");
    EXPECT_EQ (notesOf ("Blues Scale"), "C4 Eb4 F4 Gb4 G4 Bb4");
    EXPECT_EQ (notesOf ("Phrygian Mode"), "E4 F4 G4 A4 B4 C5 D5 E5");
    EXPECT_EQ (notesOf ("Chromatic Run"), "C4 C#4 D4 D#4 E4 F4 F#4 G4 G#4 A4 A#4 B4");

    struct Timing
    {
        const char* name;
        float dur, vel;
    };
    const Timing timings[] = {
        { "Major Triad Up", 0.25f, 0.8f }, { "Octave Bounce", 0.25f, 0.8f }, { "Pentatonic Up", 0.2f, 0.8f },
        { "Blues Scale", 0.2f, 0.8f },     { "Major Scale", 0.25f, 0.8f },   { "Chromatic Run", 0.125f, 0.7f },
    };
    // For each listed pattern, every step has the same dur and vel and no rest, and the pattern is
    // set to loop.
    for (const auto& t : timings)
    {
        const auto& p = songs.at (t.name);
        EXPECT_TRUE (p.loop) << t.name;
        for (const auto& step : p.steps)
        {
            EXPECT_FLOAT_EQ (step.dur, t.dur) << t.name;
            EXPECT_FLOAT_EQ (step.vel, t.vel) << t.name;
            EXPECT_FALSE (step.rest) << t.name;
        }
    }
}
