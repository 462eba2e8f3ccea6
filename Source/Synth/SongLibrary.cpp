#include "Synth/SongLibrary.h"

#include "App/JsonFiles.h"
#include "Platform/FileNames.h"
#include "Platform/FilePatterns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tezmo
{

namespace
{
/** A JSON number as a float; a double beyond float range becomes the largest float (the plain
    conversion would be undefined). */
float toFloat (const juce::var& v)
{
    const auto d = (double) v;
    constexpr double largest = std::numeric_limits<float>::max();
    return std::isfinite (d) ? (float) std::clamp (d, -largest, largest) : (float) d;
}

/** Every key parseSongJson reads; a song file's other members are left out as it is read. */
const juce::StringArray& songFileKeys()
{
    static const juce::StringArray keys { "loop", "steps", "note", "dur", "vel", "rest" };
    return keys;
}
} // namespace

ArpPattern parseSongJson (const juce::var& song)
{
    ArpPattern pattern;
    pattern.loop = (bool) song.getProperty ("loop", true);

    if (const auto* steps = song.getProperty ("steps", {}).getArray())
    {
        pattern.steps.reserve ((size_t) steps->size());
        for (const auto& s : *steps)
        {
            ArpStep step;
            step.note = s.getProperty ("note", "C4").toString();
            step.dur = toFloat (s.getProperty ("dur", 0.25));
            step.vel = toFloat (s.getProperty ("vel", 1.0));
            step.rest = (bool) s.getProperty ("rest", false);
            pattern.steps.push_back (step);
        }
    }
    return pattern;
}

SongMap loadSongLibrary (const juce::File& songsFile, const juce::File& songsFolder)
{
    auto songs = makeBuiltInSongs();

    if (songsFile.existsAsFile())
    {
        const auto document = loadJsonObject (songsFile, maxContentFileBytes);
        if (auto* object = document.getDynamicObject())
            for (const auto& property : object->getProperties())
                songs[property.name.toString()] = parseSongJson (property.value);
    }

    if (songsFolder.isDirectory())
    {
        // "X.JSON" counts like "x.json"; sorted by name so the outcome of two files with the
        // same song name does not depend on the file system.
        auto files = platform::findFilesMatching (songsFolder, "*.json");
        std::sort (files.begin(), files.end(),
                   [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

        for (const auto& file : files)
        {
            // A file that is not a JSON object is skipped (not listed as an empty song).
            if (const auto parsed = readJsonObjectFile (file, maxContentFileBytes, songFileKeys()))
                songs[platform::fileNameWithoutLastExtension (file.getFileName())] = parseSongJson (*parsed);
        }
    }

    return songs;
}

SongManager::SongManager (SynthEngine& e, const juce::File& file, const juce::File& folder)
    : engine (&e), songsFile (file), songsFolder (folder)
{
    reloadSongs();
}

void SongManager::reloadSongs()
{
    songs = loadSongLibrary (songsFile, songsFolder);
}

bool SongManager::playSong (const juce::String& name)
{
    const auto found = songs.find (name);
    if (found == songs.end())
        return false;

    currentSong = name;
    engine->startSequence (found->second, false);
    return true;
}

void SongManager::stopSong()
{
    engine->stopSequence();
}

juce::StringArray SongManager::getSongNames() const
{
    juce::StringArray names;
    for (const auto& entry : songs)
        names.add (entry.first);
    return names;
}

} // namespace tezmo
