#pragma once

#include <JuceHeader.h>

#include <map>
#include <utility>
#include <vector>

namespace tezmo
{

/** One step of a song or arpeggio. */
struct ArpStep
{
    juce::String note { "C4" };
    float dur = 0.25f;   // beats; seconds = dur * 60 / arpBpm
    float vel = 1.0f;
    bool rest = false;
};

/** A note sequence with its loop flag. */
struct ArpPattern
{
    std::vector<ArpStep> steps;
    bool loop = true;
};

/** Songs by name, ordered by the bytes of the name (code-point order is UTF-8 byte order). */
using SongMap = std::map<juce::String, ArpPattern>;

/** "C4" -> 60, "A4" -> 69, "Eb4" -> 63; anything unreadable gives 60. */
int noteNameToMidi (const juce::String& name);

/** Equal temperament around A4 = 440 Hz. */
double noteNameToHz (const juce::String& name);

/** One step per (note, beats) pair, all with the same velocity; loops. */
ArpPattern makeArpPattern (const std::vector<std::pair<juce::String, float>>& notes, float vel);

/** The eight patterns that ship with the program. */
SongMap makeBuiltInSongs();

} // namespace tezmo
