#pragma once

#include <JuceHeader.h>

namespace tezmo
{

struct NowPlaying;

/** One activity for the rich-presence client. mode 0: no time, 1: elapsed since start-up,
    2: the explicit start and end. */
struct PresenceActivity
{
    juce::String details, state;
    int mode = 1;
    juce::int64 start = 0, end = 0;
};

/** The activity for a sound playing on the named board: looping sounds show no time, others
    their start and end (at least one second long). */
PresenceActivity nowPlayingPresence (const NowPlaying& playing, const juce::String& boardName, juce::int64 nowSeconds);

/** "Browsing Mods", "Using mod: A" or "Using 3 mods (A + more)" for the enabled mods in load order. */
juce::String modsPresenceState (const juce::StringArray& enabledModNames);

/** The Synth tab's text: a playing song, else the arpeggiator, else the synth itself. */
juce::String synthPresenceState (const juce::String& songName, bool sequencePlaying, bool arpOn);

} // namespace tezmo
