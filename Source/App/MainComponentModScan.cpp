// The mod scans: the one at start-up behind the splash and "Reload All Mods" behind the reload
// overlay. The scanning thread only loads libraries into lists of its own; everything that
// touches the main component runs in posted messages on the message thread, and only while the
// component still exists.

#include "App/MainComponent.h"

namespace
{
    using Self = juce::Component::SafePointer<MainComponent>;
}

void MainComponent::postScanProgress (Self target, const juce::String& stage, int done, int total)
{
    juce::MessageManager::callAsync ([target, stage, done, total]
    {
        if (auto* main = target.getComponent(); main != nullptr && main->splashProgress)
            main->splashProgress (stage, done, total);
    });
}

void MainComponent::postReloadProgress (Self target, const juce::String& stage, int done, int total)
{
    juce::MessageManager::callAsync ([target, stage, done, total]
    {
        if (auto* main = target.getComponent())
            main->showReloadProgress (stage, done, total);
    });
}

juce::String MainComponent::reloadStatusText (const juce::String& stage, int done, int total)
{
    if (total < 1)
        return stage + "...";
    return stage + "... " + juce::String (done) + "/" + juce::String (total);
}

void MainComponent::showReloadProgress (const juce::String& stage, int done, int total)
{
    if (reloadOverlay == nullptr)
        return;
    reloadOverlay->status = reloadStatusText (stage, done, total);
    reloadOverlay->repaint();
}

//==============================================================================
void MainComponent::startModScan (std::function<void()> onDone)
{
    // A reload already loading these libraries (an App Mod may ask for one while the window is
    // built) goes first: one library must never be loaded on two threads at once.
    if (modScanRunning)
    {
        queuedStartupScan = std::move (onDone);
        hasQueuedStartupScan = true;
        return;
    }

    modScanRunning = true;
    startScanThread (false, std::move (onDone));
}

void MainComponent::reloadAllMods()
{
    if (modScanRunning)
    {
        // Runs once the scan under way has been applied; any number of asks make one reload.
        reloadQueued = true;
        return;
    }
    modScanRunning = true;

    auto overlay = std::make_unique<ReloadOverlay>();
    overlay->status = "Reloading mods...";
    reloadOverlay = std::move (overlay);
    addAndMakeVisible (*reloadOverlay);
    reloadOverlay->setBounds (getLocalBounds());
    reloadOverlay->toFront (false);

    // Opening a library that is still loaded gives back the same module, state and all: the
    // running mods are shut down and released before the scan opens their files again.
    audioMods.setMods ({});
    visualizerMods.replaceMods ({});
    rebuildDllModsList();
    leaveVisualizerModDisplay();

    startScanThread (true, {});
}

void MainComponent::startScanThread (bool forReload, std::function<void()> onDone)
{
    const Self self (this);

    tezmo::ModScanJob job;
    job.audioFolder = audioModsFolder;
    job.visualizerFolder = visualizerModsFolder;
    job.sampleRate = 44100.0;
    job.pauseMs = modScanPauseMs;
    job.stop = modScanStop;
    job.progress = [self, forReload] (const juce::String& stage, int done, int total)
    {
        if (forReload)
            postReloadProgress (self, stage, done, total);
        else
            postScanProgress (self, stage, done, total);
    };
    job.finished = [self, forReload, onDone = std::move (onDone)] (std::shared_ptr<tezmo::ScanResults> results)
    {
        // When the component is gone the results are dropped here, and shut down with them.
        juce::MessageManager::callAsync ([self, forReload, onDone, results]
        {
            if (auto* main = self.getComponent())
            {
                if (forReload)
                    main->applyReload (*results);
                else
                    main->applyStartupScan (*results);
            }
            if (onDone)
                onDone();
        });
    };

    tezmo::startModScanThread (std::move (job));
}

void MainComponent::applyStartupScan (tezmo::ScanResults& results)
{
    audioMods.setMods (std::move (results.audioMods));
    visualizerMods.replaceMods (std::move (results.visualizerMods));
    rebuildDllModsList();
    refreshVisualizerModes();
    showVisualizerMode();
    modScanEnded();
}

void MainComponent::applyReload (tezmo::ScanResults& results)
{
    const Self self (this);
    const auto progress = [self] (const juce::String& stage, int done, int total)
    {
        postReloadProgress (self, stage, done, total);
    };

    audioMods.setMods (std::move (results.audioMods));
    visualizerMods.replaceMods (std::move (results.visualizerMods));
    leaveVisualizerModDisplay();

    loadAppMods (appModsFolder, [progress] (int done, int total) { progress ("Loading app mods", done, total); });

    progress ("Reloading themes", 0, 0);
    themeManager.reloadUserThemes (themesFolder);
    themeManager.applyTheme (themeManager.getCurrentName());
    rgbEngine.captureBasePalette();
    resized();
    repaintThemedPages();

    progress ("Reloading language mods", 0, 0);
    languageManager.reloadUserLanguages (languagesFolder);
    applyTranslations();

    rebuildDllModsList();
    rebuildSettingsPage();
    updateRichPresence();

    reloadOverlay.reset();
    modScanEnded();
}

void MainComponent::modScanEnded()
{
    modScanRunning = false;

    if (hasQueuedStartupScan)
    {
        hasQueuedStartupScan = false;
        startModScan (std::move (queuedStartupScan));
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

void MainComponent::leaveVisualizerModDisplay()
{
    if (visualizerContent.visualizerMode == tezmo::ui::VisualizerPage::modMode)
        visualizerContent.visualizerMode = tezmo::ui::VisualizerPage::waveformMode;
    visualizerContent.selectedVisualizerMod = -1;
    refreshVisualizerModes();
    showVisualizerMode();
}

//==============================================================================
juce::Rectangle<int> MainComponent::ReloadOverlay::boxBounds (int width, int height)
{
    const int w = juce::jmin (width - 40, 360);
    return { (width - w) / 2, (height - 64) / 2, w, 64 };
}

void MainComponent::ReloadOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 140));

    const auto box = boxBounds (getWidth(), getHeight());
    g.setColour (juce::Colour (0xff0a1a3a));
    g.fillRoundedRectangle (box.toFloat(), 10.0f);
    g.setColour (juce::Colour (0x802e8bff));
    g.drawRoundedRectangle ((float) box.getX() + 1.0f, (float) box.getY() + 1.0f,
                            (float) juce::jmax (box.getWidth() - 2, 0), 62.0f, 10.0f, 1.5f);

    g.setColour (juce::Colour (0xffbfe0ff));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (status, box.getX() + 12, box.getY(), box.getWidth() - 24, 64, juce::Justification::centred, true);
}
