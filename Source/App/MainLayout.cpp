// The frame of the main window: the sidebar and the header row wired, tab selection, the main
// layout, the background, the quick presets and the translation pass.

#include "App/MainComponent.h"

#include "App/QuickPresets.h"
#include "App/SettingsPage.h"
#include "Audio/TabEchoPanel.h"
#include "Soundboard/BoardController.h"
#include "Soundboard/BoardPage.h"
#include "Speech/TtsPage.h"
#include "Synth/SongLibrary.h"
#include "Synth/SynthPage.h"
#include "UI/ModderView.h"
#include "UI/SupportPopup.h"
#include "UI/ThemePalette.h"

#include <map>

namespace
{
    constexpr int contentMargin = 18;   // around the header and the pages
}

//==============================================================================
void MainComponent::buildFrame()
{
    sidebar.build (*this, tezmo::ui::Sidebar::Actions {
        [this] { deviceSelection.refreshDeviceLists(); },
        [this] { toggleEngine(); },
        [this]
        {
            tezmo::applyQuickPreset (engine.params, sidebar.quickPresetCombo.getText());
            fxParamsChanged();
            updateRichPresence();
        },
        [this]
        {
            if (songManager != nullptr)
                songManager->playSong (sidebar.quickSongCombo.getText());
            updateRichPresence();
        },
        [this]
        {
            if (songManager != nullptr)
                songManager->stopSong();
            updateRichPresence();
        },
        [this]
        {
            juce::SystemClipboard::copyTextToClipboard (tezmo::ui::communityInviteUrl);
            showToast ("Discord invite link copied to clipboard!", 420, 1800);
        },
        [this] (bool on) { deviceBlock.monitorEnabled.store (on); },
        [this] (float volume) { monitorOutput.volume.store (volume); } },
        tezmo::ui::SynthPage::getSongNames (songManager.get()));
    deviceSelection.wire();
    // The buffer line shows the size the main device opened with.
    deviceSelection.onMainDeviceChanged = [this] { experimentalAndPerformance.mainDeviceChanged(); };

    header.build (*this, [this] (int tab) { selectTab (tab); });
}

void MainComponent::repaintThemedPages()
{
    tezmo::ui::refreshThemedComponents (*this);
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
    for (int i = 0; i < (int) viewports.size(); ++i)
        viewports[(size_t) i]->setVisible (i == index);
    header.showSelectedTab (index);

    boardPage->setVisible (index == 0);
    if (tabEchoPanel != nullptr)
    {
        tabEchoPanel->setVisible (index == 0);
        if (index == 0)
            tabEchoPanel->refreshFromState();
    }

    header.importButton.setVisible (index == 0);

    mods.hideTakeover();

    resized();
    updateRichPresence();
}

//==============================================================================
void MainComponent::refreshEngineButton()
{
    sidebar.showEngineState (deviceBlock.engineRunning.load(), languageManager.translate ("startEngine"));
}

void MainComponent::toggleEngine()
{
    deviceBlock.engineRunning.store (! deviceBlock.engineRunning.load());
    refreshEngineButton();
}

//==============================================================================
void MainComponent::applyTranslations()
{
    std::map<juce::String, juce::Button*> buttons {
        { "boardTab", &header.boardTabButton }, { "fxRackTab", &header.fxRackTabButton },
        { "settingsTab", &header.settingsTabButton }, { "visualizerTab", &header.visualizerTabButton },
        { "modsTab", &header.modsTabButton }, { "synthTab", &header.synthTabButton },
        { "themeCreatorTab", &header.themesTabButton }, { "ttsTab", &header.ttsTabButton },
        { "importButton", &header.importButton }, { "stopAllSounds", &header.stopAllSoundsButton },
        { "stopSong", &sidebar.stopSongButton }, { "support", &sidebar.supportButton },
        { "refreshDevices", &sidebar.refreshDevicesButton }, { "fxReset", &fxRackContent.resetFxButton },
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
void MainComponent::paint (juce::Graphics& g)
{
    const auto& palette = tezmo::ThemePalette::getCurrent();
    // Being opaque, this component is painted without the window under it: a see-through theme
    // background goes over the window's own colour here.
    if (auto* window = windowUnderSeeThroughBackground())
        g.fillAll (window->getBackgroundColour());
    backdrop.paint (g, getWidth(), getHeight(), juce::Colour (palette.bg));
    // At x 300 even when the window is narrower than the sidebar.
    g.setColour (juce::Colour (palette.stroke));
    g.fillRect (tezmo::ui::Sidebar::width, 0, 1, getHeight());
}

juce::ResizableWindow* MainComponent::windowUnderSeeThroughBackground()
{
    if (juce::Colour (tezmo::ThemePalette::getCurrent().bg).isOpaque())
        return nullptr;
    return findParentComponentOfClass<juce::ResizableWindow>();
}

juce::uint64 MainComponent::backdropStamp()
{
    // The size is the background layer's own.
    const auto& palette = tezmo::ThemePalette::getCurrent();
    auto stamp = ((juce::uint64) palette.bg << 32) | (juce::uint64) palette.stroke;
    if (auto* window = windowUnderSeeThroughBackground())
        stamp ^= ((juce::uint64) window->getBackgroundColour().getARGB() + 1) * 0x9e3779b97f4a7c15ull;
    return stamp;
}

juce::Point<int> MainComponent::getMinimumSize()
{
    return { tezmo::ui::Sidebar::width + contentMargin + header.getMinimumWidth() + contentMargin,
             sidebar.getMinimumHeight() };
}

void MainComponent::resized()
{
    const int sidebarWidth = juce::jmin (tezmo::ui::Sidebar::width, getWidth());
    backgroundLayer.setBounds (getLocalBounds());
    sidebar.layout ({ 0, 0, sidebarWidth, getHeight() });

    auto content = juce::Rectangle<int> (sidebarWidth + contentMargin, contentMargin,
                                         juce::jmax (0, getWidth() - sidebarWidth - 2 * contentMargin),
                                         juce::jmax (0, getHeight() - 2 * contentMargin));
    // The App Mods' takeover buttons share the header row.
    std::vector<juce::Button*> takeoverButtons;
    for (auto& entry : mods.takeoverCanvases)
        takeoverButtons.push_back (entry.header.get());
    header.layout (content.removeFromTop (tezmo::ui::HeaderBar::height), takeoverButtons);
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
    toasts.layoutNotices();
}

void MainComponent::keepCoveringAsImages()
{
    // The children from the background layer up to the jellyfish overlay are kept as images
    // while the picture changes much from frame to frame; the overlay and what was added in front
    // of it later (the Modder View, toasts, tooltips) draw themselves over them. A picture that
    // changes little (or is still) repaints little of the window at a frame, straight: kept images
    // would cost every other repaint (a colour-cycling step) more than they save.
    constexpr float keepFromChangingShare = 0.25f;
    const bool keep = backgroundLayer.isShowingPicture() && backgroundLayer.getChangingShare() > keepFromChangingShare;
    std::vector<juce::Component*> covering, inFront;
    bool front = false;
    for (auto* child : getChildren())
    {
        front = front || child == &jellyfishOverlay;
        if (child != &backgroundLayer)
            (front ? inFront : covering).push_back (child);
    }
    tezmo::ui::keepAsImages (covering, keep);
    tezmo::ui::keepAsImages (inFront, false);

    if (keep)
        backgroundLayer.setFront ({ [this] { return tezmo::ui::opaqueAreaOfKeptChildren (*this); },
                                    // The layer fills this component: their grids are one.
                                    [this] (const tezmo::ui::PixelGrid& grid) { return tezmo::ui::updateKeptChildren (*this, grid); } });
    else
        backgroundLayer.setFront ({});
}

void MainComponent::childrenChanged()
{
    // Members add children while they are being built; nothing is kept before a picture shows,
    // and nothing once the window is going (a member leaving may be half destroyed).
    if (! closing && backgroundLayer.isShowingPicture())
        keepCoveringAsImages();
}

void MainComponent::hidePagesForTakeover()
{
    for (auto* viewport : getPageViewports())
        viewport->setVisible (false);
    header.showSelectedTab (-1);
    boardPage->setVisible (false);
    if (tabEchoPanel != nullptr)
        tabEchoPanel->setVisible (false);
    header.importButton.setVisible (false);
}
