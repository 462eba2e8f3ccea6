#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

#include "Mods/AudioMods.h"
#include "Mods/VisualizerMods.h"

namespace tezmo
{

/** The lists one scan produced, handed from the scanning thread to the message thread. Mods
    still held when it goes (a completion dropped because its window is gone, a scan stopped at
    exit) are shut down here before their libraries are released. */
struct ScanResults
{
    ScanResults() = default;
    ~ScanResults();

    AudioModList audioMods;
    VisualizerModList visualizerMods;

    JUCE_DECLARE_NON_COPYABLE (ScanResults)
};

/** What one scanning thread does: the audio mods ("Loading mods"), then the visualizer mods
    ("Loading visualizer mods"), each file reported as (stage, done, total). */
struct ModScanJob
{
    juce::File audioFolder, visualizerFolder;
    double sampleRate = 44100.0;
    int pauseMs = 500;
    std::shared_ptr<ModScanStop> stop;   // may be empty
    std::function<void (const juce::String& stage, int done, int total)> progress;
    /** Called on the scanning thread with the results, once. After a stop the results are empty:
        what was loaded has already been shut down. */
    std::function<void (std::shared_ptr<ScanResults>)> finished;
};

/** Runs the job on a thread of its own, which nothing joins. */
void startModScanThread (ModScanJob job);

/** Blocks until every scanning thread has ended: at exit, after their stop flags are set, so
    that no scan calls into a mod while the program goes away. */
void waitForModScanThreads();

} // namespace tezmo
