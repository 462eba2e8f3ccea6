// A song, both as a file in the songs folder and as the songs document: read, then every song
// played through the synthesizer for a few blocks.

#include "FuzzInput.h"

#include <cmath>
#include "Synth/SongLibrary.h"
#include "Synth/SynthSettings.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto songFile = tezmo::fuzz::writeInput ("songs/fuzz.json", data, size);
    const auto document = tezmo::fuzz::writeInput ("arpSongs.json", data, size);
    const auto songs = tezmo::loadSongLibrary (document, songFile.getParentDirectory());
    static const auto builtIn = tezmo::loadSongLibrary ({}, {});

    tezmo::SynthSettings settings;
    juce::AudioBuffer<float> out (2, 512);
    for (const auto& [name, pattern] : songs)
    {
        if (builtIn.count (name) != 0)
            continue; // the built-in patterns are not the input
        tezmo::SynthEngine engine;
        engine.startSequence (pattern, true);
        for (int block = 0; block < 4; ++block)
            engine.renderBlock (settings, out, out.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                if (! std::isfinite (out.getSample (c, i)))
                    std::abort();
    }
    return 0;
}
