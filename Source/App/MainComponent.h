#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <functional>

#include "App/AppFolders.h"
#include "App/DeviceSelection.h"
#include "App/HeaderBar.h"
#include "App/ExperimentalAndPerformanceSettings.h"
#include "App/PresenceAndBackgroundSettings.h"
#include "App/SaveStore.h"
#include "App/Sidebar.h"
#include "App/StartupSound.h"
#include "App/UiTick.h"
#include "Audio/AudioDevices.h"
#include "Audio/DeviceCallback.h"
#include "Audio/FxEngine.h"
#include "Audio/FxPresetBar.h"
#include "Audio/FxPresets.h"
#include "Audio/FxRackPage.h"
#include "Audio/GlitchRegistry.h"
#include "Audio/MonitorOutput.h"
#include "Audio/SystemAudioCapture.h"
#include "Mods/AppModHost.h"
#include "Mods/AppModQueries.h"
#include "Mods/AudioMods.h"
#include "Mods/ModScanController.h"
#include "Mods/ModsController.h"
#include "Mods/ModsPage.h"
#include "Mods/VisualizerMods.h"
#include "Services/DiscordRichPresence.h"
#include "Services/PresenceController.h"
#include "Services/UpdateChecker.h"
#include "Soundboard/GlobalHotkeyWatcher.h"
#include "Soundboard/HotkeyDispatch.h"
#include "Soundboard/MicRecorder.h"
#include "Soundboard/SoundImport.h"
#include "Soundboard/SlotLoader.h"
#include "Soundboard/SoundboardEngine.h"
#include "Soundboard/SoundboardWorker.h"
#include "Speech/TtsEngine.h"
#include "Synth/SynthEngine.h"
#include "Synth/SynthSettings.h"
#include "Themes/BackgroundLayer.h"
#include "Themes/LanguageManager.h"
#include "Themes/RgbEngine.h"
#include "Themes/ThemesController.h"
#include "Themes/ThemeManager.h"
#include "Themes/UiPresetManager.h"
#include "UI/AccentRepaint.h"
#include "UI/DialogHost.h"
#include "UI/JellyfishOverlay.h"
#include "UI/Compositor/KeptImages.h"
#include "UI/LookAndFeel.h"
#include "UI/SmoothViewport.h"
#include "UI/SupportPopupPrompt.h"
#include "UI/Toast.h"
#include "UI/ToastHost.h"
#include "UI/Compositor/WindowBackdrop.h"
#include "Visualizers/VisualizerPage.h"

#include <array>
#include <memory>
#include <vector>

// Made in the constructor's body or later, through unique pointers.
namespace tezmo { class BoardController; class SongManager; }
namespace tezmo::ui { class BoardPage; class ModderView; class SettingsPage; class SynthPage; class TabEchoPanel; class TtsPage; }

/** The content of the main window and the owner of nearly everything in the program: the
    engines, the devices, the settings groups and the pages. It is also the audio source that the
    framework's audio source player calls on the audio thread. Members are declared in the order
    they are built; the destructor takes them down in reverse.

    Construction builds and wires every part and starts none of them; start() starts them all.
    What a part may count on:
    - at construction: every part declared before it; the engines, settings and pages through
      references or hooks that are wired before they can be called. The message loop is not run,
      and nothing delivers into the window: the speech and soundboard worker threads wait idle for
      work that only the window's controls give them, the global hotkeys are kept but not polled
      (also when an App Mod switches boards while it loads), and the only timers that run are a
      part's own housekeeping (the soundboard freeing released sounds, a background GIF's frames,
      the colour-cycling panel's preview, an App Mod's settings writes).
    - from start() on: the whole window. start() starts, in this order, the soundboard's decoding
      and global hotkeys, the devices (their thread reads the lists, then opens them), the
      experimental and performance settings (the colour cycling and the UI tick with them), the
      engine and the startup sound, the focus, the support popup, the presence thread and the
      jellyfish, then a "Reload All Mods" an App Mod asked for while it loaded; the application
      then starts the mod scan. */
class MainComponent : public juce::Component,
                      public juce::AudioSource,
                      public tezmo::ui::ToastHost
{
public:
    /** (status text, done count, total count), shown on the splash. */
    using ProgressCallback = std::function<void (const juce::String&, int, int)>;

    explicit MainComponent (ProgressCallback splashProgressCallback);
    ~MainComponent() override;

    /** Starts every worker, scan, timer, thread and device of the window, in the written order
        above; once, after construction, in its window. It never runs the message loop. */
    void start();

    void paint (juce::Graphics&) override;
    void resized() override;
    void childrenChanged() override;
    /** The smallest size at which every header control (Advanced Mode's tabs included while it is
        on), the search box's hint and every sidebar control are whole: the main window's resize
        limit. */
    juce::Point<int> getMinimumSize();
    /** Called when the smallest size changed (Advanced Mode adds two tabs to the header). */
    std::function<void()> onMinimumSizeChanged;

    void prepareToPlay (int expectedBlockLength, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    /** Shows page `index` (0 Board, 1 FX Rack, 2 Settings, 3 Visualizer, 4 Mods, 5 Synth, 6 Themes,
        7 TTS), ticks its tab button and lays out again. Any other index shows no page. */
    void selectTab (int index);
    int getCurrentTab() const noexcept { return currentTab; }
    /** Shows or hides the Visualizer and Themes tabs; leaving Advanced Mode on one of them shows Settings. */
    void setAdvancedMode (bool on);
    /** Builds the Settings page's sections again and applies its settings again, as at start. */
    void rebuildSettingsPage();
    /** Relabels the translatable buttons from the current language. */
    void applyTranslations();
    /** After the palette changed: text editors take the new text colour, then the whole window
        is repainted once. */
    void repaintThemedPages();
    /** A centred notice over the window that removes itself after durationMs. */
    void showToast (const juce::String& text, int maxWidth, int durationMs) override { toasts.show (text, maxWidth, durationMs); }
    void showNotice (const juce::String& text, int maxWidth, int durationMs) override { toasts.showNotice (text, maxWidth, durationMs); }
    void withdrawNotice (const juce::String& text) override { toasts.withdrawNotice (text); }
    /** Starts or stops passing the processed voice to the output. */
    void toggleEngine();
    /** Opens or closes the Modder View over the window; without Advanced Mode it only says it needs it. */
    void toggleModderView();

    // Forwarders for the callers of these names (the application, App Mods, tests).
    void startModScan (std::function<void()> onDone) { modScans.startModScan (std::move (onDone)); }
    /** "Reload All Mods"; asked for before start() (by an App Mod while it loads), it runs there. */
    void reloadAllMods();
    juce::String handleAppModQuery (const juce::String& method, const juce::String& args) { return appModQueries.handle (method, args); }
    std::vector<tezmo::GlitchEffectEntry> getGlitchEffects() { return tezmo::glitchEffectsOf (engine.params); }
    void updateRichPresence() { presence.update(); }
    void setUiRefreshRate (int hz) { uiTick.setRate (hz); }
    void setRecording (bool on) { micRecorder->setRecording (on); }
    void handleHotkey (const juce::String& hotkeyText) { hotkeys->handleHotkey (hotkeyText); }
    void rebuildGlobalHotkeys();
    bool keyPressed (const juce::KeyPress& key) override { return hotkeys->keyPressed (key); }

private:
    // The sidebar and the header row.
    void buildFrame();
    void buildPages();
    void buildTabEchoPanel();
    void buildSynthPage();
    void buildVisualizerPage();
    void buildTtsPage();
    void refreshEngineButton();
    void buildSettingsPage();
    // Hooks the keyboard shortcuts of the extras (Modder View, jellyfish, video page) to them.
    void wireExtras();
    void closeModderView();
    void wireAppModQueries();
    // The rest of "Reload All Mods" once the new mod lists are in.
    void reloadAfterModScan (const tezmo::ModScanController::Progress& progress);
    void registerUiTickSteps();
    // A takeover canvas replaces every tab page: each is hidden and its tab button unticked.
    void hidePagesForTakeover();

    // While an animated background picture shows, what lies over it is kept as images, and the
    // layer draws only what they leave visible; otherwise everything draws straight.
    void keepCoveringAsImages();
    // What paint() draws depends only on the palette's bg and stroke, the size and, under a
    // see-through bg, the window's colour: the stamp changes with them.
    juce::uint64 backdropStamp();
    juce::ResizableWindow* windowUnderSeeThroughBackground();

    // Page viewports, by tab index.
    std::array<tezmo::ui::SmoothViewport*, 8> getPageViewports();

    friend struct MainComponentTestAccess;

    tezmo::FxEngine engine;
    // Before every page: the pages' mod rows point at its mods and go first.
    tezmo::AudioModManager audioMods;
    tezmo::SoundboardEngine soundboard;
    tezmo::TtsEngine ttsEngine { soundboard };
    tezmo::SynthEngine synthEngine;
    tezmo::SynthSettings synthSettings;

    // The monitor, the loopback capture and the voice's player, fed by the three devices on their
    // one thread. The capture goes after the engine whose hook reads it, the panel after them.
    tezmo::MonitorOutput monitorOutput;
    tezmo::SystemAudioCapture systemAudioCapture;
    tezmo::VoicePlayer voicePlayer;
    tezmo::AudioDevices devices { voicePlayer, monitorOutput, systemAudioCapture };
    std::unique_ptr<tezmo::ui::TabEchoPanel> tabEchoPanel;

    tezmo::AppFolders folders;
    tezmo::SaveStore saveStore;
    tezmo::FxPresetStore fxPresets { saveStore, saveStore.exportKey (tezmo::FxPresetStore::key) };

    std::unique_ptr<tezmo::MicRecorder> micRecorder;

    tezmo::PlaybackDefaults boardPlayback;
    tezmo::ui::GlobalHotkeyWatcher globalHotkeys;
    std::unique_ptr<tezmo::HotkeyDispatch> hotkeys;
    // Every decode of the soundboard (its sounds, archives and board pictures) runs on this one
    // thread, from the start step on. Each of its users closes it before it goes, so nothing runs
    // on it once the window is being taken down.
    tezmo::SoundboardWorker soundboardWorker;
    // Declared before any chooser it hands results to, so that a pending chooser goes first.
    tezmo::SoundImport soundImport { soundboard, soundboardWorker };
    // Decodes the live board's saved sounds from the start step on.
    tezmo::SlotLoader slotLoader { soundboard, soundboardWorker };
    int splashStyleIndex = 0;
    std::unique_ptr<tezmo::SongManager> songManager;

    // The main device's buffers, rate boundary, channel counts and switches.
    tezmo::DeviceBlockState deviceBlock;

    // First child, behind every page; hidden while reduced effects are on.
    tezmo::ui::BackgroundLayer backgroundLayer;
    tezmo::ui::WindowBackdrop backdrop;   // painted under everything by paint()
    // Chat-service presence client, started once the window is built.
    tezmo::DiscordRichPresence richPresence;
    // Declared after the presence client, so it is stopped before it.
    tezmo::UpdateChecker updateChecker;
    // The presence choice and the background picture.
    tezmo::PresenceAndBackgroundSettings presenceAndBackground { saveStore, backgroundLayer, dialogs, richPresence };
    // Read by the audio thread, which the destructor stops first.
    tezmo::StartupSound startupSound { saveStore, dialogs };

    tezmo::ui::LookAndFeel lookAndFeel;
    tezmo::ThemeManager themeManager { lookAndFeel };
    tezmo::UiPresetManager uiPresetManager;
    tezmo::LanguageManager languageManager;
    tezmo::ui::RgbEngine rgbEngine { lookAndFeel, themeManager };

    ProgressCallback splashProgress;
    // A step of the construction, or of the start-up mod scan, shown on the splash.
    void reportStartupStep (const juce::String& text);
    void reportProgress (const juce::String& stage, int done, int total);
    // Many parameters changed at once: the FX Rack page's controls move to the live values.
    void fxParamsChanged();

    tezmo::ui::Sidebar sidebar;
    tezmo::DeviceSelection deviceSelection { devices.main, devices.monitor, saveStore, { sidebar.microphoneCombo,
                                             sidebar.outputCombo, sidebar.monitorCombo, sidebar.deviceStatusLabel } };
    tezmo::ui::HeaderBar header;
    int currentTab = 0;
    bool advancedMode = false, started = false, reloadAskedBeforeStart = false;
    // Set as the destructor begins: members leaving as children must not reach what is already gone.
    bool closing = false;

    tezmo::ui::SmoothViewport fxRackViewport, settingsViewport, visualizerViewport,
                              modsViewport, synthViewport, themesViewport, ttsViewport;
    tezmo::ui::FxRackPage fxRackContent { engine.params };
    tezmo::FxPresetBar fxPresetBar { fxPresets, engine.params, fxRackContent, dialogs, [this] { fxParamsChanged(); } };
    // Made once the recorder and the hotkeys exist.
    std::unique_ptr<tezmo::ui::SettingsPage> settingsContent;
    tezmo::ui::VisualizerPage visualizerContent { engine };
    // Visualizer mods shown in the page's mod display.
    tezmo::VisualizerModManager visualizerMods;
    tezmo::ui::ModsPage modsContent;
    std::unique_ptr<tezmo::ui::SynthPage> synthContent;
    std::unique_ptr<tezmo::ui::TtsPage> ttsContent;
    tezmo::ThemesController themes { themeManager, rgbEngine, lookAndFeel, saveStore, folders.themes,
                                     { [this] { repaintThemedPages(); }, [this] { updateRichPresence(); rebuildSettingsPage(); },
                                       [this] { return getWidth(); }, [this] { tezmo::ui::repaintIncludingImages (*this); },
                                       [this] { tezmo::ui::repaintAccentUsers (*this); } } };

    tezmo::ui::ToastStack toasts { *this };

    // The App Mods, then the Mods page's controller with their canvas components, which refer to
    // the host's canvas records.
    tezmo::AppModHost appModHost;
    tezmo::AppModQueries appModQueries { soundboard, boardPlayback };
    tezmo::ModsController mods { appModHost, audioMods, modsContent, fxRackContent,
                                 { *this, [this] { return currentTab; }, [this] (int tab) { selectTab (tab); },
                                   [this] { hidePagesForTakeover(); }, [this] { resized(); }, [this] { updateRichPresence(); } } };

    tezmo::ExperimentalAndPerformanceSettings experimentalAndPerformance { saveStore, { devices.main, rgbEngine, backgroundLayer,
                                                                                         jellyfishOverlay, uiTick } };

    tezmo::PresenceController presence { richPresence, { soundboard, audioMods, synthEngine, synthSettings, songManager, themeManager,
                                                         [this] { return currentTab; }, [this] { return sidebar.quickPresetCombo.getText(); },
                                                         [this] { return visualizerContent.modeCombo.getText(); } } };

    // Always over the whole window, in front of the pages; it animates from the start step on.
    tezmo::ui::JellyfishOverlay jellyfishOverlay;

    // Shows the controls' tooltips, in the look-and-feel's tooltip colours.
    juce::TooltipWindow tooltipWindow { this };
    std::unique_ptr<tezmo::ui::ModderView> modderView;   // while it is open
    tezmo::ui::SupportPopupPrompt supportPopup { saveStore };

    // Dialogs and the one file chooser; their windows close with the component.
    tezmo::ui::DialogHost dialogs { *this };

    // The Board tab: selector bar, playback row and slot cards (its grid viewport is the Board's
    // page viewport), then its controller, which holds the page. Built in the constructor's body,
    // once the theme is in force; destroyed before the dialogs, whose answers find them gone.
    std::unique_ptr<tezmo::ui::BoardPage> boardPage;
    std::unique_ptr<tezmo::BoardController> board;

    tezmo::ModScanController modScans { audioMods, visualizerMods, visualizerContent, { folders.audioMods, folders.visualizerMods }, *this,
                                        { [this] (const juce::String& stage, int done, int total) { reportProgress (stage, done, total); },
                                          [this] { mods.rebuildDllModsList(); },
                                          [this] (const auto& progress) { reloadAfterModScan (progress); } } };

    // Last, so it stops first.
    tezmo::UiTick uiTick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
