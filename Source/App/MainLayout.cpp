// The frame of the main window: sidebar, header row with the tabs, tab selection, the main layout,
// the background, the quick presets, the toast and the translation pass.

#include "App/MainComponent.h"

#include "App/QuickPresets.h"
#include "UI/ThemePalette.h"

#include <map>

namespace
{
    constexpr int sidebarWidth = 300;   // the sidebar column
    constexpr int sidebarMargin = 20;   // around the sidebar's controls
    constexpr int contentMargin = 18;   // around the header and the pages

    void styleLabel (juce::Label& label, float height, bool bold, tezmo::ui::TextRole role)
    {
        label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
        tezmo::ui::setTextRole (label, role);
    }
}

//==============================================================================
void MainComponent::buildSidebar()
{
    using tezmo::ui::TextRole;
    styleLabel (titleLabel, 30.0f, true, TextRole::accent);
    styleLabel (taglineLabel, 13.0f, false, TextRole::textDim);
    styleLabel (editionLabel, 12.0f, true, TextRole::accent);
    for (auto* label : { &microphoneLabel, &outputLabel, &monitorLabel, &quickPresetLabel, &quickSongLabel,
                         &vuLabel, &cpuLabel })
        styleLabel (*label, 11.0f, false, TextRole::textDim);

    for (auto* c : std::initializer_list<juce::Component*> {
             &microphoneCombo, &outputCombo, &monitorCombo, &quickPresetCombo, &quickSongCombo,
             &titleLabel, &taglineLabel, &editionLabel, &microphoneLabel, &outputLabel, &monitorLabel,
             &cpuLabel, &vuLabel, &quickPresetLabel, &quickSongLabel,
             &refreshDevicesButton, &engineButton, &micMonitorToggle, &dotVu, &stopSongButton })
        addAndMakeVisible (c);

    engineButton.getProperties().set ("primary", true);
    micMonitorToggle.setToggleState (true, juce::dontSendNotification);

    micMonitorToggle.onClick = [this] { monitorEnabled.store (micMonitorToggle.getToggleState()); };
    refreshDevicesButton.onClick = [this] { deviceSelection.refreshDeviceLists(); };
    engineButton.onClick = [this] { toggleEngine(); };
    deviceSelection.wire();

    addAndMakeVisible (monitorVolumeSlider);
    monitorVolumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    monitorVolumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 20);
    monitorVolumeSlider.setRange (0.0, 1.5, 0.01);
    monitorVolumeSlider.setValue (1.0, juce::dontSendNotification);
    monitorVolumeSlider.setTextValueSuffix ("x");
    monitorVolumeSlider.setTooltip ("How loud the Monitor device plays back, independent of the main output");
    monitorVolumeSlider.onValueChange = [this]
    {
        monitorVolume.store (juce::jlimit (0.0f, 1.5f, (float) monitorVolumeSlider.getValue()));
    };

    addAndMakeVisible (deviceStatusLabel);
    styleLabel (deviceStatusLabel, 10.5f, false, TextRole::textDim);
    deviceStatusLabel.setJustificationType (juce::Justification::topLeft);

    const auto& presetNames = tezmo::getQuickPresetNames();
    for (int i = 0; i < presetNames.size(); ++i)
        quickPresetCombo.addItem (presetNames[i], i + 1);
    quickPresetCombo.setSelectedId (1, juce::dontSendNotification);
    quickPresetCombo.onChange = [this] { applyQuickPresetChoice(); };

    for (const auto& name : tezmo::ui::SynthPage::getSongNames (songManager.get()))
        if (name.isNotEmpty())
            quickSongCombo.addItem (name, quickSongCombo.getNumItems() + 1);
    quickSongCombo.onChange = [this]
    {
        if (songManager != nullptr)
            songManager->playSong (quickSongCombo.getText());
        updateRichPresence();
    };

    stopSongButton.getProperties().set ("danger", true);
    stopSongButton.onClick = [this]
    {
        if (songManager != nullptr)
            songManager->stopSong();
        updateRichPresence();
    };

    addAndMakeVisible (supportButton);
    supportButton.onClick = [this]
    {
        juce::SystemClipboard::copyTextToClipboard (tezmo::ui::communityInviteUrl);
        showToast ("Discord invite link copied to clipboard!", 420, 1800);
    };
}

void MainComponent::buildHeader()
{
    addAndMakeVisible (searchBox);
    addAndMakeVisible (stopAllSoundsButton);
    addAndMakeVisible (importButton);

    for (auto* button : { &fxRackTabButton, &boardTabButton, &settingsTabButton, &visualizerTabButton,
                          &modsTabButton, &synthTabButton, &themesTabButton, &ttsTabButton })
        addAndMakeVisible (button);

    // Shown only in Advanced Mode.
    visualizerTabButton.setVisible (advancedMode);
    themesTabButton.setVisible (advancedMode);

    const auto buttons = getTabButtons();
    for (int i = 0; i < (int) buttons.size(); ++i)
        buttons[(size_t) i]->onClick = [this, i] { selectTab (i); };

    board->wireToolbar (searchBox, stopAllSoundsButton, importButton);
}

void MainComponent::buildPages()
{
    fxRackContent.fallbackWidth = [this] { return getWidth() - 336; };
    onFxParamsChanged = [this] { fxRackContent.refreshFromParams(); };

    boardPage = std::make_unique<tezmo::ui::BoardPage> (
        soundboard, dialogs, tezmo::ui::BoardPage::PlaybackDefaults { boardVolume, boardSpeed, boardLoop, boardReverse });
    addChildComponent (*boardPage);
    board->attachPage (*boardPage);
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
    tabEchoPanel = std::make_unique<tezmo::ui::TabEchoPanel> (engine.params, systemAudioCapture);
    tabEchoPanel->showMessage = [this] (const juce::String& title, const juce::String& message)
    {
        dialogs.showMessage (juce::MessageBoxIconType::InfoIcon, title, message, "OK");
    };
    // It sits on the Board page, between the selector bar and the playback row.
    boardPage->addAndMakeVisible (*tabEchoPanel);
    boardPage->tabEchoPanel = tabEchoPanel.get();
}

void MainComponent::repaintThemedPages()
{
    tezmo::ui::refreshThemedComponents (*this);
}

std::array<juce::TextButton*, 8> MainComponent::getTabButtons()
{
    return { &boardTabButton, &fxRackTabButton, &settingsTabButton, &visualizerTabButton,
             &modsTabButton, &synthTabButton, &themesTabButton, &ttsTabButton };
}

std::array<tezmo::ui::SmoothViewport*, 8> MainComponent::getPageViewports()
{
    return { &boardPage->boardViewport, &fxRackViewport, &settingsViewport, &visualizerViewport,
             &modsViewport, &synthViewport, &themesViewport, &ttsViewport };
}

//==============================================================================
void MainComponent::selectTab (int index)
{
    currentTab = index;

    const auto viewports = getPageViewports();
    const auto buttons = getTabButtons();
    for (int i = 0; i < (int) viewports.size(); ++i)
    {
        viewports[(size_t) i]->setVisible (i == index);
        buttons[(size_t) i]->setToggleState (i == index, juce::dontSendNotification);
    }

    boardPage->setVisible (index == 0);
    if (tabEchoPanel != nullptr)
    {
        tabEchoPanel->setVisible (index == 0);
        if (index == 0)
            tabEchoPanel->refreshFromState();
    }

    importButton.setVisible (index == 0);

    mods.hideTakeover();

    resized();
    updateRichPresence();
}

//==============================================================================
void MainComponent::refreshEngineButton()
{
    const bool running = engineRunning.load();

    const auto text = running ? juce::String ("Stop Engine") : languageManager.translate ("startEngine");
    if (engineButton.getButtonText() != text)
        engineButton.setButtonText (text);
    engineButton.getProperties().set ("primary", ! running);
    engineButton.getProperties().set ("danger", running);
    engineButton.repaint();
}

void MainComponent::toggleEngine()
{
    engineRunning.store (! engineRunning.load());
    refreshEngineButton();
}

void MainComponent::applyQuickPresetChoice()
{
    tezmo::applyQuickPreset (engine.params, quickPresetCombo.getText());
    fxParamsChanged();
    updateRichPresence();
}

//==============================================================================
void MainComponent::applyTranslations()
{
    std::map<juce::String, juce::Button*> buttons {
        { "boardTab", &boardTabButton }, { "fxRackTab", &fxRackTabButton }, { "settingsTab", &settingsTabButton },
        { "visualizerTab", &visualizerTabButton }, { "modsTab", &modsTabButton }, { "synthTab", &synthTabButton },
        { "themeCreatorTab", &themesTabButton }, { "ttsTab", &ttsTabButton }, { "importButton", &importButton },
        { "stopAllSounds", &stopAllSoundsButton }, { "stopSong", &stopSongButton }, { "support", &supportButton },
        { "refreshDevices", &refreshDevicesButton }, { "fxReset", &fxRackContent.resetFxButton },
        { "fxSavePreset", &fxRackContent.saveFxPresetButton },
        { "fxDeletePreset", &fxRackContent.deleteFxPresetButton },
        { "setRecordHotkey", &settingsContent->setRecordHotkeyButton },
        { "openRecordingsFolder", &settingsContent->openRecordingsFolderButton },
        { "chooseStartupSound", &settingsContent->chooseStartupSoundButton },
        { "loadBackground", &settingsContent->loadBackgroundButton },
        { "clearBackground", &settingsContent->clearBackgroundButton },
        { "reloadAllMods", &modsContent.reloadAllModsButton },
        { "openModsFolder", &modsContent.openModsFolderButton },
    };

    if (synthContent != nullptr)
        buttons.insert ({ { "reloadSongs", &synthContent->reloadSongsButton },
                          { "synthPlay", &synthContent->playSongButton },
                          { "synthStop", &synthContent->stopSynthButton } });
    if (ttsContent != nullptr)
        buttons.insert ({ { "speak", &ttsContent->speakButton }, { "stopTts", &ttsContent->stopTtsButton } });

    for (const auto& id : tezmo::LanguageManager::getElementIds())
        if (const auto found = buttons.find (id); found != buttons.end())
            found->second->setButtonText (languageManager.translate (id));

    // The engine button says what a click would do, so its text follows the engine's state.
    refreshEngineButton();
}

//==============================================================================
void MainComponent::showToast (const juce::String& text, int maxWidth, int durationMs)
{
    auto toast = std::make_unique<tezmo::ui::Toast> (text, durationMs, [this] (tezmo::ui::Toast& expired)
    {
        toasts.erase (std::remove_if (toasts.begin(), toasts.end(),
                                      [&] (const auto& t) { return t.get() == &expired; }),
                      toasts.end());
    });

    const int w = juce::jmin (maxWidth, getWidth() - 40);
    toast->setBounds ((getWidth() - w) / 2, (getHeight() - 40) / 2, juce::jmax (0, w), 40);
    addAndMakeVisible (*toast);
    toast->toFront (false);
    toasts.push_back (std::move (toast));
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    const auto& palette = tezmo::ThemePalette::getCurrent();
    backdrop.paint (g, getWidth(), getHeight(), juce::Colour (palette.bg));
    // At x 300 even when the window is narrower than the sidebar.
    g.setColour (juce::Colour (palette.stroke));
    g.fillRect (sidebarWidth, 0, 1, getHeight());
}

std::vector<MainComponent::SidebarRow> MainComponent::getSidebarRows()
{
    // Each control with its height and the gap below it; a labelled row is its label 16 high
    // over its control 34 high, then a gap of 12.
    struct Take { juce::Component* component; int height, gapBelow; };
    const std::initializer_list<Take> takes {
        { &titleLabel, 40, 0 }, { &taglineLabel, 18, 0 }, { &editionLabel, 18, 20 },
        { &microphoneLabel, 16, 0 }, { &microphoneCombo, 34, 12 }, { &outputLabel, 16, 0 }, { &outputCombo, 34, 12 },
        { &monitorLabel, 16, 0 }, { &monitorCombo, 34, 12 }, { &monitorVolumeSlider, 24, 12 },
        { &deviceStatusLabel, 30, 4 }, { &refreshDevicesButton, 32, 14 }, { &engineButton, 40, 8 },
        { &cpuLabel, 16, 8 }, { &micMonitorToggle, 26, 12 }, { &vuLabel, 14, 0 }, { &dotVu, 18, 18 },
        { &quickPresetLabel, 16, 0 }, { &quickPresetCombo, 34, 12 + 4 },
        { &quickSongLabel, 16, 0 }, { &quickSongCombo, 34, 12 }, { &stopSongButton, 30, 14 }, { &supportButton, 34, 0 },
    };

    std::vector<SidebarRow> rows;
    for (const auto& take : takes)
    {
        rows.push_back ({ take.component, take.height });
        if (take.gapBelow > 0)
            rows.push_back ({ nullptr, take.gapBelow });
    }
    return rows;
}

std::vector<MainComponent::HeaderSlot> MainComponent::getHeaderSlots()
{
    // Right to left, as they are taken from the row.
    return { { &visualizerTabButton, 82, 6 }, { &themesTabButton, 72, 6 }, { &modsTabButton, 72, 6 },
             { &settingsTabButton, 82, 6 },   { &synthTabButton, 72, 6 },  { &boardTabButton, 82, 6 },
             { &fxRackTabButton, 82, 6 },     { &ttsTabButton, 62, 14 },   { &stopAllSoundsButton, 130, 12 },
             { &importButton, 80, 12 } };
}

juce::Point<int> MainComponent::getMinimumSize()
{
    // The search box keeps the room it has at the default size with every header control shown;
    // the App Mods' takeover buttons share what is left and are not counted.
    constexpr int minimumSearchWidth = 48;

    int header = minimumSearchWidth;
    for (const auto& slot : getHeaderSlots())
        header += slot.width + slot.gap;

    int sidebar = 0;
    for (const auto& row : getSidebarRows())
        sidebar += row.height;

    return { sidebarWidth + contentMargin + header + contentMargin, sidebarMargin + sidebar + sidebarMargin };
}

void MainComponent::layoutSidebar()
{
    auto area = juce::Rectangle<int> (0, 0, juce::jmin (sidebarWidth, getWidth()), getHeight()).reduced (sidebarMargin);

    for (const auto& row : getSidebarRows())
    {
        const auto taken = area.removeFromTop (row.height);
        if (row.component != nullptr)
            row.component->setBounds (taken);
    }
}

void MainComponent::layoutHeader (juce::Rectangle<int>& content)
{
    auto row = content.removeFromTop (44);

    // Right to left; a hidden control takes neither its width nor its gap.
    for (const auto& slot : getHeaderSlots())
    {
        if (! slot.component->isVisible())
            continue;
        slot.component->setBounds (row.removeFromRight (slot.width));
        row.removeFromRight (slot.gap);
    }

    // The takeover canvases' buttons, 8 pixels a character plus 24, within what is left.
    for (auto& entry : mods.takeoverCanvases)
    {
        const int wanted = juce::jlimit (60, 140, 8 * entry.header->getButtonText().length() + 24);
        entry.header->setBounds (row.removeFromRight (juce::jmin (wanted, row.getWidth())));
        row.removeFromRight (juce::jmin (8, row.getWidth()));
    }
    searchBox.setBounds (row);
}

void MainComponent::resized()
{
    const int sidebar = juce::jmin (sidebarWidth, getWidth());
    backgroundLayer.setBounds (getLocalBounds());
    layoutSidebar();

    auto content = juce::Rectangle<int> (sidebar + contentMargin, contentMargin,
                                         juce::jmax (0, getWidth() - sidebar - 2 * contentMargin),
                                         juce::jmax (0, getHeight() - 2 * contentMargin));
    layoutHeader (content);
    content.removeFromTop (14);

    // Every page but the Board fills the page area; the Board page places its selector bar and
    // playback row above its grid itself.
    for (auto* viewport : getPageViewports())
        if (viewport != &boardPage->boardViewport)
            viewport->setBounds (content);
    boardPage->setBounds (content);
    boardPage->resized(); // also when only the Tab Echo panel came or went
    mods.takeoverView.setBounds (content);
    if (mods.activeTakeoverCanvas != nullptr)
        mods.activeTakeoverCanvas->setBounds (mods.takeoverView.getLocalBounds());

    fxRackContent.layoutFxRackPage (fxRackViewport.getPageWidth());
    settingsContent->layoutSettingsPage (settingsViewport.getPageWidth());
    visualizerContent.layoutVisualizerPage (visualizerViewport.getPageWidth(), visualizerViewport.getHeight());
    modsContent.layoutModsPage (modsViewport.getPageWidth());
    if (synthContent != nullptr)
        synthContent->layoutSynthPage (synthViewport.getPageWidth());
    themes.layoutThemesPage (themesViewport.getPageWidth());
    if (ttsContent != nullptr)
        ttsContent->layoutTtsPage (ttsViewport.getPageWidth());

    jellyfishOverlay.setBounds (getLocalBounds());
    if (modderView != nullptr)
        modderView->setBounds (getLocalBounds());
    if (auto* overlay = modScans.getReloadOverlay())
        overlay->setBounds (getLocalBounds());
}

void MainComponent::hidePagesForTakeover()
{
    const auto viewports = getPageViewports();
    const auto buttons = getTabButtons();
    for (size_t i = 0; i < viewports.size(); ++i)
    {
        viewports[i]->setVisible (false);
        buttons[i]->setToggleState (false, juce::dontSendNotification);
    }
    boardPage->setVisible (false);
    if (tabEchoPanel != nullptr)
        tabEchoPanel->setVisible (false);
    importButton.setVisible (false);
}
