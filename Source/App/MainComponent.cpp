#include "App/MainComponent.h"

#include "App/SettingsPage.h"
#include "Audio/DeviceCallback.h"
#include "Audio/GainPanEq.h"
#include "Audio/TabEchoPanel.h"
#include "Platform/AudioDeviceSetup.h"
#include "Platform/SafeFiles.h"
#include "Soundboard/BoardController.h"
#include "Soundboard/BoardPage.h"
#include "Soundboard/SoundboardDocument.h"
#include "Speech/TtsPage.h"
#include "Synth/SongLibrary.h"
#include "Synth/SynthPage.h"
#include "UI/ModderView.h"
#include "UI/SplashScreen.h"
#include "UI/ThemePalette.h"

void MainComponent::reportStartupStep (const juce::String& text)
{
    // No count: the splash's bar keeps creeping on its own during these steps.
    reportProgress (text, 0, 0);
}

MainComponent::MainComponent (ProgressCallback splashProgressCallback)
    : splashProgress (std::move (splashProgressCallback))
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    reportStartupStep ("Loading settings");
    engine.clearBlockHistory();

    micRecorder = std::make_unique<tezmo::MicRecorder> (soundboard, folders.recordings);
    hotkeys = std::make_unique<tezmo::HotkeyDispatch> (soundboard, *micRecorder, globalHotkeys, saveStore, boardPlayback);
    board = std::make_unique<tezmo::BoardController> (soundboard, saveStore, *hotkeys, *micRecorder, soundImport, slotLoader,
                                                       dialogs, folders.recordings, tezmo::BoardController::Window {
                                                           [this] { return header.searchBox.getText(); },
                                                           [this] { grabKeyboardFocus(); } });
    board->loadBoards();

    // Every hook is in place before the device opens and is never replaced afterwards.
    engine.postFxSource = [this] (juce::AudioBuffer<float>& block, int n)
    {
        soundboard.render (block, n, true, false);
    };
    engine.preFxSource = [this] (juce::AudioBuffer<float>& block, int n)
    {
        soundboard.render (block, n, false, true);
        tezmo::applyConstantPowerPan (block, ttsEngine.pan.load(), n);
    };
    tezmo::installSynthHooks (engine, synthEngine, synthSettings);
    engine.modProcessor = [this] (juce::AudioBuffer<float>& block, int n) { audioMods.processBlock (block, n); };
    engine.systemAudioSource = [this] (juce::AudioBuffer<float>& block, int n) { systemAudioCapture.mixInto (block, n); };

    songManager = std::make_unique<tezmo::SongManager> (synthEngine, saveStore.exportKey ("arpSongs"), folders.songs);
    themes.loadThemes();

    uiPresetManager.restoreSelection (saveStore);

    splashStyleIndex = tezmo::ui::SplashScreen::readStyleFile (saveStore.exportKey ("splashStyle"));
    languageManager.loadUserLanguages (folders.languages);

    languageManager.restoreSelection (saveStore);

    // A saved cycling mode starts here, at 60 Hz until the performance settings set the rate.
    themes.loadColourCycling();

    // Read now, applied once the audio device is open.
    performanceControl.load();
    deviceSelection.load();

    // The first child, so every page is drawn over it.
    backgroundLayer.setOpacity (0.5f);
    addAndMakeVisible (backgroundLayer, 0);
    appearance.load();

    reportStartupStep ("Building pages");
    buildFrame();
    buildPages();
    // After the Mods page and before the UI tick starts: no mod ticks while they load.
    wireAppModQueries();
    appModHost.loadAll (folders.appMods, [this] (int done, int total)
    {
        if (splashProgress)
            splashProgress ("Loading app mods", done, total);
        // Lets the splash repaint between files.
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
            mm->runDispatchLoopUntil (1);
    });
    reportStartupStep ("Building themes and speech pages");
    themes.buildThemesTab (themesViewport);
    buildTtsPage();
    applyTranslations();
    selectTab (0);

    setSize (1280, 860);

    reportStartupStep ("Opening audio devices");
    setAudioChannels (2, 2, tezmo::platform::createDefaultDeviceSetup (deviceManager).get());
    deviceSelection.refreshDeviceLists();
    // Experimental first, so the Performance buffer size is the one in force; this also starts
    // the UI tick at the saved rate.
    registerUiTickSteps();
    performanceControl.applyExperimental();
    performanceControl.applyPerformance();

    deviceBlock.engineRunning.store (true);
    refreshEngineButton();

    appearance.playStartupSound();

    wireExtras();
    supportPopup.showIfNeeded();

    richPresence.setEnabled (appearance.richPresenceEnabled);
    richPresence.start();

    // Last, in front of every other child.
    addChildComponent (jellyfishOverlay);
    jellyfishOverlay.setVisible (! performanceControl.performance.reducedEffects);
    jellyfishOverlay.toFront (false);

    grabKeyboardFocus();
}

MainComponent::~MainComponent()
{
    // A scan still running loads no further library and shuts down what it loaded.
    modScans.stopScans();
    uiTick.stopTimer();
    shutdownAudio();
    monitorOutput.close();
    // The App Mods go while everything their shutdown might reach (queries, dialogs) still exists.
    mods.shutdown();
    board->shutdown();
    themes.shutdown();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MainComponent::rebuildGlobalHotkeys()
{
    board->rebuildGlobalHotkeys();
}

//==============================================================================
void MainComponent::prepareToPlay (int expectedBlockLength, double sampleRate)
{
    const int engineBlock = deviceBlock.prepare (deviceManager.getCurrentAudioDevice(), sampleRate, expectedBlockLength);
    engine.clearBlockHistory();
    engine.prepare (engineBlock);
    visualizerContent.statsPanel.bufferSize.store (expectedBlockLength);
    soundboard.prepare (engineBlock);
    audioMods.prepare (engineBlock);
}

void MainComponent::releaseResources()
{
}

void MainComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& block)
{
    tezmo::DeviceBlockContext context { engine, deviceBlock.inputBuffer, deviceBlock.workBuffer, deviceBlock.engineRunning,
                                        appearance.startupSoundBuffer, appearance.startupSoundPosition,
                                        appearance.startupSoundPlaying,
                                        micRecorder.get(), deviceBlock.inputChannels.load(), deviceBlock.outputChannels.load(),
                                        &deviceBlock.rateBoundary, &monitorOutput, &deviceBlock.monitorEnabled };
    tezmo::processDeviceBlock (context, block);
}
