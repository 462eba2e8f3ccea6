#pragma once

#include <JuceHeader.h>
#include <memory>
#include <optional>
#include <vector>

#include "Mods/ModLibrary.h"
#include "Mods/SDK/TezmoVisualizerAPI.h"

namespace tezmo
{

/** One loaded visualizer mod library. Destroying it releases the library without calling
    shutdown: whoever unloads mods calls shutdown first. */
struct VisualizerMod
{
    VisualizerModInfo info {};
    ModLibrary module;
    TezmoVizRenderFn render = nullptr;
    TezmoVizRenderExFn renderEx = nullptr;
    TezmoVizResizeFn resize = nullptr;
    TezmoVizShutdownFn shutdown = nullptr;
    bool initOk = false;
    int width = 0, height = 0;     // the size the mod last knew
    double lastRenderMs = 0.0;

    juce::String getName() const { return readModText (info.name); }
};

using VisualizerModList = std::vector<std::unique_ptr<VisualizerMod>>;

/** Loads one visualizer library and initialises it at 320 by 260. Returns the record also when
    init failed (it is then never rendered); empty, with the reason in `error`, when rejected. */
std::unique_ptr<VisualizerMod> loadVisualizerMod (const juce::File& libraryFile, juce::String& error);

/** Every visualizer library of the folder, as the audio-mod scan does it. */
VisualizerModList scanVisualizerMods (const juce::File& folder, const ModScanProgress& progress, int pauseMs = 500,
                                      ModScanStop* stop = nullptr);

/** Owns the visualizer mods and renders the selected one into a picture. Message thread only. */
class VisualizerModManager
{
public:
    VisualizerModManager();
    ~VisualizerModManager();

    /** Shuts the old mods down in load order, then makes `newMods` the list. */
    void replaceMods (VisualizerModList newMods);
    const VisualizerModList& getMods() const noexcept { return mods; }

    /** One frame of mod `index` at the display's size. Nothing (std::nullopt) when the tick should
        leave the display as it is (no selection, a display without area); an invalid image when
        the mod cannot draw (the display then shows its placeholder). The scope blocks are the
        caller's own copy of the newest output block. */
    std::optional<juce::Image> renderSelected (int index, int displayWidth, int displayHeight, juce::uint32 accentArgb,
                                               const std::vector<float>& left, const std::vector<float>& right);

private:
    void shutdownAll();

    VisualizerModList mods;
    std::vector<juce::uint8> pixels;
    juce::dsp::FFT fft { 10 };
    std::vector<float> window, fftData, spectrum;
};

} // namespace tezmo
