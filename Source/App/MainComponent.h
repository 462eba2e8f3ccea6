#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <functional>

#include "App/SaveStore.h"
#include "App/SettingsPage.h"
#include "App/ShellSettings.h"
#include "Audio/AudioThreadShared.h"
#include "Audio/FxEngine.h"
#include "Audio/FxPresets.h"
#include "Audio/FxRackPage.h"
#include "Audio/GlitchRegistry.h"
#include "Audio/MonitorOutput.h"
#include "Audio/SystemAudioCapture.h"
#include "Audio/TabEchoPanel.h"
#include "Audio/SampleRateBoundary.h"
#include "Mods/AppModCanvasComponent.h"
#include "Mods/AppModHost.h"
#include "Mods/AppModQueries.h"
#include "Mods/AudioMods.h"
#include "Mods/LoadedDllModsList.h"
#include "Mods/ModScan.h"
#include "Mods/ModsPage.h"
#include "Mods/VisualizerMods.h"
#include "Services/DiscordRichPresence.h"
#include "Services/UpdateChecker.h"
#include "Soundboard/BoardPage.h"
#include "Soundboard/GlobalHotkeyWatcher.h"
#include "Soundboard/HotkeyDispatch.h"
#include "Soundboard/MicRecorder.h"
#include "Soundboard/SoundImport.h"
#include "Soundboard/SoundboardEngine.h"
#include "Speech/TtsEngine.h"
#include "Speech/TtsPage.h"
#include "Synth/SongLibrary.h"
#include "Synth/SynthEngine.h"
#include "Synth/SynthPage.h"
#include "Synth/SynthSettings.h"
#include "Themes/BackgroundLayer.h"
#include "Themes/LanguageManager.h"
#include "Themes/RgbControlPanel.h"
#include "Themes/RgbEngine.h"
#include "Themes/ThemeCreatorPanel.h"
#include "Themes/ThemeManager.h"
#include "Themes/UiPresetManager.h"
#include "UI/DialogHost.h"
#include "UI/JellyfishOverlay.h"
#include "UI/LookAndFeel.h"
#include "UI/ModderView.h"
#include "UI/SmoothViewport.h"
#include "UI/SupportPopup.h"
#include "UI/Toast.h"
#include "Visualizers/VisualizerPage.h"

#include <array>
#include <memory>
#include <vector>

/** The content of the main window and the owner of nearly everything in the program: the
    engines, the devices, the settings groups and the pages. It is also the audio source that the
    framework's audio source player calls on the audio thread.

    Members are declared in the order they are built; the destructor takes them down in reverse. */
class MainComponent : public juce::AudioAppComponent
{
public:
    /** (status text, done count, total count), shown on the splash. */
    using ProgressCallback = std::function<void (const juce::String&, int, int)>;

    explicit MainComponent (ProgressCallback splashProgressCallback);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void prepareToPlay (int expectedBlockLength, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    /** The start-up scan of the audio and visualizer mods on a thread of its own, its progress
        on the splash; the lists are installed on the message thread, then onDone runs (also when
        the component is gone by then). */
    void startModScan (std::function<void()> onDone);

    /** "Reload All Mods": unloads the audio and visualizer mods, scans them again behind the
        reload overlay, then reloads the App Mods, themes and languages and rebuilds the pages
        showing them. Asked for while a scan runs, it runs once that one is done. */
    void reloadAllMods();

    /** Posted from any thread to the message thread: to the splash, or to the reload overlay. */
    static void postScanProgress (juce::Component::SafePointer<MainComponent> target, const juce::String& stage,
                                  int done, int total);
    static void postReloadProgress (juce::Component::SafePointer<MainComponent> target, const juce::String& stage,
                                    int done, int total);

    /** The reload overlay's text for a progress report: "stage..." or "stage... done/total". */
    static juce::String reloadStatusText (const juce::String& stage, int done, int total);

    /** Dims the window while a reload runs and shows its progress in a box. */
    class ReloadOverlay : public juce::Component
    {
    public:
        juce::String status;
        void paint (juce::Graphics&) override;
        /** The status box within an overlay of this size. */
        static juce::Rectangle<int> boxBounds (int width, int height);
    };

    /** Fills the device lists from the opened device manager, selects the saved (or default)
        devices and applies the selection. */
    void refreshDeviceLists();

    /** Applies the chosen microphone and output to the device manager, reports the result and
        saves the device choice. */
    void applyDeviceSelection();

    /** The "experimental", "performance" and "device" settings groups: read once at start from
        their staged files; saved (staged file written, key committed) on every change. The device
        choice is saved from the sidebar's three device lists, so it only runs once they are
        filled. */
    void loadExperimentalPrefs();
    void loadPerformancePrefs();
    void loadDevicePrefs();
    void saveExperimentalPrefs();
    void savePerformancePrefs();
    void saveDevicePrefs();

    /** Applies the experimental options: colour-cycling rate, the device buffer of the
        low-latency option (128 samples, else the driver's default; a failure turns the option
        off) and the status line. */
    void applyExperimentalSettings();

    /** The startup sound, the rich-presence choice and the background: read once at start from
        their staged files ("startupSound", "discordRpc", "background"), saved (staged file
        written, key committed) on every change. */
    void loadStartupSoundPrefs();
    void decodeStartupSound();
    void saveStartupSoundPrefs();
    void loadDiscordRpcPrefs();
    void saveDiscordRpcPrefs();
    void loadBackgroundPrefs();
    void saveBackgroundPrefs();

    /** The Settings page's rows of those three groups. A startup sound picked or switched on
        after start plays at the next start. */
    void chooseStartupSound();
    void startupSoundChosen (const juce::File& file);
    void setStartupSoundEnabled (bool on);
    void chooseBackground();
    void backgroundChosen (const juce::File& file);
    void clearBackground();
    void setBackgroundOpacity (double opacity);

    /** Applies the performance settings: device buffer size, colour-cycling rate and the UI tick
        rate. */
    void applyPerformanceSettings();

    /** Sets the device buffer size of a table index (clamped) and shows the size in force. */
    void applyBufferSize (int index);

    /** The colour-cycling rate: 15 Hz with reduced effects, 144 Hz uncapped, else 60 Hz. */
    void applyRgbFrameRate();

    /** Builds the Settings page's sections again (after the theme list or the mods changed) and
        applies the experimental and performance settings again, as at start. */
    void rebuildSettingsPage();

    /** Lays out the Settings page's content at the given width. */
    void layoutSettingsPage (int width);

    /** Shows or hides the Visualizer and Themes tabs; leaving Advanced Mode on one of them shows
        the Settings tab. */
    void setAdvancedMode (bool on);

    /** Shows page `index` (0 Board, 1 FX Rack, 2 Settings, 3 Visualizer, 4 Mods, 5 Synth, 6 Themes,
        7 TTS), ticks its tab button and lays out again. Any other index shows no page. */
    void selectTab (int index);
    int getCurrentTab() const noexcept { return currentTab; }

    /** Relabels the translatable buttons from the current language. */
    void applyTranslations();

    /** The Settings page's theme choice: applies the theme (an unknown name changes nothing),
        saves the "theme" selection, lets the colour cycling continue over the new theme and
        repaints the pages. */
    void chooseTheme (const juce::String& name);

    /** Repaints the contents of the Board, FX Rack, Settings, Visualizer, Synth, Mods and Themes
        pages, then the main component: after the palette changed. */
    void repaintThemedPages();

    /** Builds the Themes tab: the theme creator above the colour-cycling panel, wired to persist
        a saved theme and every cycling change. */
    void buildThemesTab();

    /** Lays out the Themes page's content at the given width. */
    void layoutThemesPage (int width);

    /** After the theme creator saved and applied a theme: saves the choice, rebuilds the Settings
        page (whose theme list then shows it) and lets the colour cycling go on over it. */
    void onThemeSaved();

    /** Writes the colour-cycling settings to the "rgb" document and commits it. */
    void saveRgbPrefs();

    /** A centred notice over the window that removes itself after durationMs. */
    void showToast (const juce::String& text, int maxWidth, int durationMs);

    /** Lays out the FX Rack page's content at the given width. */
    void layoutFxRackPage (int width);

    /** Lays out the Mods page's content at the given width. */
    void layoutModsPage (int width);

    /** Rebuilds the Mods tab's "Loaded DLL Mods" list and the FX Rack's audio-mod sections from
        the live audio mods, then lays both pages out. Call it after every change of the list. */
    void rebuildDllModsList();

    /** Moves the FX Rack page's controls to the live parameter values; called by whoever changes
        many parameters at once. */
    std::function<void()> onFxParamsChanged;

    /** The App Mods' text queries (method, arguments) -> result; "" for an unknown method. */
    juce::String handleAppModQuery (const juce::String& method, const juce::String& args);

    /** Loads the App Mods of the folder now (unloading those loaded), without a mod scan. */
    void loadAppMods (const juce::File& folder, const tezmo::ModScanProgress& progress);

    /** A takeover canvas and its header button, built with the App Mods panel; the mod's file
        name and the canvas's place among its takeover canvases find it again after a rebuild. */
    struct AppModTakeoverEntry
    {
        std::unique_ptr<tezmo::ui::AppModCanvasComponent> canvas;
        std::unique_ptr<juce::TextButton> header;
        juce::String modFile;
        int position = 0;
    };

    /** The Mods page (its own component, modsContent): built once; the App Mods panel is built
        again from the host's mods after every load and every set_toggle or set_slider. */
    void buildModsPage();
    void rebuildAppModsPanel();

    /** Shows a takeover canvas in place of the tab pages, until a tab is chosen. */
    void showTakeoverCanvas (tezmo::ui::AppModCanvasComponent* canvas);

    /** The Visualizer page (its own component, visualizerContent). Refills the mode list with
        the six displays (and the loaded visualizer mods); shows the display of the current mode;
        lays the page out for a page of width by height. */
    void refreshVisualizerModes();
    void showVisualizerMode();
    void layoutVisualizerPage (int width, int height);

    using StatsPanel = tezmo::ui::StatsPanel;
    using ModVizDisplay = tezmo::ui::ModVizDisplay;

    /** Lays out the Synth page's content at the given width. */
    void layoutSynthPage (int width);

    /** "Reset Patch": silences the synthesizer, resets every setting and rebuilds the Synth page. */
    void resetSynthPatch();

    /** Every song name in the song library's order (the built-in names without a library). */
    juce::StringArray getSongNames() const;

    /** Starts or stops passing the processed voice to the output. */
    void toggleEngine();

    /** Starts or stops recording the dry microphone into a slot. */
    void setRecording (bool on);

    /** The hotkey dispatch: record hotkey, then the live board's slots, then App Mods. */
    void handleHotkey (const juce::String& hotkeyText);

    /** Points the global watcher at the record hotkey and the live board's slot hotkeys. */
    void rebuildGlobalHotkeys();

    bool keyPressed (const juce::KeyPress& key) override;

    /** Writes the whole soundboard document; runs after every soundboard edit (onChanged). */
    void saveSoundboardConfig();

    /** After the user cleared a slot that held this path: a cleared recording stays out of the
        board at the next start. */
    void saveDeletedRecordings (const juce::String& clearedPath);

    /** The board toolbar's import menu: 1 imports several sounds, 2 a soundboard archive. */
    void onImportMenuResult (int itemId) { soundImport.onImportMenuResult (itemId); }

    /** A slot card's load chooser returned: its first file goes into the slot (and is saved). */
    void loadSlotFromChooser (int slot, const juce::Array<juce::File>& results) { soundImport.loadSlotFromChooser (slot, results); }

    /** The Board page's board switch: engine, cards, search filter, chips, then the save. */
    void switchBoard (int index);

    /** Shows only the slot cards whose name contains the text (all for an empty text). */
    void applySearchFilter (const juce::String& query);

    /** Points every slot card at its live slot and refreshes it; refreshCard does one. */
    void refreshAllCards();
    void refreshCard (int slot);

    /** The board selector's chips are built again from the boards. */
    void rebuildChips();

    /** The import button's menu: item 1 "Import Multiple Sounds...", item 2 "Import Soundboard (.zip)...". */
    static juce::PopupMenu makeImportMenu();

    /** Runs the UI tick hz times a second; below 1 stops it. */
    void setUiRefreshRate (int hz);

    /** The fifteen glitch effects with pointers into the live engine's parameters (App Mod queries). */
    std::vector<tezmo::GlitchEffectEntry> getGlitchEffects() { return tezmo::glitchEffectsOf (engine.params); }

    /** Refreshes the chat-service presence text for the current tab; sends only what changed. */
    void updateRichPresence();
    juce::String getPresenceState (int tab);
    juce::String getModsPresenceState();
    /** Switches the chat-service presence on or off (the client clears it when switched off). */
    void setRichPresenceEnabled (bool on);
    /** The text shown by the visualizer page's mode selector. */
    juce::String getVisualizerModeText() const { return visualizerContent.modeCombo.getText(); }

    /** Opens or closes the Modder View over the whole window; with Advanced Mode off it only
        says that it needs Advanced Mode. */
    void toggleModderView();

    /** On every start until the user has answered it once: the support popup. */
    void showSupportPopupIfNeeded();

    /** Starts an update check unless one runs; a newer version is offered in a dialog. */
    void checkForUpdates();
    /** The update dialog; needs nothing of the main component, which may be gone by then. */
    static void showUpdatePrompt (const tezmo::UpdateInfo& info);

    /** FX presets on the FX Rack page's preset bar. The document operations themselves are in
        fxPresets; these run the bar and its dialogs. */
    void refreshFxPresetCombo();
    void promptSaveFxPreset();
    void finishSaveFxPreset (int result, const juce::String& name);
    void confirmDeleteFxPreset();
    void finishDeleteFxPreset (int result, const juce::String& name);
    void loadSelectedFxPreset();
    void resetAllFx();

    /** A timer that calls a function. */
    struct TimerHelper : public juce::Timer
    {
        std::function<void()> callback;
        void timerCallback() override
        {
            if (callback)
                callback();
        }
    };

    /** The sidebar's 20-dot level meter: a dot lights when either channel's peak is above its
        place on the scale. */
    class DotVu : public juce::Component
    {
    public:
        float levelLeft = 0.0f, levelRight = 0.0f;
        void paint (juce::Graphics&) override;
    };

private:
    void buildSidebar();
    static void layoutLabelledRow (juce::Rectangle<int>& area, juce::Label& label, juce::Component& control);
    void buildHeader();
    void buildToolbar();
    void buildSlotGrid();
    void showImportMenu();
    void buildPages();
    void buildTabEchoPanel();
    void buildSynthPage();
    void buildVisualizerPage();
    void buildTtsPage();
    void layoutSidebar();
    void layoutHeader (juce::Rectangle<int>& content);
    void applyQuickPresetChoice();
    void refreshEngineButton();
    void buildFxPresetBar();
    void buildSettingsPage();
    // Hooks the keyboard shortcuts of the extras (Modder View, jellyfish, video page) to them.
    void wireExtras();
    void closeModderView();
    void wireAppearanceSettings();
    void showAppearanceStatus();

    // The UI tick, in order. Steps of parts not built yet are marked where they go.
    void uiTimerTick();
    void tickLevelMeter();
    void tickCpuLabel();
    void tickPresence();
    void tickRecordingClock();
    void tickFocusReclaim();
    void tickVisualizer();
    void wireSoundImport();
    void wireAppMods();
    void tickAppMods();

    // The mod scans (MainComponentModScan.cpp).
    void startScanThread (bool forReload, std::function<void()> onDone);
    void applyStartupScan (tezmo::ScanResults&);
    void applyReload (tezmo::ScanResults&);
    void modScanEnded();
    void showReloadProgress (const juce::String& stage, int done, int total);
    void leaveVisualizerModDisplay();

    // Tab buttons and page viewports, by tab index.
    std::array<juce::TextButton*, 8> getTabButtons();
    std::array<tezmo::ui::SmoothViewport*, 8> getPageViewports();

    friend struct MainComponentTestAccess;

    tezmo::FxEngine engine;
    // Before every page: the pages' mod rows point at its mods and go first.
    tezmo::AudioModManager audioMods;
    tezmo::SoundboardEngine soundboard;
    tezmo::TtsEngine ttsEngine { soundboard };
    tezmo::SynthEngine synthEngine;
    tezmo::SynthSettings synthSettings;

    // The second output and the loopback capture, each with a device of its own. The capture
    // goes after the engine whose hook reads it, and the panel after the capture.
    tezmo::MonitorOutput monitorOutput;
    tezmo::SystemAudioCapture systemAudioCapture;
    std::unique_ptr<tezmo::ui::TabEchoPanel> tabEchoPanel;

    tezmo::SaveStore saveStore;
    tezmo::FxPresetStore fxPresets { saveStore, saveStore.exportKey (tezmo::FxPresetStore::key) };

    juce::File recordingsFolder;
    std::unique_ptr<tezmo::MicRecorder> micRecorder;

    // Playback defaults every triggered slot plays with (the Board page's playback row sets them).
    std::atomic<float> boardVolume { 1.0f }, boardSpeed { 1.0f };
    std::atomic<bool> boardLoop { false }, boardReverse { false };
    tezmo::ui::GlobalHotkeyWatcher globalHotkeys;
    std::unique_ptr<tezmo::HotkeyDispatch> hotkeys;
    juce::File audioModsFolder, themesFolder, themeFile, rgbFile, splashStyleFile;
    // Declared before any chooser it hands results to, so that a pending chooser goes first.
    tezmo::SoundImport soundImport { soundboard };
    int splashStyleIndex = 0;
    juce::File languagesFolder;
    juce::String arpSongsFilePath;
    juce::File songsFolder;
    std::unique_ptr<tezmo::SongManager> songManager;

    // The devices chosen last; the device list refresh selects them when they still exist.
    juce::String savedMicName, savedOutputName, savedMonitorName;

    juce::AudioBuffer<float> inputBuffer, workBuffer;
    // The main device's way to and from 44100 Hz when it runs at another rate.
    tezmo::DeviceRateBoundary rateBoundary;

    tezmo::AudioThreadShared<juce::AudioBuffer<float>> startupSoundBuffer;
    std::atomic<int> startupSoundPosition { 0 };
    std::atomic<bool> startupSoundPlaying { false };
    bool startupSoundEnabled = true;
    juce::File startupSoundFile;
    juce::AudioFormatManager startupSoundFormats;
    juce::String startupSoundPath;

    // First child, behind every page; hidden while reduced effects are on.
    tezmo::ui::BackgroundLayer backgroundLayer;
    juce::File backgroundFile, discordRpcFile;
    juce::String backgroundPath;

    std::atomic<bool> monitorEnabled { true };

    tezmo::ui::LookAndFeel lookAndFeel;
    tezmo::ThemeManager themeManager { lookAndFeel };
    tezmo::UiPresetManager uiPresetManager;
    tezmo::LanguageManager languageManager;
    tezmo::ui::RgbEngine rgbEngine { lookAndFeel, themeManager };

    ProgressCallback splashProgress;

    juce::Label microphoneLabel { {}, "Microphone" }, outputLabel { {}, "Output (Cable)" }, monitorLabel { {}, "Monitor" };
    juce::ComboBox microphoneCombo, outputCombo, monitorCombo;
    juce::Label deviceStatusLabel;
    juce::TextButton refreshDevicesButton { "Refresh Devices" };
    std::atomic<bool> engineRunning { true };
    juce::TextButton engineButton { "Stop Engine" };

    juce::Label titleLabel { {}, "TEZMO" }, taglineLabel { {}, "Modulate everything." },
                editionLabel { {}, juce::String (juce::CharPointer_UTF8 ("Lite \xe2\x80\x94 Yarix Rebuild")) };
    juce::Slider monitorVolumeSlider;
    // The monitor output's own gain, read by its device thread; App Mods use it by this name.
    std::atomic<float>& monitorVolume = monitorOutput.volume;
    juce::Label cpuLabel { {}, "CPU 0%" };
    juce::ToggleButton micMonitorToggle { "Mic Monitor" };
    juce::Label vuLabel { {}, "VU" };
    DotVu dotVu;
    juce::Label quickPresetLabel { {}, "Quick Preset" }, quickSongLabel { {}, "Quick Song" };
    juce::ComboBox quickPresetCombo, quickSongCombo;
    juce::TextButton stopSongButton { "Stop Song" }, supportButton { "Support / Discord" };

    juce::TextEditor searchBox;
    juce::TextButton stopAllSoundsButton { "Stop All Sounds" }, importButton { "Import" };
    juce::TextButton fxRackTabButton { "FX Rack" }, boardTabButton { "Board" }, settingsTabButton { "Settings" },
                     visualizerTabButton { "Visualizer" }, modsTabButton { "Mods" }, synthTabButton { "Synth" },
                     themesTabButton { "Themes" }, ttsTabButton { "TTS" };
    int currentTab = 0;
    bool advancedMode = false;

    tezmo::ui::SmoothViewport fxRackViewport, settingsViewport, visualizerViewport,
                              modsViewport, synthViewport, themesViewport, ttsViewport;
    tezmo::ui::FxRackPage fxRackContent { engine.params };
    // Made once the recorder and the hotkeys exist.
    std::unique_ptr<tezmo::ui::SettingsPage> settingsContent;
    tezmo::ui::VisualizerPage visualizerContent { engine };
    // Visualizer mods shown in the page's mod display.
    tezmo::VisualizerModManager visualizerMods;
    tezmo::ui::ModsPage modsContent;
    std::unique_ptr<tezmo::ui::SynthPage> synthContent;
    std::unique_ptr<tezmo::ui::TtsPage> ttsContent;
    juce::Component themesContent;
    std::unique_ptr<tezmo::ui::ThemeCreatorPanel> themeCreator;
    std::unique_ptr<tezmo::ui::RgbControlPanel> rgbPanel;

    // Notices still on screen; each owns its timer, so those pending when the window goes away
    // are freed with it, timer and all.
    std::vector<std::unique_ptr<tezmo::ui::Toast>> toasts;

    juce::File visualizerModsFolder, appModsFolder;

    // The App Mods and their canvas components (in-page ones on the Mods page, then the takeover
    // views); the components refer to the host's canvas records, so they go first.
    tezmo::AppModHost appModHost;
    tezmo::AppModQueries appModQueries { soundboard, tezmo::PlaybackDefaults { boardVolume, boardSpeed, boardLoop, boardReverse } };
    std::vector<std::unique_ptr<tezmo::ui::AppModCanvasComponent>> appModCanvasComponents;
    std::vector<AppModTakeoverEntry> takeoverCanvases;
    tezmo::ui::AppModCanvasComponent* activeTakeoverCanvas = nullptr;
    juce::Component takeoverView;   // over the tab pages while a takeover canvas is shown
    bool appModsRebuildPosted = false;

    // The preset names in the order of the preset combo; item id = index + 1.
    juce::StringArray fxPresetNames;

    tezmo::ExperimentalSettings experimental;
    tezmo::PerformanceSettings performance;

    // Chat-service presence: the client, whether it is wanted, and what was sent last.
    tezmo::DiscordRichPresence richPresence;
    bool richPresenceEnabled = true;
    int lastPresenceTab = 0;
    juce::String lastPresenceState;
    int lastPresenceSlot = -1;
    // Declared after the presence client, so it is stopped before it.
    tezmo::UpdateChecker updateChecker;

    // When the tick last refreshed the presence (millisecond counter); replaceable for tests.
    juce::uint32 lastPresenceUpdateMs = 0;
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

    // Active channels of the opened device, taken when it starts (see DeviceBlockContext).
    std::atomic<int> deviceInputChannels { 0 }, deviceOutputChannels { 0 };

    // Always over the whole window, in front of the pages; its timer runs from here on.
    tezmo::ui::JellyfishOverlay jellyfishOverlay;

    // The inspector while it is open.
    std::unique_ptr<tezmo::ui::ModderView> modderView;

    // The support popup while it is open, and the staged file of its "shown" flag.
    std::unique_ptr<tezmo::ui::SupportPopupWindow> supportPopup;
    juce::File supportPopupFile;

    // Dialogs and the one file chooser; their windows close with the component.
    tezmo::ui::DialogHost dialogs { *this };

    // The Board tab: selector bar, playback row and slot cards (its grid viewport is the Board's
    // page viewport). Built in the constructor's body, once the theme is in force; destroyed
    // before the dialogs, whose answers find it gone.
    std::unique_ptr<tezmo::ui::BoardPage> boardPage;

    // The mod scans: one at a time, the next start-up scan or reload queued behind it. The stop
    // flag is shared with the scanning threads, which outlive the component.
    std::shared_ptr<tezmo::ModScanStop> modScanStop = std::make_shared<tezmo::ModScanStop>();
    int modScanPauseMs = 500;
    bool modScanRunning = false, reloadQueued = false, hasQueuedStartupScan = false;
    std::function<void()> queuedStartupScan;
    std::unique_ptr<ReloadOverlay> reloadOverlay;

    // Last, so it stops first.
    TimerHelper uiTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
