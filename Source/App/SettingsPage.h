#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

#include "App/ShellSettings.h"
#include "UI/FxSection.h"
#include "UI/LookAndFeel.h"
#include "Visualizers/VirtualHeadWidget.h"

namespace tezmo
{
struct FxParams;
class MicRecorder;
class HotkeyDispatch;
class ThemeManager;
class UiPresetManager;
class LanguageManager;
class SaveStore;
}

namespace tezmo::ui
{

/** The Settings tab's content: seven sections (General, Background, Stereo Mic / RezaVedur,
    Recorder, Experimental Features, Performance, Discord Rich Presence) with a few controls
    placed between them.

    Each control writes its setting at once. What the page can do with the engines it is given it
    does itself (RezaVedur placement, recorder target and recording, record hotkey, UI preset,
    language, loading screen); everything that belongs to the main window runs through the
    callbacks its owner sets. The page is rebuilt (sections only; the controls between them are
    members and survive) when the theme list or the mods change. Message thread only. */
class SettingsPage : public juce::Component
{
public:
    struct Context
    {
        FxParams& params;
        MicRecorder& recorder;
        HotkeyDispatch& hotkeys;
        ThemeManager& themes;
        UiPresetManager& uiPresets;
        LanguageManager& languages;
        SaveStore& saveStore;
        ExperimentalSettings& experimental;
        PerformanceSettings& performance;
        const bool& advancedMode;
        int& splashStyleIndex;
        juce::File recordingsFolder;
    };

    /** Installs the recorder's and the hotkey binding's status reports on the page's status
        line; builds nothing yet. */
    explicit SettingsPage (Context context);
    ~SettingsPage() override;

    //==============================================================================
    // What the owner does for the page. A callback left empty is not called.
    std::function<void (bool on)> onAdvancedModeChanged;
    std::function<void (const juce::String& themeName)> onThemeChosen;
    std::function<void()> onUiPresetChanged;      // after the preset is applied and saved
    std::function<void()> onLanguageChanged;      // after the language is set and saved
    std::function<void()> onExperimentalChanged;  // after one of the four options was stored
    std::function<void (int index)> onBufferSizeChosen;
    std::function<void()> onReducedEffectsChanged;
    std::function<void()> onUiRateChosen;
    std::function<void()> onRecordBindingStarted; // the window should take the keyboard focus

    // Placed here, wired by the features they belong to.
    std::function<void (bool on)> onStartupSoundToggled;
    std::function<void()> onChooseStartupSound;
    std::function<void()> onReloadAllMods;
    std::function<void()> onToggleModderView;
    std::function<void (double opacity)> onBackgroundOpacityChanged;
    std::function<void()> onLoadBackground;
    std::function<void()> onClearBackground;
    std::function<void (bool on)> onRichPresenceToggled;

    // Starting values of those rows at each build; unset: on, 0.5 and on.
    std::function<bool()> startupSoundEnabled;
    std::function<double()> backgroundOpacity;
    std::function<bool()> richPresenceEnabled;

    /** Times the double tap of "Set Record Hotkey"; replaceable for tests. */
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

    //==============================================================================
    /** Builds the sections (there must be none) and (re)adds, restyles and re-texts the controls
        between them. Rows start at the live values of what they set, without calling back. */
    void buildSettingsPage();

    /** Forgets the toggle pointers, then deletes every section. */
    void clearSections();

    /** Appends a visible section to the page. */
    FxSection* addSettingsSection (const juce::String& title, const juce::String& badge);

    /** Places the sections and the controls between them, then sizes the page to width by the
        height of what it holds. */
    void layoutSettingsPage (int width);

    /** Enables and dims the three experimental option toggles by the master switch and writes
        the status line (a low-latency failure stays while the master switch stays on). */
    void updateExperimentalStatus();

    /** Shows that the low-latency buffer could not be applied. */
    void showLowLatencyFailure (const juce::String& error);

    /** The buffer status line: the failure, else the size in force ("driver default" when that
        was asked for), and why, when it is not the size asked for: a JACK server sets its own, and
        other devices offer only some sizes. */
    void showBufferStatus (const juce::String& error, int requestedSize, int sizeInForce, const juce::String& deviceType);

    /** The "Set Record Hotkey" click: a single tap starts the binding, a second tap within
        400 ms removes the record hotkey. */
    void recordHotkeyButtonClicked();

    /** "Record hotkey: CTRL + R. Click ..." or the text for no record hotkey. */
    static juce::String recordHotkeyText (const juce::String& hotkey);

    /** The RezaVedur help text, five lines. */
    static juce::String rezaVedurHelpText();

    //==============================================================================
    std::vector<std::unique_ptr<FxSection>> settingsSections;

    VirtualHeadWidget rezaVedurWidget;
    juce::Label rezaVedurHelpLabel;
    juce::TextButton setRecordHotkeyButton { "Set Record Hotkey" };
    juce::Label recordHotkeyLabel;
    juce::uint32 lastRecordHotkeyClickMs = 0;
    juce::Label recordingsFolderLabel;
    juce::TextButton openRecordingsFolderButton { "Open Recordings Folder" };
    juce::Label recordingsFolderStatusLabel;   // under the button, only while it has something to say
    juce::Label experimentalWarningLabel, experimentalStatusLabel, bufferStatusLabel;
    juce::Label startupSoundLabel;
    juce::TextButton chooseStartupSoundButton { "Choose Startup Sound..." };
    juce::Label backgroundLabel;
    juce::TextButton loadBackgroundButton { "Load Background Image/GIF" }, clearBackgroundButton { "Clear Background" };

    // Rows held by their sections; null between a clear and the next build.
    juce::ToggleButton* recordingToggle = nullptr;
    juce::ToggleButton* uncappedRgbToggle = nullptr;
    juce::ToggleButton* lowLatencyToggle = nullptr;
    juce::ToggleButton* autoReclaimFocusToggle = nullptr;
    juce::ComboBox* targetSlotChoice = nullptr;
    juce::Slider* azimuthSlider = nullptr;

private:
    void buildGeneral();
    void buildRezaVedur();
    void buildRecorder();
    void buildExperimental();
    void buildPerformance();
    void setStatus (const juce::String& text, TextRole role);

    Context context;
    bool lowLatencyFailureShown = false;

    /** Shows a failure of "Open Recordings Folder" under the button, in the danger colour, and
        scrolls the page so that it is in view; empty text takes the line away. */
    void showRecordingsFolderStatus (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPage)
};

} // namespace tezmo::ui
