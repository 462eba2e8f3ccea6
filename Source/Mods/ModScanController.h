#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

#include "Mods/ModScan.h"

namespace tezmo
{

class AudioModManager;
class VisualizerModManager;
namespace ui
{
    class VisualizerPage;

    /** Dims the window while a reload runs and shows its progress in a box. */
    class ReloadOverlay : public juce::Component
    {
    public:
        juce::String status;
        void paint (juce::Graphics&) override;
        /** The status box within an overlay of this size. */
        static juce::Rectangle<int> boxBounds (int width, int height);
    };
}

/** The mod scans: the one at start-up behind the splash and "Reload All Mods" behind the reload
    overlay. One runs at a time, the next start-up scan or reload queued behind it. The scanning
    thread only loads libraries into lists of its own; everything else runs in posted messages on
    the message thread, and only while this controller still exists. */
class ModScanController
{
public:
    using Progress = std::function<void (const juce::String& stage, int done, int total)>;

    /** The owner's folders, read at each scan. */
    struct Folders
    {
        const juce::File& audioMods;
        const juce::File& visualizerMods;
    };

    /** What the rest of the window does around a scan. */
    struct Hooks
    {
        Progress splashProgress;                 // the start-up scan's progress
        std::function<void()> modListsChanged;   // the pages showing the audio mods follow the list
        /** After a reload's lists are in: the App Mods, themes and languages are loaded again and
            the pages showing them rebuilt, reporting on the overlay through the progress. */
        std::function<void (const Progress&)> reloadApplied;
    };

    ModScanController (AudioModManager& audioMods, VisualizerModManager& visualizerMods,
                       ui::VisualizerPage& visualizerPage, Folders folders, juce::Component& window, Hooks hooks);

    /** Stops any scan still running: it loads no further library and shuts down what it loaded. */
    ~ModScanController();

    /** The start-up scan of the audio and visualizer mods on a thread of its own, its progress
        on the splash; the lists are installed on the message thread, then onDone runs (also when
        this controller is gone by then). */
    void startModScan (std::function<void()> onDone);

    /** "Reload All Mods": unloads the audio and visualizer mods, scans them again behind the
        reload overlay, then has the rest reloaded. Asked for while a scan runs, it runs once that
        one is done. */
    void reloadAllMods();

    /** Refills the Visualizer page's mode list with its displays and the initialised visualizer
        mods. */
    void refreshVisualizerModes();

    /** The reload overlay's text for a progress report: "stage..." or "stage... done/total". */
    static juce::String reloadStatusText (const juce::String& stage, int done, int total);

    /** Asks a running scan to stop at its next file (the window is going). */
    void stopScans() { stop->request(); }

    bool isRunning() const noexcept { return running; }
    ui::ReloadOverlay* getReloadOverlay() const noexcept { return reloadOverlay.get(); }

    /** The pause between two libraries; tests shorten it. */
    int pauseMs = 500;

private:
    void startScanThread (bool forReload, std::function<void()> onDone);
    void applyStartupScan (ScanResults&);
    void applyReload (ScanResults&);
    void scanEnded();
    void showReloadProgress (const juce::String& stage, int done, int total);
    void leaveVisualizerModDisplay();
    static void postProgress (juce::WeakReference<ModScanController>, bool forReload,
                              const juce::String& stage, int done, int total);

    AudioModManager& audioMods;
    VisualizerModManager& visualizerMods;
    ui::VisualizerPage& visualizerPage;
    Folders folders;
    juce::Component& window;
    Hooks hooks;

    // Shared with the scanning threads, which outlive the controller.
    std::shared_ptr<ModScanStop> stop = std::make_shared<ModScanStop>();
    bool running = false, reloadQueued = false, hasQueuedStartupScan = false;
    std::function<void()> queuedStartupScan;
    std::unique_ptr<ui::ReloadOverlay> reloadOverlay;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModScanController)
};

} // namespace tezmo
