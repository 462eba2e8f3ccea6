#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <functional>

#include "App/SaveStore.h"
#include "Audio/AudioThreadShared.h"
#include "Audio/FxEngine.h"
#include "Soundboard/MicRecorder.h"
#include "Soundboard/SoundboardEngine.h"
#include "Speech/TtsEngine.h"
#include "Synth/SongLibrary.h"
#include "Synth/SynthEngine.h"
#include "Synth/SynthSettings.h"
#include "Themes/LanguageManager.h"
#include "Themes/UiPresetManager.h"
#include "UI/LookAndFeel.h"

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

    /** Scans the audio and visualizer mods and then calls onComplete on the message thread, in
        every case. */
    void startModScan (std::function<void()> onComplete);

    /** Fills the device lists from the opened device manager, selects the saved (or default)
        devices and applies the selection. */
    void refreshDeviceLists();

    /** Applies the chosen microphone and output to the device manager and reports the result. */
    void applyDeviceSelection();

    /** Starts or stops passing the processed voice to the output. */
    void toggleEngine();

private:
    void buildSidebar();
    static void layoutLabelledRow (juce::Rectangle<int>& area, juce::Label& label, juce::Component& control);

    tezmo::FxEngine engine;
    tezmo::SoundboardEngine soundboard;
    tezmo::TtsEngine ttsEngine { soundboard };
    tezmo::SynthEngine synthEngine;
    tezmo::SynthSettings synthSettings;

    tezmo::SaveStore saveStore;

    juce::File recordingsFolder;
    std::unique_ptr<tezmo::MicRecorder> micRecorder;
    juce::File audioModsFolder, themesFolder, uiPresetFile, splashStyleFile;
    int splashStyleIndex = 0;
    juce::File languagesFolder, languageFile;
    juce::String arpSongsFilePath;
    juce::File songsFolder;
    std::unique_ptr<tezmo::SongManager> songManager;

    juce::String savedMicName, savedOutputName, savedMonitorName;

    juce::AudioBuffer<float> inputBuffer, workBuffer;

    tezmo::AudioThreadShared<juce::AudioBuffer<float>> startupSoundBuffer;
    std::atomic<int> startupSoundPosition { 0 };
    std::atomic<bool> startupSoundPlaying { false };
    bool startupSoundEnabled = true;

    std::atomic<bool> monitorEnabled { true };

    tezmo::ui::LookAndFeel lookAndFeel;
    tezmo::UiPresetManager uiPresetManager;
    tezmo::LanguageManager languageManager;

    ProgressCallback splashProgress;

    juce::Label microphoneLabel { {}, "Microphone" }, outputLabel { {}, "Output (Cable)" }, monitorLabel { {}, "Monitor" };
    juce::ComboBox microphoneCombo, outputCombo, monitorCombo;
    juce::Label deviceStatusLabel;
    juce::TextButton refreshDevicesButton { "Refresh Devices" };
    std::atomic<bool> engineRunning { true };
    juce::TextButton engineButton { "Stop Engine" };

    juce::File visualizerModsFolder, appModsFolder;

    // Active channels of the opened device, taken when it starts (see DeviceBlockContext).
    std::atomic<int> deviceInputChannels { 0 }, deviceOutputChannels { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
