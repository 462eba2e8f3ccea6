#pragma once

// The Settings page with the controllers of its settings groups (performance and experimental,
// startup sound, rich presence, background), built without the main window from the save files
// of the test's own working folder. Also the helpers that find a row of a Settings page and read
// a saved setting, for these tests and for those that check the page inside the window.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>

#include "App/ExperimentalAndPerformanceSettings.h"
#include "App/PresenceAndBackgroundSettings.h"
#include "App/SaveStore.h"
#include "App/SettingsPage.h"
#include "App/StartupSound.h"
#include "App/UiTick.h"
#include "Audio/AudioDevices.h"
#include "Audio/FxParams.h"
#include "Audio/MonitorOutput.h"
#include "Audio/SystemAudioCapture.h"
#include "FreshWorkingDirectory.h"
#include "HotkeyRig.h"
#include "TestDevices.h"
#include "Services/DiscordRichPresence.h"
#include "Themes/BackgroundLayer.h"
#include "Themes/LanguageManager.h"
#include "Themes/RgbEngine.h"
#include "Themes/ThemeManager.h"
#include "Themes/UiPresetManager.h"
#include "UI/DialogHost.h"
#include "UI/JellyfishOverlay.h"
#include "UI/LookAndFeel.h"

namespace tezmo::test
{

/** The row whose caption or toggle text starts with the text, or whose button text is the text. */
inline ui::FxSection::Row& settingsRow (ui::SettingsPage& page, const juce::String& text)
{
    for (auto& section : page.settingsSections)
        for (auto& r : section->rows)
            if (r->label.getText().startsWith (text) || (r->isToggle && r->toggle.getButtonText().startsWith (text))
                || (r->isButton && r->button.getButtonText() == text))
                return *r;
    ADD_FAILURE() << "no row " << text;
    static ui::FxSection::Row none;
    return none;
}

/** One key of a save file in the working folder; void when the file or the key is missing. */
inline juce::var savedSetting (const char* fileName, const char* key)
{
    const auto text = juce::File::getCurrentWorkingDirectory().getChildFile (fileName).loadFileAsString();
    auto root = SaveStore::parseSaveText (text);
    return root != nullptr ? root->getProperty (key) : juce::var();
}

/** The Settings page and the controllers that own its settings groups, over the real engines they
    act on. The constructor starts them in the window's order: the groups are read, the page is
    built and wired, the settings are applied, the startup sound is armed, the presence
    client told the saved choice and the saved background set decoding. */
struct SettingsPageRig : HotkeyRig
{
    SettingsPageRig()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        dialogs.showWindows = false;
        experimentalAndPerformance.load();
        presenceAndBackground.load();
        startupSound.load();

        page = std::make_unique<ui::SettingsPage> (ui::SettingsPage::Context {
            params, recorder, hotkeys, themes, uiPresets, languages, saveStore, experimentalAndPerformance.experimental,
            experimentalAndPerformance.performance, advancedMode, splashStyleIndex, recordingsFolder });
        experimentalAndPerformance.attach (*page);
        presenceAndBackground.attach (*page);
        startupSound.attach (*page);
        page->buildSettingsPage();
        presenceAndBackground.showStatus();
        startupSound.showStatus();

        experimentalAndPerformance.applyExperimental();
        experimentalAndPerformance.applyPerformance();
        startupSound.play();
        richPresence.setEnabled (presenceAndBackground.richPresenceEnabled);
        presenceAndBackground.start();
    }

    /** The buffer size is applied on the device thread, and shown when it answers. */
    bool devicesAnswered() { return test::settleDevices (devices.main, devices.thread); }

    ~SettingsPageRig()
    {
        page.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Builds the sections again and applies the settings again, as the window's rebuild does. */
    void rebuild()
    {
        page->clearSections();
        page->buildSettingsPage();
        presenceAndBackground.showStatus();
        startupSound.showStatus();
        experimentalAndPerformance.applyExperimental();
        experimentalAndPerformance.applyPerformance();
    }

    FxParams params;
    ui::LookAndFeel lookAndFeel;
    ThemeManager themes { lookAndFeel };
    UiPresetManager uiPresets;
    LanguageManager languages;
    ui::RgbEngine rgb { lookAndFeel, themes };

    // The window's devices, on their thread; none opens unless a test has it do so.
    test::SilentVoice voice;
    MonitorOutput monitorOutput;
    SystemAudioCapture capture;
    AudioDevices devices { voice, monitorOutput, capture };
    ui::BackgroundLayer background;
    ui::JellyfishOverlay jellyfish;
    UiTick uiTick;
    juce::Component dialogParent;
    ui::DialogHost dialogs { dialogParent };
    DiscordRichPresence richPresence; // never started: only its switch is read

    ExperimentalAndPerformanceSettings experimentalAndPerformance { saveStore, { devices.main, rgb, background, jellyfish, uiTick } };
    PresenceAndBackgroundSettings presenceAndBackground { saveStore, background, dialogs, richPresence };
    StartupSound startupSound { saveStore, dialogs };

    bool advancedMode = false;
    int splashStyleIndex = 0;
    std::unique_ptr<ui::SettingsPage> page;
};

/** A fresh working folder with the settings rig started in it; restart() builds it again from
    the files saved so far, as the next start of the program would. */
class SettingsPageFixture : public ::testing::Test
{
protected:
    void SetUp() override { restart(); }
    void TearDown() override { rig.reset(); }

    void restart()
    {
        rig.reset();
        rig = std::make_unique<SettingsPageRig>();
    }

    ui::SettingsPage& page() { return *rig->page; }
    ui::FxSection::Row& row (const juce::String& text) { return settingsRow (page(), text); }

    FreshWorkingDirectory work; // no save files of an earlier test
    std::unique_ptr<SettingsPageRig> rig;
};

} // namespace tezmo::test
