// The Synth, TTS and Visualizer pages as the main window builds them: each page is its own component; the
// main component owns it, hands it the engines and keeps the sidebar's song list in step.

#include "App/MainComponent.h"

#include "App/SettingsPage.h"
#include "Speech/TtsPage.h"
#include "Synth/SynthPage.h"
#include "UI/ThemePalette.h"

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
