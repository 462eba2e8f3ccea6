// The pages as the main window builds them: each page is its own component; the main component
// owns it, hands it the engines and settings it works on and wires its callbacks, and keeps the
// sidebar's song list in step with the Synth page.

#include "App/MainComponent.h"

#include "App/SettingsPage.h"
#include "Audio/TabEchoPanel.h"
#include "Soundboard/BoardController.h"
#include "Soundboard/BoardPage.h"
#include "Speech/TtsPage.h"
#include "Synth/SynthPage.h"
#include "UI/ThemePalette.h"

void MainComponent::buildPages()
{
    fxRackContent.fallbackWidth = [this] { return getWidth() - 336; };

    boardPage = std::make_unique<tezmo::ui::BoardPage> (soundboard, dialogs, boardPlayback);
    addChildComponent (*boardPage);
    board = std::make_unique<tezmo::BoardController> (soundboard, saveStore, *hotkeys, *micRecorder, soundImport, slotLoader,
                                                       soundboardWorker, dialogs, *boardPage, folders.recordings,
                                                       tezmo::BoardController::Window {
                                                           [this] { return header.searchBox.getText(); },
                                                           [this] { grabKeyboardFocus(); } });
    board->wireToolbar (header.searchBox, header.stopAllSoundsButton, header.importButton);
    buildTabEchoPanel();

    // The Board's viewport lives inside its page.
    for (auto* viewport : getPageViewports())
        if (viewport != &boardPage->boardViewport)
            addAndMakeVisible (viewport);

    fxRackViewport.setViewedComponent (&fxRackContent, false);

    buildSettingsPage();
    settingsViewport.setViewedComponent (settingsContent.get(), false);

    mods.buildModsPage (modsViewport, [this] { reloadAllMods(); });
    fxPresetBar.build();

    buildSynthPage();
    buildVisualizerPage();
}

void MainComponent::buildTabEchoPanel()
{
    tabEchoPanel = std::make_unique<tezmo::ui::TabEchoPanel> (engine.params, systemAudioCapture, devices.capture);
    tabEchoPanel->showMessage = [this] (const juce::String& title, const juce::String& message)
    {
        dialogs.showMessage (juce::MessageBoxIconType::InfoIcon, title, message, "OK");
    };
    // It sits on the Board page, between the selector bar and the playback row.
    boardPage->addAndMakeVisible (*tabEchoPanel);
    boardPage->tabEchoPanel = tabEchoPanel.get();
    // Its list is read through the main lists' type whenever those are read.
    deviceSelection.onListsRefreshed = [this]
    {
        tabEchoPanel->followMainDevices (deviceSelection.getListedDeviceType(), deviceSelection.getListedInputs());
    };
}

void MainComponent::buildSynthPage()
{
    synthContent = std::make_unique<tezmo::ui::SynthPage> (synthEngine, synthSettings, songManager.get());
    synthContent->onPlayStateChanged = [this] { updateRichPresence(); };
    // The sidebar's song list follows the page's reload.
    synthContent->onSongsReloaded = [this] (const juce::StringArray& names)
    {
        tezmo::ui::SynthPage::refillSongList (sidebar.quickSongCombo, names);
    };
    synthViewport.setViewedComponent (synthContent.get(), false);
}

void MainComponent::buildTtsPage()
{
    ttsContent = std::make_unique<tezmo::ui::TtsPage> (ttsEngine, soundboard, tezmo::TtsEngine::getVoiceNames());
    ttsViewport.setViewedComponent (ttsContent.get(), false);
}

void MainComponent::buildVisualizerPage()
{
    visualizerContent.fallbackSize = [this] { return juce::Point<int> (getWidth(), getHeight()); };
    visualizerContent.onModeChanged = [this] { updateRichPresence(); };
    visualizerContent.renderMod = [this] (int index, int w, int h, const std::vector<float>& left, const std::vector<float>& right)
    {
        auto picture = visualizerMods.renderSelected (index, w, h, tezmo::ThemePalette::getCurrent().accent, left, right);
        return picture ? *picture : juce::Image();
    };
    // The page head's moves show on the Settings page's head too (that one does not move this one).
    if (settingsContent != nullptr)
        visualizerContent.settingsHead = &settingsContent->rezaVedurWidget;
    visualizerViewport.setViewedComponent (&visualizerContent, false);
}

//==============================================================================
void MainComponent::buildSettingsPage()
{
    settingsContent = std::make_unique<tezmo::ui::SettingsPage> (tezmo::ui::SettingsPage::Context {
        engine.params, *micRecorder, *hotkeys, themeManager, uiPresetManager, languageManager, saveStore,
        experimentalAndPerformance.experimental, experimentalAndPerformance.performance, advancedMode, splashStyleIndex, folders.recordings });

    auto& page = *settingsContent;
    page.onAdvancedModeChanged = [this] (bool on) { setAdvancedMode (on); };
    page.onThemeChosen = [this] (const juce::String& name)
    {
        themes.chooseTheme (name);
        updateRichPresence();
    };
    // Laid out again as well: captions take the room the preset's font scale gives their text.
    page.onUiPresetChanged = [this]
    {
        resized();
        tezmo::ui::repaintIncludingImages (*this);
    };
    page.onLanguageChanged = [this] { applyTranslations(); };
    experimentalAndPerformance.attach (page);
    page.onRecordBindingStarted = [this] { grabKeyboardFocus(); };
    page.onToggleModderView = [this] { toggleModderView(); };
    presenceAndBackground.attach (page);
    startupSound.attach (page);
    page.onReloadAllMods = [this] { reloadAllMods(); };

    page.buildSettingsPage();
    presenceAndBackground.showStatus();
    startupSound.showStatus();
}

void MainComponent::rebuildSettingsPage()
{
    settingsContent->clearSections();
    settingsContent->buildSettingsPage();
    presenceAndBackground.showStatus();
    startupSound.showStatus();
    experimentalAndPerformance.applyExperimental();
    experimentalAndPerformance.applyPerformance();
    const int width = settingsContent->getWidth();
    settingsContent->layoutSettingsPage (width >= 1 ? width : getWidth());
}

void MainComponent::setAdvancedMode (bool on)
{
    advancedMode = on;
    header.setAdvancedMode (on);
    resized();
    if (onMinimumSizeChanged)
        onMinimumSizeChanged();

    if (! on && (currentTab == 3 || currentTab == 6))
        selectTab (2);
    if (! on)
        closeModderView();
}
