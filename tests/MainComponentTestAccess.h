#pragma once

// The one way tests reach inside the main component: MainComponentTestAccess (a friend of
// MainComponent) and MainComponentFixture, which builds the real component on the test process's
// display (OwnDisplay.h, with the JACK server name nobody runs that every test process has). Extend the access struct here as pages join.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "App/MainComponent.h"
#include "App/SettingsPage.h"
#include "Audio/TabEchoPanel.h"
#include "Soundboard/BoardController.h"
#include "Soundboard/BoardPage.h"
#include "Speech/TtsPage.h"
#include "Synth/SongLibrary.h"
#include "Synth/SynthPage.h"
#include "UI/ModderView.h"
#include "MachineWideTurn.h"
#include "OwnDisplay.h"
#include "PumpUntil.h"

struct MainComponentTestAccess
{
    MainComponent& m;

    tezmo::ui::Sidebar& sidebar() { return m.sidebar; }
    tezmo::ui::HeaderBar& header() { return m.header; }
    tezmo::AppFolders& folders() { return m.folders; }
    std::array<juce::TextButton*, 8> tabs() { return m.header.getTabButtons(); }
    std::array<tezmo::ui::SmoothViewport*, 8> viewports() { return m.getPageViewports(); }
    tezmo::FxEngine& engine() { return m.engine; }
    tezmo::FxParams& params() { return m.engine.params; }
    tezmo::ui::FxRackPage& fxRack() { return m.fxRackContent; }
    tezmo::LanguageManager& languages() { return m.languageManager; }
    tezmo::SoundboardEngine& soundboard() { return m.soundboard; }
    tezmo::SaveStore& saveStore() { return m.saveStore; }
    tezmo::MicRecorder& recorder() { return *m.micRecorder; }
    tezmo::HotkeyDispatch& hotkeys() { return *m.hotkeys; }
    tezmo::DeviceRateBoundary& rateBoundary() { return m.deviceBlock.rateBoundary; }
    tezmo::ui::GlobalHotkeyWatcher& globalHotkeys() { return m.globalHotkeys; }
    tezmo::SlotLoader& slotLoader() { return m.slotLoader; }
    tezmo::SoundboardWorker& soundboardWorker() { return m.soundboardWorker; }
    tezmo::SoundImport& soundImport() { return m.soundImport; }

    // The Board tab.
    tezmo::ui::BoardPage& boardPage() { return *m.boardPage; }
    tezmo::ui::SoundSlotCard& card (int slot) { return *m.boardPage->slotCards[(size_t) slot]; }

    // Dialogs: set dialogs().showWindows = false to answer them without a window.
    tezmo::ui::DialogHost& dialogs() { return m.dialogs; }

    // The FX preset bar.
    tezmo::FxPresetBar& fxPresetBar() { return m.fxPresetBar; }

    // The UI tick.
    tezmo::UiTick& uiTimer() { return m.uiTick; }
    void tick() { m.uiTick.tick(); }
    juce::Label& recordHotkeyLabel() { return m.settingsContent->recordHotkeyLabel; }
    bool& experimentalEnabled() { return m.experimentalAndPerformance.experimental.enabled; }
    bool& autoReclaimFocus() { return m.experimentalAndPerformance.experimental.autoReclaimFocus; }
    juce::uint32& lastPresenceUpdateMs() { return m.presence.lastUpdateMs; }
    std::function<juce::uint32()>& millisecondCounter() { return m.presence.millisecondCounter; }

    // The Settings page and the devices.
    tezmo::ui::SettingsPage& settings() { return *m.settingsContent; }
    tezmo::PerformanceSettings& performance() { return m.experimentalAndPerformance.performance; }
    bool advancedMode() { return m.advancedMode; }
    /** The main device's manager: the device thread's, read once the devices have settled. */
    juce::AudioDeviceManager& deviceManager() { return m.devices.main.getDeviceManager(); }
    tezmo::AudioDevices& devices() { return m.devices; }
    tezmo::DeviceSelection& deviceSelection() { return m.deviceSelection; }
    /** No device step is still to come: every scan and open has been answered, and the device
        thread has told every result. */
    bool devicesSettled()
    {
        return ! m.deviceSelection.isBusy() && (m.tabEchoPanel == nullptr || ! m.tabEchoPanel->isBusy()) && m.devices.thread.isIdle();
    }
    tezmo::ui::RgbEngine& rgbEngine() { return m.rgbEngine; }

    // Monitor output and Tab Echo.
    tezmo::MonitorOutput& monitorOutput() { return m.monitorOutput; }
    tezmo::ui::TabEchoPanel& tabEchoPanel() { return *m.tabEchoPanel; }

    // Rich presence and background.
    tezmo::DiscordRichPresence& richPresence() { return m.richPresence; }
    tezmo::PresenceController& presence() { return m.presence; }
    tezmo::ui::BackgroundLayer& backgroundLayer() { return m.backgroundLayer; }
    void keepCoveringAsImages() { m.keepCoveringAsImages(); }

    // Audio mods.
    tezmo::AudioModManager& audioMods() { return m.audioMods; }
    tezmo::ui::LoadedDllModsList& dllModsList() { return m.modsContent.dllModsList; }
    tezmo::ui::ModsPage& modsContent() { return m.modsContent; }
    tezmo::ModsController& mods() { return m.mods; }
    std::vector<tezmo::ModsController::TakeoverEntry>& takeoverCanvases() { return m.mods.takeoverCanvases; }
    tezmo::ui::AppModCanvasComponent* activeTakeoverCanvas() { return m.mods.activeTakeoverCanvas; }
    juce::Component& takeoverView() { return m.mods.takeoverView; }

    // App Mods.
    tezmo::AppModHost& appModHost() { return m.appModHost; }
    std::vector<std::unique_ptr<tezmo::ui::AppModCanvasComponent>>& appModCanvasComponents() { return m.mods.canvasComponents; }
    std::atomic<float>& monitorVolume() { return m.monitorOutput.volume; }
    bool richPresenceEnabled() { return m.presenceAndBackground.richPresenceEnabled; }

    // Mod scans and the reload.
    int& modScanPauseMs() { return m.modScans.pauseMs; }
    tezmo::ui::ReloadOverlay* reloadOverlay() { return m.modScans.getReloadOverlay(); }

    // Synth and TTS pages.
    tezmo::ui::SynthPage& synthPage() { return *m.synthContent; }
    tezmo::ui::TtsPage& ttsPage() { return *m.ttsContent; }
    tezmo::SynthEngine& synthEngine() { return m.synthEngine; }

    // Visualizer page.
    tezmo::ui::VisualizerPage& visualizerPage() { return m.visualizerContent; }
    tezmo::VisualizerModManager& visualizerMods() { return m.visualizerMods; }
    void refreshVisualizerModes() { m.modScans.refreshVisualizerModes(); }

    // Themes tab.
    tezmo::ThemesController& themes() { return m.themes; }
    tezmo::ui::ThemeCreatorPanel& themeCreator() { return *m.themes.themeCreator; }
    tezmo::ui::RgbControlPanel& rgbPanel() { return *m.themes.rgbPanel; }
    juce::Component& themesContent() { return m.themes.themesContent; }
    tezmo::ThemeManager& themeManager() { return m.themeManager; }
    juce::File themeFile() { return m.themes.themeFile; }

    // Modder View, jellyfish and toasts.
    tezmo::ui::JellyfishOverlay& jellyfish() { return m.jellyfishOverlay; }
    std::unique_ptr<tezmo::ui::ModderView>& modderView() { return m.modderView; }
    std::vector<std::unique_ptr<tezmo::ui::Toast>>& toasts() { return m.toasts.shown; }

    juce::Component* sidebarControl (const juce::String& name)
    {
        auto& s = m.sidebar;
        const std::map<juce::String, juce::Component*> controls {
            { "title", &s.titleLabel }, { "microphoneLabel", &s.microphoneLabel },
            { "microphoneCombo", &s.microphoneCombo }, { "monitorCombo", &s.monitorCombo },
            { "monitorVolume", &s.monitorVolumeSlider }, { "deviceStatus", &s.deviceStatusLabel },
            { "refresh", &s.refreshDevicesButton }, { "engine", &s.engineButton }, { "cpu", &s.cpuLabel },
            { "micMonitor", &s.micMonitorToggle }, { "vu", &s.vuLabel }, { "dotVu", &s.dotVu },
            { "quickPreset", &s.quickPresetCombo }, { "quickSong", &s.quickSongCombo },
            { "stopSong", &s.stopSongButton }, { "support", &s.supportButton },
        };
        return controls.at (name);
    }
};

namespace tezmo::test
{

/** The real main component, built fresh for each test. It looks for the JACK server the test
    process names, which nobody runs (see TestEnvironment.h): its clients fail to connect before
    they make a socket, so it needs no turn with other runs. A test that starts a JACK server for
    it takes the machine-wide turn (takeTurn) before the server starts. */
class MainComponentFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OwnDisplay::ensure(); }

    // The turn goes with the suite, whose servers and the program's clients of them are gone.
    static void TearDownTestSuite() { turn.reset(); }

    void SetUp() override
    {
        main = std::make_unique<MainComponent> (nullptr);
        main->start();
        access = std::make_unique<MainComponentTestAccess> (MainComponentTestAccess { *main });
        // An open refused for a moment is tried again from a timer.
        if (! access->devicesSettled())
            ASSERT_TRUE (pumpUntil ([this] { return access->devicesSettled(); }));
    }

    void TearDown() override
    {
        access.reset();
        main.reset();
    }

    /** For the rest of the suite: a JACK server's clients make sockets that other runs' clients
        of the same names would take over. */
    static void takeTurn()
    {
        if (turn == nullptr)
            turn = std::make_unique<e2e::MachineWideTurn>();
    }

    static inline std::unique_ptr<e2e::MachineWideTurn> turn;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<MainComponentTestAccess> access;
};

} // namespace tezmo::test
