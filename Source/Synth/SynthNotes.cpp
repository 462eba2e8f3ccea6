/*
 * Turns note names such as "Eb4" into MIDI numbers and equal-tempered frequencies, and builds
 * arpeggio patterns from lists of note names with durations. makeBuiltInSongs splits each
 * built-in's note string at spaces and pairs every token with one shared beat length. It hands
 * that list to makeArpPattern, so every built-in loops and has no rests.
 */
#include "Synth/SynthNotes.h"

#include <cmath>

namespace tezmo
{

namespace
{
// Maps a pitch spelling to its semitone above C; sharps and flats that sound alike share a value.
struct PitchName
{
    const char* name;
    int semitone;
};

// Case-sensitive on purpose: "c4" is not a note name.
constexpr PitchName pitchNames[] = {
    { "C", 0 },  { "C#", 1 }, { "Db", 1 }, { "D", 2 },   { "D#", 3 },  { "Eb", 3 },
    { "E", 4 },  { "F", 5 },  { "F#", 6 }, { "Gb", 6 },  { "G", 7 },   { "G#", 8 },
    { "Ab", 8 }, { "A", 9 },  { "A#", 10 }, { "Bb", 10 }, { "B", 11 },
};
} // namespace

int noteNameToMidi (const juce::String& name)
{
    const auto trimmed = name.trim();
    const int length = trimmed.length();
    if (length < 2)
        return 60;

    const auto last = trimmed[length - 1];
    if (last < '0' || last > '9')
        return 60;

    const auto pitch = trimmed.substring (0, length - 1);
    int semitone = 0;
    // A pitch spelling not in the table leaves semitone at 0.
    for (const auto& p : pitchNames)
        if (pitch == p.name)
            semitone = p.semitone;

    // The octave is the single last digit, and octave 4 starts at 60. Example "Eb4": 3 + 12 * (4 +
    // 1) = 63.
    return semitone + 12 * ((int) (last - '0') + 1);
}

double noteNameToHz (const juce::String& name)
{
    // 69 is A4. "C4" gives 440 * 2^(-9/12), about 261.63 Hz.
    return 440.0 * std::pow (2.0, (noteNameToMidi (name) - 69) / 12.0);
}

ArpPattern makeArpPattern (const std::vector<std::pair<juce::String, float>>& notes, float vel)
{
    ArpPattern pattern;
    pattern.steps.reserve (notes.size());
    for (const auto& [note, dur] : notes)
        pattern.steps.push_back ({ note, dur, vel, false });
    return pattern;
}

SongMap makeBuiltInSongs()
{
    // Each built-in is a run of notes of one length and one velocity.
    const auto make = [] (const char* notes, float dur, float vel)
    {
        std::vector<std::pair<juce::String, float>> steps;
        for (const auto& n : juce::StringArray::fromTokens (notes, " ", ""))
            steps.emplace_back (n, dur);
        return makeArpPattern (steps, vel);
    };

    SongMap songs;
    songs["Major Triad Up"] = make ("C4 E4 G4 C5", 0.25f, 0.8f);
    songs["Minor Triad Up"] = make ("C4 Eb4 G4 C5", 0.25f, 0.8f);
    songs["Octave Bounce"] = make ("C4 C5 G4 C5", 0.25f, 0.8f);
    songs["Pentatonic Up"] = make ("C4 D4 E4 G4 A4", 0.2f, 0.8f);
    songs["Blues Scale"] = make ("C4 Eb4 F4 Gb4 G4 Bb4", 0.2f, 0.8f);
    songs["Major Scale"] = make ("C4 D4 E4 F4 G4 A4 B4 C5", 0.25f, 0.8f);
    songs["Phrygian Mode"] = make ("E4 F4 G4 A4 B4 C5 D5 E5", 0.25f, 0.8f);
    songs["Chromatic Run"] = make ("C4 C#4 D4 D#4 E4 F4 F#4 G4 G#4 A4 A#4 B4", 0.125f, 0.7f);
    return songs;
}

} // namespace tezmo
