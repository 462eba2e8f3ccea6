// The App Mods as the main window wires them: the host's callbacks, the text queries, the App Mod
// hotkeys and the App Mod part of the UI tick. The host, its canvases and the queries themselves
// live in Source/Mods.

#include "App/MainComponent.h"
#include "App/TezmoApplication.h"

namespace
{
    // Tab names as App Mods use them, by tab index.
    const char* const appModTabNames[] = { "Board", "FxRack", "Settings", "Visualizer", "Mods", "Synth", "ThemeCreator", "Tts" };
}

void MainComponent::wireAppMods()
{
    appModHost.getAppVersion = [] { return juce::String (tezmo::appVersion); };
    appModHost.getCurrentTab = [this]
    {
        return juce::String (juce::isPositiveAndBelow (currentTab, 8) ? appModTabNames[currentTab] : appModTabNames[0]);
    };
    appModHost.switchTab = [this] (const juce::String& name)
    {
        for (int i = 0; i < 8; ++i)
        {
            if (name.equalsIgnoreCase (appModTabNames[i]))
            {
                selectTab (i);
                return;
            }
        }
    };
    appModHost.showMessage = [this] (const juce::String& text)
    {
        dialogs.showMessage (juce::MessageBoxIconType::InfoIcon, "tezmo", text, "OK");
    };
    appModHost.requestQuit = []
    {
        // As closing the main window does; the quit runs after the mod's call has returned.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };
    appModHost.query = [this] (const juce::String& method, const juce::String& args)
    {
        return handleAppModQuery (method, args);
    };
    appModHost.checkForUpdates = [this] { checkForUpdates(); };
    appModHost.reloadAllMods = [this] { reloadAllMods(); };

    hotkeys->appModHotkey = [this] (const juce::String& text) { return appModHost.handleHotkey (text); };

    appModQueries.glitchEffects = [this] { return getGlitchEffects(); };
    appModQueries.fxParamsChanged = [this]
    {
        if (onFxParamsChanged)
            onFxParamsChanged();
    };
    appModQueries.monitorVolume = &monitorOutput.volume; // the monitor's one volume
    appModQueries.showMonitorVolume = [this] (float volume)
    {
        monitorVolumeSlider.setValue (volume, juce::dontSendNotification);
    };
    appModQueries.switchBoard = [this] (int board) { switchBoard (board); };
    appModQueries.holdSynthTone = [this] (bool on, float frequency)
    {
        if (synthContent != nullptr)
            synthContent->setHoldToneFromOutside (on, frequency);
    };
    appModQueries.resetSynthPatch = [this] { resetSynthPatch(); };
    appModQueries.richPresenceEnabled = [this] { return richPresenceEnabled; };
    appModQueries.setRichPresenceEnabled = [this] (bool on)
    {
        setRichPresenceEnabled (on);
        saveDiscordRpcPrefs();
    };
}

void MainComponent::loadAppMods (const juce::File& folder, const tezmo::ModScanProgress& progress)
{
    appModHost.loadAll (folder, progress);
}

juce::String MainComponent::handleAppModQuery (const juce::String& method, const juce::String& args)
{
    return appModQueries.handle (method, args);
}

void MainComponent::tickAppMods()
{
    appModHost.tickMods();
    for (auto& canvas : appModCanvasComponents)
        canvas->refreshFrame();
    for (auto& entry : takeoverCanvases)
        if (entry.canvas != nullptr)
            entry.canvas->refreshFrame();
}
