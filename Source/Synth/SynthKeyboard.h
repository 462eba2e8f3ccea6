#pragma once

#include <JuceHeader.h>

#include <random>
#include <vector>

#include "Synth/SynthEngine.h"
#include "Synth/SynthSettings.h"

namespace tezmo
{

/** One of the thirteen on-screen piano keys, C4 to C5. */
struct PianoKeyInfo
{
    juce::String note;
    bool isBlack = false;
};

/** What the on-screen keys play: a key voice per pressed key, or, while "Arp On" is set, the held
    keys as a looping arpeggio on the mono voice. Message thread; every change reaches the
    synthesizer through the engine's own methods, so the render sees it whole from the next block. */
class SynthKeyboard
{
public:
    SynthKeyboard (SynthEngine& engine, SynthSettings& settings);

    /** The thirteen keys in order, C4 to C5. */
    static const std::vector<PianoKeyInfo>& pianoKeyTable();

    /** Sets the tone frequency to the note; starts (or restarts) its key voice, or joins the
        arpeggio while "Arp On" is set. */
    void pianoKeyPressed (const juce::String& note);

    /** Releases the note's key voice, or leaves the arpeggio while "Arp On" is set. */
    void pianoKeyReleased (const juce::String& note);

    /** Builds the arpeggio from the held notes and installs it from its first step with the mono
        voice in attack; with nothing held, stops the sequence and releases the mono voice. */
    void rebuildArpSequence();

    /** The arpeggio's note names for held notes, an octave range (clamped to 1..3) and a pattern
        (0 up, 1 down, 2 up / down, 3 random, shuffled with rng; any other value plays as up). */
    static juce::StringArray arpeggioNotes (const juce::StringArray& held, int octaveRange, int pattern,
                                            std::mt19937& rng);

    /** The keys held while "Arp On" is set, in the order pressed, without repeats. */
    juce::StringArray heldNotes;

    /** Used only for the "Random" order; seeded once from the system's random device. */
    std::mt19937 arpRandom;

private:
    SynthEngine& engine;
    SynthSettings& settings;
};

} // namespace tezmo
