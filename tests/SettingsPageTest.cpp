#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/DeviceSelection.h"
#include "App/JsonFiles.h"
#include "Audio/MonitorOutput.h"
#include "Platform/AudioDeviceSetup.h"
#include "UI/LookAndFeel.h"
#include "FreshWorkingDirectory.h"
#include "MainComponentTestAccess.h"
#include "SettingsDevices.h"
#include "SettingsPageFixture.h"
#include "ScopedAlsaConfig.h"
#include "UI/ThemePalette.h"

using tezmo::ui::FxSection;

namespace
{
    void choose (FxSection::Row& r, int index) { r.combo.setSelectedItemIndex (index, juce::sendNotificationSync); }
    void click (juce::Button& b) { b.onClick(); }

    using tezmo::test::savedSetting;

    // The page's own logic and its settings groups' controllers, without the window.
    using SettingsPageTest = tezmo::test::SettingsPageFixture;

    // How the window holds the page and wires it to the tabs, the themes and the translations.
    class SettingsInMain : public tezmo::test::MainComponentFixture
    {
    protected:
        tezmo::test::FreshWorkingDirectory work; // no save files of an earlier test

        tezmo::ui::SettingsPage& page() { return access->settings(); }
        FxSection::Row& row (const juce::String& text) { return tezmo::test::settingsRow (page(), text); }
    };
}

TEST_F (SettingsPageTest, LayoutPlacesSectionsAndControlsBetweenThem)
{
    auto& p = page();
    ASSERT_EQ (p.settingsSections.size(), 7u);
    p.layoutSettingsPage (1000);

    std::vector<int> heights;
    for (auto& s : p.settingsSections)
        heights.push_back (s->getHeight());
    EXPECT_EQ (heights, (std::vector<int> { 388, 94, 178, 136, 220, 178, 94 }));
    EXPECT_EQ (p.settingsSections[3]->title, "Recorder");
    EXPECT_EQ (p.settingsSections[3]->getBounds(), juce::Rectangle<int> (0, 1234, 1000, 136));
    EXPECT_EQ (p.experimentalStatusLabel.getBounds(), juce::Rectangle<int> (0, 1824, 1000, 36));
    EXPECT_EQ (p.experimentalWarningLabel.getBounds(), juce::Rectangle<int> (0, 1532, 1000, 48));
    EXPECT_EQ (p.rezaVedurWidget.getBounds(), juce::Rectangle<int> (0, 834, 320, 220));
    EXPECT_EQ (p.settingsSections[6]->getY(), p.bufferStatusLabel.getBottom() + 10);
    EXPECT_EQ (p.getHeight(), p.settingsSections[6]->getBottom() + 14);

    // Narrow: the head takes the full width; the background buttons share it 2/3 to 1/3, each
    // 4 pixels short.
    p.layoutSettingsPage (300);
    EXPECT_EQ (p.rezaVedurWidget.getWidth(), 300);
    EXPECT_EQ (p.loadBackgroundButton.getBounds(), juce::Rectangle<int> (0, 466 + 94 + 38, 196, 30));
    EXPECT_EQ (p.clearBackgroundButton.getBounds(), juce::Rectangle<int> (204, 466 + 94 + 38, 96, 30));
}

TEST_F (SettingsInMain, PageLiesInTheSettingsTabsFrameAtItsWidth)
{
    // The page lies in the Settings tab's frame, and the resize lays it out at the frame's width.
    auto& p = page();
    EXPECT_EQ (access->viewports()[2]->getViewedComponent(), &p);
    main->setSize (1280, 860);
    main->resized();
    EXPECT_EQ (p.getWidth(), access->viewports()[2]->getPageWidth());
}

TEST_F (SettingsPageTest, RowsWriteTheirSettingsAtOnce)
{
    // Loading screen: the next start reads it.
    choose (row ("Loading Screen"), 8);
    EXPECT_EQ (row ("Loading Screen").combo.getText(), "Cyan");
    EXPECT_EQ ((int) savedSetting ("tezmo_ui_prefs.json", "splashStyle")["style"], 8);

    // Target slot: item index - 1.
    for (const auto& [item, target] : { std::pair { 1, 0 }, std::pair { 100, 99 }, std::pair { 0, -1 } })
    {
        choose (row ("Target Slot"), item);
        EXPECT_EQ (rig->recorder.recordTargetChoice, target) << item;
    }

    // RezaVedur: the rows and the head write the parameters; a drag moves the slider along.
    row ("Enable RezaVedur").toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (rig->params.rezaVedurEnabled.load());
    row ("Width").slider.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig->params.rezaVedurWidth.load(), 0.3f);
    page().rezaVedurWidget.setSize (220, 220);
    page().rezaVedurWidget.onAzimuthChanged (90.0f);
    EXPECT_FLOAT_EQ (rig->params.rezaVedurAzimuth.load(), 90.0f);
    EXPECT_EQ (row ("Azimuth (deg)").slider.getValue(), 90.0);
    EXPECT_EQ (row ("Azimuth (deg)").label.getText(), "Azimuth (deg): 90");

    // The UI preset is saved as a selection.
    ASSERT_GT (row ("UI Preset").combo.getNumItems(), 1);
    choose (row ("UI Preset"), 1);
    EXPECT_EQ (savedSetting ("tezmo_ui_prefs.json", "uiPreset")["uiPreset"].toString(), row ("UI Preset").combo.getText());
}

TEST_F (SettingsInMain, ThemeRowAppliesAndSavesTheTheme)
{
    // Theme: applied, saved, the palette changed.
    const auto before = tezmo::ThemePalette::getCurrent().accent;
    auto& theme = row ("Theme").combo;
    ASSERT_GT (theme.getNumItems(), 1);
    choose (row ("Theme"), 1);
    EXPECT_EQ (savedSetting ("tezmo_ui_prefs.json", "theme")["theme"].toString(), theme.getText());
    EXPECT_NE (tezmo::ThemePalette::getCurrent().accent, before);
    access->themes().chooseTheme ("Default Green");
}

TEST_F (SettingsPageTest, RecordHotkeyDoubleTapRemovesItAndSlowTapsBind)
{
    auto& hotkeys = rig->hotkeys;
    auto& label = page().recordHotkeyLabel;
    hotkeys.recordHotkey = "ctrl + r";
    rig->rebuild();
    EXPECT_TRUE (label.getText().startsWith ("Record hotkey: CTRL + R. Click a "));

    juce::uint32 now = 5000;
    page().millisecondCounter = [&now] { return now; };

    // Taps 400 ms apart each start a capture.
    click (page().setRecordHotkeyButton);
    EXPECT_EQ (hotkeys.bindMode, 2);
    EXPECT_EQ (label.getText(), "Press a key combo for Start/Stop Recording... (Esc to cancel)");
    now += 400;
    click (page().setRecordHotkeyButton);
    EXPECT_EQ (hotkeys.bindMode, 2);
    EXPECT_EQ (hotkeys.recordHotkey, "ctrl + r");

    // A second tap within 400 ms ends the capture and removes the hotkey; once more, there is
    // none to remove.
    now += 399;
    click (page().setRecordHotkeyButton);
    EXPECT_EQ (hotkeys.bindMode, 0);
    EXPECT_TRUE (hotkeys.recordHotkey.isEmpty());
    EXPECT_EQ (label.getText(), "Record hotkey removed.");
    EXPECT_EQ (tezmo::loadJsonObject (rig->saveStore.getStagedFile ("recordHotkey"))["hotkey"].toString(), "");

    now += 1000;
    click (page().setRecordHotkeyButton);
    now += 10;
    click (page().setRecordHotkeyButton);
    EXPECT_EQ (hotkeys.bindMode, 0);
    EXPECT_EQ (label.getText(), "No record hotkey to remove.");
    rig->rebuild();
    EXPECT_EQ (label.getText(), tezmo::ui::SettingsPage::recordHotkeyText ({}));
}

TEST_F (SettingsInMain, LeavingAdvancedModeOnAHiddenTabShowsSettings)
{
    auto& advanced = row ("Advanced Mode").toggle;
    EXPECT_FALSE (advanced.getToggleState());
    EXPECT_FALSE (access->tabs()[3]->isVisible());

    advanced.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (access->advancedMode());
    EXPECT_TRUE (access->tabs()[3]->isVisible());
    EXPECT_TRUE (access->tabs()[6]->isVisible());
    main->selectTab (3);

    advanced.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (access->tabs()[3]->isVisible());
    EXPECT_FALSE (access->tabs()[6]->isVisible());
    EXPECT_EQ (main->getCurrentTab(), 2);
    EXPECT_TRUE (access->viewports()[2]->isVisible());
}

TEST_F (SettingsPageTest, RebuildStartsRowsAtTheLiveValues)
{
    auto& recorder = rig->recorder;
    recorder.recordTargetChoice = 5;
    rig->params.rezaVedurEnabled.store (true);
    rig->params.rezaVedurAzimuth.store (-45.0f);
    recorder.setRecording (true);
    ASSERT_TRUE (recorder.isRecording());

    // No toggle pointer outlives its section.
    page().clearSections();
    EXPECT_EQ (page().recordingToggle, nullptr);
    EXPECT_EQ (page().lowLatencyToggle, nullptr);
    recorder.showRecordingState (false);
    page().buildSettingsPage();

    EXPECT_EQ (row ("Target Slot").combo.getText(), "Slot 6");
    EXPECT_TRUE (page().recordingToggle->getToggleState());
    EXPECT_TRUE (row ("Enable RezaVedur").toggle.getToggleState());
    EXPECT_EQ (row ("Azimuth (deg)").slider.getValue(), -45.0);
    EXPECT_FLOAT_EQ (page().rezaVedurWidget.azimuthDegrees, -45.0f);

    // Starting values were set silently: nothing changed underneath.
    EXPECT_EQ (recorder.recordTargetChoice, 5);
    EXPECT_TRUE (recorder.isRecording());

    // A stop the recorder reports unticks the new toggle.
    recorder.setRecording (false);
    EXPECT_FALSE (page().recordingToggle->getToggleState());
}

TEST_F (SettingsPageTest, NoSaveFilesStartsWithTheDefaults)
{
    EXPECT_EQ (rig->uiTick.getTimerInterval(), 50);
    EXPECT_TRUE (rig->uiTick.isTimerRunning());
    ASSERT_TRUE (rig->devicesAnswered());
    EXPECT_EQ (page().bufferStatusLabel.getText(), "Buffer: driver default");
    EXPECT_EQ (page().experimentalStatusLabel.getText(), "Experimental features are OFF (default, recommended).");
    for (auto* toggle : { page().uncappedRgbToggle, page().lowLatencyToggle, page().autoReclaimFocusToggle })
    {
        ASSERT_NE (toggle, nullptr);
        EXPECT_FALSE (toggle->isEnabled());
        EXPECT_NEAR (toggle->getAlpha(), 0.45f, 0.005f); // kept as a byte
    }
    EXPECT_EQ (rig->rgb.getFrameRate(), 60);

    // The master switch enables the options and is saved.
    row ("Enable Experimental Features").toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (page().lowLatencyToggle->isEnabled());
    EXPECT_FLOAT_EQ (page().lowLatencyToggle->getAlpha(), 1.0f);
    EXPECT_TRUE (page().experimentalStatusLabel.getText().startsWith ("Experimental features are ON."));
    EXPECT_TRUE ((bool) savedSetting ("tezmo_behavior_prefs.json", "experimental")["enabled"]);

    // Uncapped colour cycling, unless effects are reduced; the UI rate choice restarts the tick.
    page().uncappedRgbToggle->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rig->rgb.getFrameRate(), 144);
    row ("Reduce Visual Effects").toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rig->rgb.getFrameRate(), 15);
    choose (row ("UI Refresh Rate"), 2);
    EXPECT_EQ (rig->uiTick.getTimerInterval(), 33);
    const auto perf = savedSetting ("tezmo_behavior_prefs.json", "performance");
    EXPECT_TRUE ((bool) perf["reducedEffects"]);
    EXPECT_EQ ((int) perf["uiRateIndex"], 2);
}

TEST_F (SettingsPageTest, RefusedBufferPutsThePreviousSetupBack)
{
    tezmo::test::FakeDeviceControl fake;
    auto& path = rig->devices.main;
    ASSERT_TRUE (tezmo::test::useRefusingDevice (path, rig->devices.thread, fake));
    // Read on the message thread once the device thread is done with it.
    auto& devices = path.getDeviceManager();
    const auto settled = [&] { return tezmo::test::settleDevices (path, rig->devices.thread); };
    ASSERT_EQ (path.getState().bufferSize, 256);

    // The driver's default again does not restart the device.
    const int opens = fake.opens;
    rig->experimentalAndPerformance.applyPerformance();
    rig->experimentalAndPerformance.applyExperimental();
    ASSERT_TRUE (settled());
    EXPECT_EQ (fake.opens, opens);
    EXPECT_EQ (page().bufferStatusLabel.getText(), "Buffer: driver default");

    row ("Enable Experimental Features").toggle.setToggleState (true, juce::sendNotificationSync);
    page().lowLatencyToggle->setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (settled());

    EXPECT_EQ (page().experimentalStatusLabel.getText(), "Low-latency buffer failed (boom), reverted.");
    EXPECT_EQ (tezmo::ui::labelTextColour (page().experimentalStatusLabel).getARGB(),
               tezmo::ThemePalette::getCurrent().danger);
    EXPECT_FALSE (rig->experimentalAndPerformance.experimental.lowLatency);
    EXPECT_FALSE (page().lowLatencyToggle->getToggleState());
    EXPECT_FALSE ((bool) savedSetting ("tezmo_behavior_prefs.json", "experimental")["lowLatency"]);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (devices.getCurrentAudioDevice()->isPlaying());
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);

    // The failure stays while the master switch is on.
    page().uncappedRgbToggle->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (page().experimentalStatusLabel.getText(), "Low-latency buffer failed (boom), reverted.");

    // The same for the buffer size choice; a later success replaces the failure line.
    choose (row ("Audio Buffer Size"), 2);
    ASSERT_TRUE (settled());
    EXPECT_EQ (page().bufferStatusLabel.getText(), "Buffer size change failed (boom).");
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    choose (row ("Audio Buffer Size"), 4);
    ASSERT_TRUE (settled());
    EXPECT_EQ (page().bufferStatusLabel.getText(), "Buffer: 512 samples");
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);

    // With a device that takes 128, the low-latency option applies it; the master switch off
    // goes back to the driver's default rather than the Performance choice.
    fake.refusedSize = -1;
    page().lowLatencyToggle->setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (settled());
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 128);
    row ("Enable Experimental Features").toggle.setToggleState (false, juce::sendNotificationSync);
    ASSERT_TRUE (settled());
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (page().experimentalStatusLabel.getText(), "Experimental features are OFF (default, recommended).");
}

TEST_F (SettingsInMain, LanguageChoiceRelabelsThePageButtonsAndIsSaved)
{
    ASSERT_TRUE (access->folders().languages.getChildFile ("test.lang.json").replaceWithText (
        R"({ "name": "Testish", "strings": { "setRecordHotkey": "Aufnahmetaste", "openRecordingsFolder": "Ordner",
             "chooseStartupSound": "Startton", "loadBackground": "Laden", "clearBackground": "Weg" } })"));
    access->languages().reloadUserLanguages (access->folders().languages);

    // The list is taken at build: the new language shows after a rebuild.
    EXPECT_EQ (row ("Language").combo.getNumItems(), 1);
    main->rebuildSettingsPage();
    auto& language = row ("Language").combo;
    ASSERT_EQ (language.getNumItems(), 2);
    choose (row ("Language"), 1);

    auto& p = page();
    EXPECT_EQ (p.setRecordHotkeyButton.getButtonText(), "Aufnahmetaste");
    EXPECT_EQ (p.openRecordingsFolderButton.getButtonText(), "Ordner");
    EXPECT_EQ (p.chooseStartupSoundButton.getButtonText(), "Startton");
    EXPECT_EQ (p.loadBackgroundButton.getButtonText(), "Laden");
    EXPECT_EQ (p.clearBackgroundButton.getButtonText(), "Weg");
    EXPECT_EQ (savedSetting ("tezmo_ui_prefs.json", "language")["language"].toString(), "Testish");
}

TEST_F (SettingsInMain, SavedSettingsAreInForceFromTheStart)
{
    main.reset();
    tezmo::ThemePalette::getCurrent() = tezmo::ThemePalette();
    {
        tezmo::SaveStore store;
        tezmo::saveSettingsGroup (store, tezmo::ExperimentalSettings { true, true, false, true });
        tezmo::saveSettingsGroup (store, tezmo::PerformanceSettings { 9, true, 2 });
    }
    main = std::make_unique<MainComponent> (nullptr);
    main->start();
    access = std::make_unique<MainComponentTestAccess> (MainComponentTestAccess { *main });

    EXPECT_EQ (access->uiTimer().getTimerInterval(), 33);
    EXPECT_EQ (access->rgbEngine().getFrameRate(), 15); // reduced effects win over uncapped
    EXPECT_TRUE (page().autoReclaimFocusToggle->getToggleState());
    EXPECT_TRUE (page().autoReclaimFocusToggle->isEnabled());
    EXPECT_TRUE (row ("Reduce Visual Effects").toggle.getToggleState());
    EXPECT_EQ (row ("UI Refresh Rate").combo.getSelectedItemIndex(), 2);

    // A hand-edited index shows no item and applies the largest size, shown once the device
    // thread has answered.
    EXPECT_EQ (row ("Audio Buffer Size").combo.getSelectedItemIndex(), -1);
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return access->devicesSettled(); }));
    EXPECT_EQ (page().bufferStatusLabel.getText(), "Buffer: 2048 samples");
}

namespace
{
    /** The sidebar's device lists and their controller, with the window's devices on their
        thread, over ALSA reading a configuration of the test's own (no JACK server runs under the
        name the test process gives): two cards, or none at first. */
    class DeviceChoiceTest : public ::testing::Test
    {
    protected:
        void start()
        {
            selection.load();
            selection.wire();
            refresh();
        }

        void refresh()
        {
            selection.refreshDeviceLists();
            ASSERT_TRUE (tezmo::test::pumpUntil ([this] { return ! selection.isBusy() && devices.thread.isIdle(); }))
                << status.getText();
        }

        static juce::String twoCards()
        {
            return "pcm.!default { type null hint { show on description \"Desk card\" } }\n"
                   "pcm.second { type null hint { show on description \"Second card\" } }\n";
        }

        const tezmo::test::FreshWorkingDirectory work;
        const tezmo::test::ScopedAlsaConfig alsaConfig;
        tezmo::SaveStore store;
        tezmo::test::SilentVoice voice;
        tezmo::MonitorOutput monitor;
        tezmo::SystemAudioCapture capture;
        tezmo::AudioDevices devices { voice, monitor, capture };
        juce::ComboBox microphoneCombo, outputCombo, monitorCombo;
        tezmo::ui::StatusLines status;
        tezmo::DeviceSelection selection { devices.main, devices.monitor, store, { microphoneCombo, outputCombo, monitorCombo, status } };
    };
    using DeviceChoiceWithoutDevices = DeviceChoiceTest;
}

TEST_F (DeviceChoiceTest, DeviceChoiceIsSavedAndKeptByARefresh)
{
    ASSERT_TRUE (alsaConfig.write (twoCards()));
    start();
    EXPECT_EQ (outputCombo.getText(), "Desk card");

    outputCombo.setSelectedId (outputCombo.getItemId (1), juce::sendNotificationSync);
    EXPECT_EQ (savedSetting ("tezmo_ui_prefs.json", "device")["out"].toString(), "Second card");

    // "Refresh Devices" keeps the device chosen since the start.
    refresh();
    EXPECT_EQ (outputCombo.getText(), "Second card");
    EXPECT_EQ (devices.main.getState().device.outputName, "Second card");
    EXPECT_EQ (savedSetting ("tezmo_ui_prefs.json", "device")["out"].toString(), "Second card");
}

// The lists and the status line say no device was found instead of showing blanks.
TEST_F (DeviceChoiceWithoutDevices, TheListsAndTheStatusLineSayNoDeviceWasFound)
{
    start();

    EXPECT_FALSE (devices.main.getState().isOpen());
    EXPECT_EQ (status.getText(), tezmo::DeviceSelection::noAudioDeviceText);
    EXPECT_EQ (status.getRole (0), tezmo::ui::TextRole::danger);
    for (auto* combo : { &microphoneCombo, &outputCombo, &monitorCombo })
    {
        EXPECT_EQ (combo->getNumItems(), 0);
        EXPECT_EQ (combo->getTextWhenNothingSelected(), tezmo::DeviceSelection::noDeviceText);
        EXPECT_EQ (combo->getTextWhenNoChoicesAvailable(), tezmo::DeviceSelection::noDeviceText);
    }
}

// A sound card that appears after a start without any device (ALSA's configuration gains a
// device, as when a card is plugged in): "Refresh Devices" lists it and opens it.
TEST_F (DeviceChoiceWithoutDevices, RefreshDevicesOpensACardThatAppearedSinceTheStart)
{
    start();
    ASSERT_FALSE (devices.main.getState().isOpen());

    // ALSA reads a changed configuration at its next open.
    ASSERT_TRUE (alsaConfig.addCard());
    refresh();

    const auto& state = devices.main.getState();
    ASSERT_TRUE (state.isOpen()) << status.getText();
    EXPECT_EQ (state.device.typeName, "ALSA");
    EXPECT_GT (microphoneCombo.getNumItems(), 0);
    EXPECT_GT (outputCombo.getNumItems(), 0);
    EXPECT_EQ (state.device.outputName, outputCombo.getText());
    EXPECT_EQ (status.getText(), "Mic: " + microphoneCombo.getText() + "\nOut: " + outputCombo.getText());
    EXPECT_FALSE (state.stopped);
}
