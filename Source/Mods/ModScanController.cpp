/*
 * Runs the start-up scan and "Reload All Mods" one at a time, loading libraries on a background
 * thread and applying the results on the message thread. Progress and completion are posted with
 * callAsync and carry a weak reference. A message that arrives after the controller is gone
 * therefore does nothing except drop its results, which shuts those mods down. The running flag,
 * together with one queued start-up scan and one queued reload, serialises the scans, and
 * scanEnded starts whichever is waiting. A reload empties the live lists before scanning, so each
 * library is released before it is opened again.
 */
#include "Mods/ModScanController.h"

#include "Mods/AudioMods.h"
#include "Mods/VisualizerMods.h"
#include "Visualizers/VisualizerPage.h"

namespace tezmo
{

ModScanController::ModScanController (AudioModManager& audio, VisualizerModManager& visualizers,
                                      ui::VisualizerPage& page, Folders foldersToScan, juce::Component& windowToDim,
                                      Hooks hooksToCall)
    : audioMods (audio), visualizerMods (visualizers), visualizerPage (page), folders (foldersToScan),
      window (windowToDim), hooks (std::move (hooksToCall))
{
}

ModScanController::~ModScanController()
{
    // The stop flag is shared with the threads, so a running scan still sees it after this object
    // is gone.
    stop->request();
}

void ModScanController::postProgress (juce::WeakReference<ModScanController> target, bool forReload,
                                      const juce::String& stage, int done, int total)
{
    // Reports arrive on the scanning thread, so they are posted to reach the UI on the message
    // thread. Every value is captured by copy.
    juce::MessageManager::callAsync ([target, forReload, stage, done, total]
    {
        auto* scans = target.get();
        if (scans == nullptr)
            return;
        if (forReload)
            scans->showReloadProgress (stage, done, total);
        else if (scans->hooks.splashProgress)
            scans->hooks.splashProgress (stage, done, total);
    });
}

juce::String ModScanController::reloadStatusText (const juce::String& stage, int done, int total)
{
    // For example, ("Loading mods", 0, 0) gives "Loading mods..." and ("Loading mods", 2, 5) gives
    // "Loading mods... 2/5".
    if (total < 1)
        return stage + "...";
    return stage + "... " + juce::String (done) + "/" + juce::String (total);
}

void ModScanController::showReloadProgress (const juce::String& stage, int done, int total)
{
    // Start-up scans have no overlay, so their reports to this method do nothing.
    if (reloadOverlay == nullptr)
        return;
    reloadOverlay->status = reloadStatusText (stage, done, total);
    reloadOverlay->repaint();
}

//==============================================================================
void ModScanController::startModScan (std::function<void()> onDone)
{
    // A reload already loading these libraries (an App Mod may ask for one while the window is
    // built) goes first: one library must never be loaded on two threads at once.
    if (running)
    {
        // The deferred scan is started by scanEnded once the running scan has been applied.
        queuedStartupScan = std::move (onDone);
        hasQueuedStartupScan = true;
        return;
    }

    running = true;
    startScanThread (false, std::move (onDone));
}

void ModScanController::reloadAllMods()
{
    if (running)
    {
        // Runs once the scan under way has been applied; any number of asks make one reload.
        reloadQueued = true;
        return;
    }
    // running stays true until applyReload reaches scanEnded.
    running = true;

    reloadOverlay = std::make_unique<ui::ReloadOverlay>();
    reloadOverlay->status = "Reloading mods...";
    window.addAndMakeVisible (*reloadOverlay);
    reloadOverlay->setBounds (window.getLocalBounds());
    // false keeps keyboard focus where it was while the overlay covers the whole window.
    reloadOverlay->toFront (false);

    // Opening a library that is still loaded gives back the same module, state and all: the
    // running mods are shut down and released before the scan opens their files again.
    audioMods.setMods ({});
    visualizerMods.replaceMods ({});
    // Runs after the lists are emptied, so pages holding pointers into the old mods rebuild before
    // anything uses them.
    if (hooks.modListsChanged)
        hooks.modListsChanged();
    leaveVisualizerModDisplay();

    startScanThread (true, {});
}

void ModScanController::startScanThread (bool forReload, std::function<void()> onDone)
{
    const juce::WeakReference<ModScanController> self (this);

    ModScanJob job;
    job.audioFolder = folders.audioMods;
    job.visualizerFolder = folders.visualizerMods;
    // Audio mods are initialised at a fixed 44100 Hz here.
    job.sampleRate = 44100.0;
    job.pauseMs = pauseMs;
    job.stop = stop;
    job.progress = [self, forReload] (const juce::String& stage, int done, int total)
    {
        postProgress (self, forReload, stage, done, total);
    };
    // finished runs on the scanning thread. The posted lambda shares ownership of the results, so
    // if it never applies them, ScanResults shuts the mods down when that lambda is destroyed.
    job.finished = [self, forReload, onDone = std::move (onDone)] (std::shared_ptr<ScanResults> results)
    {
        // When the controller is gone the results are dropped here, and shut down with them.
        juce::MessageManager::callAsync ([self, forReload, onDone, results]
        {
            if (auto* scans = self.get())
            {
                if (forReload)
                    scans->applyReload (*results);
                else
                    scans->applyStartupScan (*results);
            }
            // onDone runs even when the controller is gone, as startModScan promises.
            if (onDone)
                onDone();
        });
    };

    startModScanThread (std::move (job));
}

void ModScanController::applyStartupScan (ScanResults& results)
{
    audioMods.setMods (std::move (results.audioMods));
    visualizerMods.replaceMods (std::move (results.visualizerMods));
    if (hooks.modListsChanged)
        hooks.modListsChanged();
    refreshVisualizerModes();
    // The page is refreshed after refreshVisualizerModes so the new mode list shows.
    visualizerPage.showVisualizerMode();
    scanEnded();
}

void ModScanController::applyReload (ScanResults& results)
{
    const juce::WeakReference<ModScanController> self (this);
    const Progress progress = [self] (const juce::String& stage, int done, int total)
    {
        postProgress (self, true, stage, done, total);
    };

    audioMods.setMods (std::move (results.audioMods));
    visualizerMods.replaceMods (std::move (results.visualizerMods));
    leaveVisualizerModDisplay();

    // The hook reloads the rest while the overlay still shows, and it reports through posted
    // progress.
    if (hooks.reloadApplied)
        hooks.reloadApplied (progress);

    reloadOverlay.reset();
    scanEnded();
}

void ModScanController::scanEnded()
{
    // Cleared first so that the queued start below runs instead of being queued again.
    running = false;

    // A queued start-up scan goes before a queued reload; the reload flag stays set and runs when
    // that scan ends.
    if (hasQueuedStartupScan)
    {
        hasQueuedStartupScan = false;
        startModScan (std::move (queuedStartupScan));
        // A moved-from std::function is left unspecified, so it is reset explicitly.
        queuedStartupScan = {};
        // The reload still asked for runs after this scan in turn.
        return;
    }

    if (reloadQueued)
    {
        reloadQueued = false;
        reloadAllMods();
    }
}

void ModScanController::refreshVisualizerModes()
{
    // Every visualizer mod that initialised, by its position in the mod list.
    std::vector<ui::VisualizerPage::ModItem> items;
    const auto& mods = visualizerMods.getMods();
    for (size_t i = 0; i < mods.size(); ++i)
        if (mods[i] != nullptr && mods[i]->initOk)
            items.push_back ({ mods[i]->getName(), (int) i });
    visualizerPage.refreshVisualizerModes (items);
}

void ModScanController::leaveVisualizerModDisplay()
{
    if (visualizerPage.visualizerMode == ui::VisualizerPage::modMode)
        visualizerPage.visualizerMode = ui::VisualizerPage::waveformMode;
    visualizerPage.selectedVisualizerMod = -1;
    refreshVisualizerModes();
    visualizerPage.showVisualizerMode();
}

//==============================================================================
juce::Rectangle<int> ui::ReloadOverlay::boxBounds (int width, int height)
{
    // The box is at most 360 wide, otherwise the width less 40, and is centred at height 64; for
    // example, 800x600 gives (220, 268, 360, 64), and a width of 300 gives w=260 at x=20.
    const int w = juce::jmin (width - 40, 360);
    return { (width - w) / 2, (height - 64) / 2, w, 64 };
}

void ui::ReloadOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 140));

    const auto box = boxBounds (getWidth(), getHeight());
    g.setColour (juce::Colour (0xff0a1a3a));
    g.fillRoundedRectangle (box.toFloat(), 10.0f);
    g.setColour (juce::Colour (0x802e8bff));
    // The border is inset one pixel; its height of 62 is the box's 64 less 2.
    g.drawRoundedRectangle ((float) box.getX() + 1.0f, (float) box.getY() + 1.0f,
                            (float) juce::jmax (box.getWidth() - 2, 0), 62.0f, 10.0f, 1.5f);

    g.setColour (juce::Colour (0xffbfe0ff));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // The text is inset 12 pixels on each side, and the true argument shortens text that is too
    // long with an ellipsis.
    g.drawText (status, box.getX() + 12, box.getY(), box.getWidth() - 24, 64, juce::Justification::centred, true);
}

} // namespace tezmo
