// The experimental, performance and device settings groups: loading, saving and applying them.

#include "App/MainComponent.h"

#include "Platform/AudioDeviceSetup.h"

void MainComponent::loadExperimentalPrefs()
{
    experimental = tezmo::loadSettingsGroup<tezmo::ExperimentalSettings> (saveStore.exportKey (tezmo::ExperimentalSettings::key));
}

void MainComponent::loadPerformancePrefs()
{
    performance = tezmo::loadSettingsGroup<tezmo::PerformanceSettings> (saveStore.exportKey (tezmo::PerformanceSettings::key));
}

void MainComponent::loadDevicePrefs()
{
    const auto prefs = tezmo::loadSettingsGroup<tezmo::DevicePrefs> (saveStore.exportKey (tezmo::DevicePrefs::key));
    savedMicName = prefs.mic;
    savedOutputName = prefs.out;
    savedMonitorName = prefs.mon;
}

void MainComponent::saveExperimentalPrefs() { tezmo::saveSettingsGroup (saveStore, experimental); }

void MainComponent::savePerformancePrefs() { tezmo::saveSettingsGroup (saveStore, performance); }

void MainComponent::saveDevicePrefs()
{
    const tezmo::DevicePrefs prefs { microphoneCombo.getText(), outputCombo.getText(), monitorCombo.getText() };
    tezmo::saveSettingsGroup (saveStore, prefs);

    // A later "Refresh Devices" keeps what the user chose since the start rather than going back
    // to the devices saved before it.
    savedMicName = prefs.mic;
    savedOutputName = prefs.out;
    savedMonitorName = prefs.mon;
}

//==============================================================================
void MainComponent::buildSettingsPage()
{
    settingsContent = std::make_unique<tezmo::ui::SettingsPage> (tezmo::ui::SettingsPage::Context {
        engine.params, *micRecorder, *hotkeys, themeManager, uiPresetManager, languageManager, saveStore,
        experimental, performance, advancedMode, splashStyleIndex, recordingsFolder });

    auto& page = *settingsContent;
    page.onAdvancedModeChanged = [this] (bool on) { setAdvancedMode (on); };
    page.onThemeChosen = [this] (const juce::String& name)
    {
        chooseTheme (name);
        updateRichPresence();
    };
    page.onUiPresetChanged = [this] { repaint(); };
    page.onLanguageChanged = [this] { applyTranslations(); };
    page.onExperimentalChanged = [this]
    {
        applyExperimentalSettings();
        saveExperimentalPrefs();
    };
    page.onBufferSizeChosen = [this] (int index)
    {
        applyBufferSize (index);
        savePerformancePrefs();
    };
    page.onReducedEffectsChanged = [this]
    {
        applyRgbFrameRate();
        backgroundLayer.setVisible (! performance.reducedEffects);
        jellyfishOverlay.setVisible (! performance.reducedEffects);
        savePerformancePrefs();
    };
    page.onUiRateChosen = [this]
    {
        setUiRefreshRate (tezmo::PerformanceSettings::uiRateFor (performance.uiRateIndex));
        savePerformancePrefs();
    };
    page.onRecordBindingStarted = [this] { grabKeyboardFocus(); };
    page.onToggleModderView = [this] { toggleModderView(); };
    wireAppearanceSettings();
    page.onReloadAllMods = [this] { reloadAllMods(); };

    page.buildSettingsPage();
    showAppearanceStatus();
}

void MainComponent::rebuildSettingsPage()
{
    settingsContent->clearSections();
    settingsContent->buildSettingsPage();
    showAppearanceStatus();
    applyExperimentalSettings();
    applyPerformanceSettings();
    const int width = settingsContent->getWidth();
    layoutSettingsPage (width >= 1 ? width : getWidth());
}

void MainComponent::layoutSettingsPage (int width)
{
    settingsContent->layoutSettingsPage (width);
}

void MainComponent::setAdvancedMode (bool on)
{
    advancedMode = on;
    visualizerTabButton.setVisible (on);
    themesTabButton.setVisible (on);
    resized();

    if (! on && (currentTab == 3 || currentTab == 6))
        selectTab (2);
    if (! on)
        closeModderView();
}

//==============================================================================
void MainComponent::applyRgbFrameRate()
{
    rgbEngine.setFrameRate (tezmo::ui::RgbEngine::frameRateFor (performance.reducedEffects, experimental.enabled,
                                                                experimental.uncappedRgb));
}

void MainComponent::applyExperimentalSettings()
{
    applyRgbFrameRate();

    const int size = experimental.enabled && experimental.lowLatency ? 128 : 0;
    const auto result = tezmo::platform::applyDeviceBufferSize (deviceManager, size);
    if (result.error.isNotEmpty())
    {
        // Saved by the caller's following save.
        experimental.lowLatency = false;
        settingsContent->showLowLatencyFailure (result.error);
    }

    settingsContent->updateExperimentalStatus();
}

void MainComponent::applyBufferSize (int index)
{
    const int size = tezmo::PerformanceSettings::bufferSizeFor (index);
    const auto result = tezmo::platform::applyDeviceBufferSize (deviceManager, size);
    settingsContent->showBufferStatus (result.error, size, result.sizeInForce);
}

void MainComponent::applyPerformanceSettings()
{
    applyBufferSize (performance.bufferSizeIndex);
    applyRgbFrameRate();
    backgroundLayer.setVisible (! performance.reducedEffects);
    jellyfishOverlay.setVisible (! performance.reducedEffects);
    setUiRefreshRate (tezmo::PerformanceSettings::uiRateFor (performance.uiRateIndex));
}
