/*
 * Turns on-screen key presses into synthesizer actions. Outside arpeggio mode, each key starts or
 * releases its own key voice. While "Arp On" is set, keys edit heldNotes and every change rebuilds
 * the whole arpeggio, which is handed to the engine as a looping sequence. arpeggioNotes orders
 * and expands the held names by octave and pattern. It is static and takes its random generator as
 * a parameter, so it can be called with a seeded one.
 */
#include "Synth/SynthKeyboard.h"

#include <algorithm>

namespace tezmo
{

SynthKeyboard::SynthKeyboard (SynthEngine& e, SynthSettings& s)
    : arpRandom (std::random_device{}()), engine (e), settings (s)
{
}

const std::vector<PianoKeyInfo>& SynthKeyboard::pianoKeyTable()
{
    static const std::vector<PianoKeyInfo> keys {
        { "C4", false }, { "C#4", true }, { "D4", false }, { "D#4", true }, { "E4", false },
        { "F4", false }, { "F#4", true }, { "G4", false }, { "G#4", true }, { "A4", false },
        { "A#4", true }, { "B4", false }, { "C5", false },
    };
    return keys;
}

void SynthKeyboard::pianoKeyPressed (const juce::String& note)
{
    const double frequency = noteNameToHz (note);
    // The tone frequency follows every pressed key in either mode.
    settings.toneFrequency.store ((float) frequency);

    if (settings.arpOn.load())
    {
        // A repeated press of a key already held adds nothing but still rebuilds the arpeggio from
        // its first step.
        heldNotes.addIfNotAlreadyThere (note);
        rebuildArpSequence();
        return;
    }

    engine.startKeyVoice (noteNameToMidi (note), (float) frequency);
}

void SynthKeyboard::pianoKeyReleased (const juce::String& note)
{
    if (settings.arpOn.load())
    {
        heldNotes.removeString (note);
        rebuildArpSequence();
        return;
    }

    // A voice that another note has taken over is not found, so nothing changes.
    engine.releaseKeyVoice (noteNameToMidi (note));
}

juce::StringArray SynthKeyboard::arpeggioNotes (const juce::StringArray& held, int octaveRange, int pattern,
                                                std::mt19937& rng)
{
    std::vector<juce::String> sorted (held.begin(), held.end());
    // Sorted by MIDI number; names of equal pitch keep the order they were held in.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const juce::String& a, const juce::String& b)
    {
        return noteNameToMidi (a) < noteNameToMidi (b);
    });
    // Only identical names go: C#4 and Db4 are one pitch but both stay.
    sorted.erase (std::unique (sorted.begin(), sorted.end()), sorted.end());

    // Octave range values outside 1..3 are clamped. Each extra pass adds one to the name's
    // trailing octave digit, capped at 9, so with a range of 2, C8 and C9 both yield C9.
    const int passes = juce::jlimit (1, 3, octaveRange);
    std::vector<juce::String> expanded;
    for (int pass = 0; pass < passes; ++pass)
    {
        for (const auto& name : sorted)
        {
            const auto last = name.getLastCharacter();
            // A name that does not end in a digit is repeated unchanged on the higher passes.
            if (pass > 0 && last >= '0' && last <= '9')
                expanded.push_back (name.dropLastCharacters (1) + juce::String (juce::jmin ((int) (last - '0') + pass, 9)));
            else
                expanded.push_back (name);
        }
    }

    const int n = (int) expanded.size();
    switch (pattern)
    {
        case 1:
            std::reverse (expanded.begin(), expanded.end());
            break;
        // Holding C4 and E4 with a range of 2 gives C4 E4 C5 E5, extended by C5 E4. With fewer
        // than three notes nothing is added.
        case 2:
            // Back down without repeating the top or the bottom note at the turn.
            for (int i = n - 2; i >= 1; --i)
                expanded.push_back (expanded[(size_t) i]);
            break;
        case 3:
            // Fisher-Yates from the top down, uniform over every order.
            for (int i = n - 1; i > 0; --i)
                std::swap (expanded[(size_t) i],
                           expanded[(size_t) std::uniform_int_distribution<int> (0, i) (rng)]);
            break;
        default:
            break;
    }

    juce::StringArray result;
    for (const auto& name : expanded)
        result.add (name);
    return result;
}

void SynthKeyboard::rebuildArpSequence()
{
    // Releasing the last held key ends the arpeggio and releases the mono voice.
    if (heldNotes.isEmpty())
    {
        engine.stopSequence();
        engine.releaseMonoVoice();
        return;
    }

    ArpPattern arpeggio;
    arpeggio.loop = true;
    // Every step gets the same length, full velocity and no rest. The length is read once per
    // rebuild, so a change of setting applies from the next key change.
    const float length = settings.arpNoteLength.load();
    for (const auto& name : arpeggioNotes (heldNotes, settings.arpOctaveRange.load(), settings.arpPattern.load(), arpRandom))
        arpeggio.steps.push_back ({ name, length, 1.0f, false });

    // Unlike a song, an arpeggio always restarts the mono voice's attack.
    engine.startSequence (arpeggio, true);
}

} // namespace tezmo
