#include "App/MainComponent.h"

#include "App/SettingsPage.h"
#include "Audio/DeviceCallback.h"
#include "Audio/GainPanEq.h"
#include "Audio/TabEchoPanel.h"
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

// Construction builds every part and wires it, and starts nothing: no worker, scan, timer,
// thread, device or App Mod tick runs, and the message loop is never run (the splash is painted
// without it), so no queued work can reach a part that is not built yet. start() then starts
// everything, in its written order.
MainComponent::MainComponent (ProgressCallback splashProgressCallback)
    : splashProgress (std::move (splashProgressCallback))
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    // The backdrop covers the whole component, so the window need not paint under it first.
    setOpaque (true);
    reportStartupStep ("Loading settings");
    engine.clearBlockHistory();

    micRecorder = std::make_unique<tezmo::MicRecorder> (soundboard, folders.recordings);
    hotkeys = std::make_unique<tezmo::HotkeyDispatch> (soundboard, *micRecorder, globalHotkeys, saveStore, boardPlayback);
    // The saved boards and the record hotkey; the sounds decode once the window is started.
    tezmo::readSoundboardDocuments (soundboard, saveStore);
    hotkeys->loadRecordHotkey();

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
    // Many theme files take a while: the splash shows each one.
    themeManager.onFileRead = [this] { reportStartupStep ("Loading themes"); };
    themes.loadThemes();
    themeManager.onFileRead = nullptr;

    uiPresetManager.restoreSelection (saveStore);

    splashStyleIndex = tezmo::ui::SplashScreen::readStyleFile (saveStore.exportKey ("splashStyle"));
    languageManager.loadUserLanguages (folders.languages);

    languageManager.restoreSelection (saveStore);

    // The saved cycling is read here and runs from the start step on.
    themes.loadColourCycling();

    // Read now, applied once the audio device is open.
    experimentalAndPerformance.load();
    deviceSelection.load();

    // The first child, so every page is drawn over it.
    backgroundLayer.setOpacity (0.5f);
    addAndMakeVisible (backgroundLayer, 0);
    backgroundLayer.onShowingChanged = [this] { keepCoveringAsImages(); };
    // The layer lays its picture over this component's own painting, which it then hides.
    backgroundLayer.setUnderneath ([this] (juce::Graphics& g) { paint (g); }, [this] { return backdropStamp(); });
    // Texts straight over the picture lay plates under themselves by its opacity; pages kept as
    // images would show the plates of the opacity before.
    presenceAndBackground.onOpacityChanged = [this] { tezmo::ui::repaintIncludingImages (*this); };
    presenceAndBackground.load();
    startupSound.load();

    reportStartupStep ("Building pages");
    buildFrame();
    buildPages();
    // After the pages, which a mod's calls may reach while it loads. Their ticks run from the
    // start step on.
    wireAppModQueries();
    appModHost.loadAll (folders.appMods, [this] (int done, int total) { reportProgress ("Loading app mods", done, total); });
    reportStartupStep ("Building themes and speech pages");
    themes.buildThemesTab (themesViewport);
    buildTtsPage();
    applyTranslations();
    selectTab (0);
    registerUiTickSteps();
    wireExtras();

    // Last, in front of every other child.
    addChildComponent (jellyfishOverlay);
    jellyfishOverlay.setVisible (! experimentalAndPerformance.performance.reducedEffects);
    jellyfishOverlay.toFront (false);

    setSize (1280, 860);
}

void MainComponent::start()
{
    if (started)
        return;
    started = true;

    // 1. The soundboard: the saved sounds decode into their cards, and the global hotkeys are
    //    listened for. The saved background picture decodes on its layer's own thread and is
    //    shown when it arrives.
    board->start();
    presenceAndBackground.start();

    // 2. The audio devices: the voice is the main device's source; then the device choice reads
    //    what is there, chooses the saved devices (or fallbacks) and has the main device and the
    //    monitor play there, on the device thread: a JACK server that does not answer holds no
    //    window, is told after a few seconds, and the devices open once it does.
    reportStartupStep ("Opening audio devices");
    voicePlayer.setSource (this);
    deviceSelection.refreshDeviceLists();

    // 3. Experimental first, so the Performance buffer size is the one in force; this sets the
    //    colour cycling going at its rate and starts the UI tick (the App Mods' ticks with it).
    experimentalAndPerformance.applyExperimental();
    experimentalAndPerformance.applyPerformance();

    // 4. The engine passes the voice on, and the startup sound is armed.
    deviceBlock.engineRunning.store (true);
    refreshEngineButton();
    startupSound.play();

    // 5. The keyboard focus, the support popup, the chat-service presence and the jellyfish.
    grabKeyboardFocus();
    supportPopup.showIfNeeded();
    richPresence.setEnabled (presenceAndBackground.richPresenceEnabled);
    richPresence.start();
    jellyfishOverlay.start();

    // 6. A reload an App Mod asked for while it loaded runs now, before the start-up scan.
    if (std::exchange (reloadAskedBeforeStart, false))
        reloadAllMods();
}

void MainComponent::reloadAllMods()
{
    if (! started)
    {
        reloadAskedBeforeStart = true;
        return;
    }
    modScans.reloadAllMods();
}

MainComponent::~MainComponent()
{
    // Children leave as members go, and nothing is to be kept as images meanwhile.
    closing = true;
    backgroundLayer.onShowingChanged = nullptr;
    backgroundLayer.clear();
    // A scan still running loads no further library and shuts down what it loaded.
    modScans.stopScans();
    uiTick.stopTimer();
    // No device calls back from here on, and each is closed unless a server holds it.
    devices.shutdown();
    voicePlayer.setSource (nullptr);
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
    const int engineBlock = deviceBlock.prepare (voicePlayer.getStartingDevice(), sampleRate, expectedBlockLength);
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
                                        startupSound.buffer, startupSound.position, startupSound.playing,
                                        micRecorder.get(), deviceBlock.inputChannels.load(), deviceBlock.outputChannels.load(),
                                        &deviceBlock.rateBoundary, &monitorOutput, &deviceBlock.monitorEnabled };
    tezmo::processDeviceBlock (context, block);
}
