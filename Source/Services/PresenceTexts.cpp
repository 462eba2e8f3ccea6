/*
 * Builds the presence texts that depend on playback, mods and the synth as plain functions of
 * their inputs.
 */
#include "Services/PresenceTexts.h"

#include "Soundboard/SoundboardEngine.h"

namespace tezmo
{

PresenceActivity nowPlayingPresence (const NowPlaying& playing, const juce::String& boardName, juce::int64 nowSeconds)
{
    PresenceActivity a;
    a.details = "Playing \"" + playing.name + "\"";
    if (playing.loop)
    {
        a.state = "Looping on " + boardName;
        a.mode = 0;
        return a;
    }
    // Whole seconds, saturated: a corrupt length must not wrap the end before the start.
    auto wholeSeconds = [] (double s) { return (juce::int64) juce::jlimit (0.0, 1.0e12, std::isfinite (s) ? s : 0.0); };
    a.state = "On " + boardName;
    a.mode = 2;
    // Start is backdated by the elapsed time and end lies a whole length later: now 1000, elapsed
    // 12.7 and total 30.2 give start 988 and end 1018; a total of 0.4 is raised to 1, ending at
    // 989.
    a.start = nowSeconds - wholeSeconds (playing.elapsedSeconds);
    a.end = a.start + wholeSeconds (juce::jmax (playing.totalSeconds, 1.0));
    return a;
}

juce::String modsPresenceState (const juce::StringArray& names)
{
    if (names.isEmpty())
        return "Browsing Mods";
    if (names.size() == 1)
        return "Using mod: " + names[0];
    // Two names A and B give "Using 2 mods (A + more)".
    return "Using " + juce::String (names.size()) + " mods (" + names[0] + " + more)";
}

juce::String synthPresenceState (const juce::String& songName, bool sequencePlaying, bool arpOn)
{
    // A song name alone is not shown; it needs the sequence to be playing.
    if (songName.isNotEmpty() && sequencePlaying)
        return "Playing \"" + songName + "\"";
    return arpOn ? "Arpeggiating" : "In the Synth";
}

} // namespace tezmo
