#pragma once

#include <JuceHeader.h>

#include "Synth/SynthEngine.h"
#include "Synth/SynthNotes.h"

namespace tezmo
{

/** One song from its parsed JSON: "loop" (default true) and "steps" of "note" (default "C4"),
    "dur" (beats, default 0.25), "vel" (default 1.0) and "rest" (default false). Anything missing
    or of another shape takes its default; values are kept as they are. */
ArpPattern parseSongJson (const juce::var& song);

/** The built-in patterns, then the songs of the songs document (an object of name -> song),
    then every "*.json" file directly in the songs folder, named after the file without its
    extension. Later sources replace earlier songs of the same name; anything unreadable
    contributes nothing. */
SongMap loadSongLibrary (const juce::File& songsFile, const juce::File& songsFolder);

/** The song library and the song that plays on the synthesizer. Message thread. */
class SongManager
{
public:
    SongManager (SynthEngine& engine, const juce::File& songsFile, const juce::File& songsFolder);

    /** Reads the library again from its two sources. */
    void reloadSongs();

    /** Starts the named song from its first step; false (and nothing changes) for an unknown name. */
    bool playSong (const juce::String& name);

    /** Stops the song; its note fades out unless a tone is being held. */
    void stopSong();

    /** Every song name in library order. */
    juce::StringArray getSongNames() const;

    juce::String currentSong;
    SynthEngine* engine = nullptr;
    juce::File songsFile;
    juce::File songsFolder;
    SongMap songs;
};

} // namespace tezmo
