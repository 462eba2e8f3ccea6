// How the main window's parts reach each other: the App Mods' hooks and queries, the UI tick's
// steps in their order, the rest of "Reload All Mods", and the small extras (the Modder View,
// the jellyfish and the video page).

#include "App/MainComponent.h"

#include "App/AppModHostHooks.h"
#include "App/SettingsPage.h"
#include "Soundboard/BoardController.h"
#include "Soundboard/BoardPage.h"
#include "Synth/SynthPage.h"
#include "UI/DesktopOpener.h"
#include "UI/ModderView.h"
#include "UI/ThemePalette.h"

namespace
{
    // Opened by five quick presses of Ctrl+P.
    const char* const videoPageUrl = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
}

void MainComponent::wireAppModQueries()
{
    // The host hooks receive three callbacks: one to read the current tab, one to select a tab,
    // and one to reload all mods.
    tezmo::installAppModHostHooks (appModHost, dialogs, appModQueries, updateChecker,
                                   { [this] { return currentTab; }, [this] (int tab) { selectTab (tab); },
                                     [this] { reloadAllMods(); } });
    // Hotkey text goes to the App Mod host, and the host's result is returned to the hotkey
    // handler.
    hotkeys->appModHotkey = [this] (const juce::String& text) { return appModHost.handleHotkey (text); };

    appModQueries.glitchEffects = [this] { return getGlitchEffects(); };
    appModQueries.fxParamsChanged = [this] { fxParamsChanged(); };
    // Mods get the address of the monitor's atomic volume and write it directly.
    appModQueries.monitorVolume = &monitorOutput.volume; // the monitor's one volume
    appModQueries.showMonitorVolume = [this] (float volume)
    {
        // dontSendNotification moves the slider without firing its own change callback.
        sidebar.monitorVolumeSlider.setValue (volume, juce::dontSendNotification);
    };
    appModQueries.switchBoard = [this] (int index) { board->switchBoard (index); };
    appModQueries.holdSynthTone = [this] (bool on, float frequency)
    {
        // Without a Synth page these calls do nothing.
        if (synthContent != nullptr)
            synthContent->setHoldToneFromOutside (on, frequency);
    };
    appModQueries.resetSynthPatch = [this]
    {
        if (synthContent != nullptr)
            synthContent->resetSynthPatch();
    };
    appModQueries.richPresenceEnabled = [this] { return presenceAndBackground.richPresenceEnabled; };
    appModQueries.setRichPresenceEnabled = [this] (bool on)
    {
        // Turning presence on or off from a mod also saves the choice.
        presenceAndBackground.setRichPresenceEnabled (on);
        presenceAndBackground.saveRichPresenceChoice();
    };
}

void MainComponent::registerUiTickSteps()
{
    // The UI tick steps are registered in this order: meters, mods, board cards, presence,
    // recording clock, focus reclaim, visualizer.
    uiTick.addStep ([this]
    {
        // Peaks are read with relaxed loads, because only the latest value matters for the meter.
        sidebar.showMeters (engine.peakLeft.load (std::memory_order_relaxed), engine.peakRight.load (std::memory_order_relaxed),
                            engine.cpuLoadPercent.load());
    });
    uiTick.addStep ([this] { mods.tick(); });
    uiTick.addStep ([this] { boardPage->tickCards(); });
    uiTick.addStep ([this] { presence.tick(); });
    uiTick.addStep ([this]
    {
        // When nothing is recording, the label keeps whatever it last showed.
        if (! micRecorder->isRecording())
            return;
        auto& recordHotkeyLabel = settingsContent->recordHotkeyLabel;
        recordHotkeyLabel.setText (micRecorder->runningClockText(), juce::dontSendNotification);
        tezmo::ui::setTextRole (recordHotkeyLabel, tezmo::ui::TextRole::danger);
    });
    // The flag tells the reclaim whether a hotkey binding is being recorded.
    uiTick.addStep ([this] { experimentalAndPerformance.reclaimFocus (*this, hotkeys->bindMode != 0); });
    uiTick.addStep ([this]
    {
        // Only the Visualizer tab's shown display is fed; hidden ones keep their last picture.
        if (currentTab == 3)
            visualizerContent.updateFromEngine();
    });
}

void MainComponent::reloadAfterModScan (const tezmo::ModScanController::Progress& progress)
{
    // Each app mod loaded reports its done/total count under one stage name. The stages that
    // follow report 0, 0, meaning no count.
    appModHost.loadAll (folders.appMods, [progress] (int done, int total) { progress ("Loading app mods", done, total); });

    progress ("Reloading themes", 0, 0);
    themes.reloadUserThemes();
    // Reloaded themes may change the layout and colours, so everything is laid out and repainted.
    resized();
    repaintThemedPages();

    progress ("Reloading language mods", 0, 0);
    languageManager.reloadUserLanguages (folders.languages);
    applyTranslations();

    mods.rebuildDllModsList();
    // The Settings page is rebuilt after themes, languages and mod lists are reloaded. Presence is
    // updated last.
    rebuildSettingsPage();
    updateRichPresence();
}

void MainComponent::fxParamsChanged()
{
    fxRackContent.refreshFromParams();
}

void MainComponent::reportProgress (const juce::String& stage, int done, int total)
{
    // Without a splash callback, progress is dropped.
    if (splashProgress)
        splashProgress (stage, done, total);
}

//==============================================================================
void MainComponent::wireExtras()
{
    hotkeys->toggleModderView = [this] { toggleModderView(); };
    hotkeys->addJellyfish = [this] { jellyfishOverlay.addJellyfish(); };
    // The lambda captures nothing, because the page address is a file-level constant.
    hotkeys->openVideoPage = [] { tezmo::ui::openWebPage (videoPageUrl); };
}

void MainComponent::toggleModderView()
{
    if (! advancedMode)
    {
        // While mods reload the overlay covers the window: a hint drawn over it would only hide
        // the reload's progress.
        if (modScans.getReloadOverlay() == nullptr)
            showToast ("Modder View needs Advanced Mode (Settings -> General) switched on first.", 520, 2200);
        return;
    }

    // A second call closes an open Modder View.
    if (modderView != nullptr)
    {
        closeModderView();
        return;
    }

    modderView = std::make_unique<tezmo::ui::ModderView> (*this);
    // The view covers the whole window and takes clicks itself, not through children. It is
    // brought to the front with keyboard focus, so keys reach it.
    modderView->setInterceptsMouseClicks (true, false);
    modderView->setWantsKeyboardFocus (true);
    modderView->setMouseCursor (juce::MouseCursor::CrosshairCursor);
    addAndMakeVisible (*modderView);
    modderView->setBounds (getLocalBounds());
    modderView->toFront (true);
    modderView->grabKeyboardFocus();
}

void MainComponent::closeModderView()
{
    if (modderView == nullptr)
        return;
    // The view is removed from the children before being destroyed, so the component never keeps a
    // pointer to a deleted child.
    removeChildComponent (modderView.get());
    modderView.reset();
}
