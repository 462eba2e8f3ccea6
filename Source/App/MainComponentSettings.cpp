// The Settings page as the main window wires it.

#include "App/MainComponent.h"

#include "App/SettingsPage.h"

//==============================================================================
void MainComponent::buildSettingsPage()
{
    // The Context carries the engines, managers and flags the page reads and edits.
    settingsContent = std::make_unique<tezmo::ui::SettingsPage> (tezmo::ui::SettingsPage::Context {
        engine.params, *micRecorder, *hotkeys, themeManager, uiPresetManager, languageManager, saveStore,
        performanceControl.experimental, performanceControl.performance, advancedMode, splashStyleIndex, folders.recordings });

    auto& page = *settingsContent;
    page.onAdvancedModeChanged = [this] (bool on) { setAdvancedMode (on); };
    page.onThemeChosen = [this] (const juce::String& name)
    {
        themes.chooseTheme (name);
        updateRichPresence();
    };
    // A UI preset change only repaints here; nothing is laid out again.
    page.onUiPresetChanged = [this] { repaint(); };
    page.onLanguageChanged = [this] { applyTranslations(); };
    performanceControl.attach (page);
    page.onRecordBindingStarted = [this] { grabKeyboardFocus(); };
    page.onToggleModderView = [this] { toggleModderView(); };
    appearance.attach (page);
    page.onReloadAllMods = [this] { reloadAllMods(); };

    // The callbacks and attach calls come first, so they are already in place when the sections
    // are built.
    page.buildSettingsPage();
    appearance.showStatus();
}

void MainComponent::rebuildSettingsPage()
{
    // The sections are emptied before being built again. Afterwards the status texts are shown
    // again, and the experimental and performance settings are applied again.
    settingsContent->clearSections();
    settingsContent->buildSettingsPage();
    appearance.showStatus();
    performanceControl.applyExperimental();
    performanceControl.applyPerformance();
    const int width = settingsContent->getWidth();
    // A page not yet laid out has width 0, so the main component's width is used instead.
    settingsContent->layoutSettingsPage (width >= 1 ? width : getWidth());
}

void MainComponent::setAdvancedMode (bool on)
{
    advancedMode = on;
    header.setAdvancedMode (on);
    resized();

    // Turning Advanced Mode off while on tab 3 or 6 moves to tab 2. The Modder View is closed
    // because it needs Advanced Mode.
    if (! on && (currentTab == 3 || currentTab == 6))
        selectTab (2);
    if (! on)
        closeModderView();
}

