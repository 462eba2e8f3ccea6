#pragma once

#include <JuceHeader.h>
#include <functional>
#include <vector>

#include "Audio/DevicePath.h"
#include "Platform/JackServer.h"
#include "UI/StatusLines.h"

namespace tezmo
{

class SaveStore;

/** The sidebar's device choice and the "device" settings group. It reads what is there (a scan on
    the device thread), chooses (the type a start would open, the user's saved devices where they
    are listed, else the fallbacks), has the main device and the monitor play there (each a
    DevicePath, which opens, keeps, watches and tells), and saves only what the user picked: a
    device shown only as a fallback never replaces the saved choice, and the saved device is
    chosen again as soon as a Refresh finds it. The status line is built from what each device
    path tells. Message thread; nothing here waits on a device or a server. */
class DeviceSelection : private juce::Timer
{
public:
    /** The sidebar's controls it fills and reads. */
    struct Controls
    {
        juce::ComboBox& microphone;
        juce::ComboBox& output;
        juce::ComboBox& monitor;
        ui::StatusLines& status;
    };

    DeviceSelection (DevicePath& mainDevice, DevicePath& monitorDevice, SaveStore& store, Controls controls);
    ~DeviceSelection() override;

    /** What an empty device list shows, and the status line's texts of its own (each of its lines
        fits the sidebar; the devices' lines shorten their names instead). */
    static constexpr const char* noDeviceText = "No device found";
    static constexpr const char* noAudioDeviceText = "No audio device found: no JACK server or\n"
                                                     "sound card. Start one, then Refresh Devices.";
    static constexpr const char* refusedText = "The JACK server runs but refused tezmo.\nRestart it, then Refresh Devices.";
    static constexpr const char* lookingText = "Looking for audio devices...";
    static constexpr const char* openingText = "Opening the audio device...";
    static constexpr const char* waitingForServerText = "Waiting for the JACK server to answer...";
    static constexpr const char* waitingForCardText = "Waiting for the sound card to answer...";
    static constexpr const char* serverSilentText = "The JACK server does not answer.\nThe devices open once it does.";
    static constexpr const char* cardSilentText = "The sound card does not answer.\nThe devices open once it does.";

    /** Reads the devices chosen last; the lists select them when they still exist. */
    void load();

    /** Hooks the three lists to this: a pick in a list is the user's choice, opened and saved,
        also a pick of the entry a list shows in place of a missing device. */
    void wire();

    /** Reads what is there, chooses and opens, as a start does: the type a start would open now
        (a JACK server whenever one answers, also after another type was in use; a card when no
        server answers), the saved devices where listed, else the first entries (the monitor: a
        second sound device, never another program). Devices already playing on the chosen names
        stay as they are, and get back any connection they lost. Saves nothing. Finishes later
        (isBusy); a server that does not answer holds nothing but the lists. */
    void refreshDeviceLists();

    /** Called after every refresh of the lists, for the program's other device lists. */
    std::function<void()> onListsRefreshed;

    /** Called after every change of the main device's state, for the settings that show it. */
    std::function<void()> onMainDeviceChanged;

    /** True while a scan or an open has not been answered. */
    bool isBusy() const;

    /** The device type the lists show (empty when no device was found). */
    const juce::String& getListedDeviceType() const noexcept { return listedType; }
    /** The input names of that type, as last read (an empty entry where one is the program's own). */
    const juce::StringArray& getListedInputs() const noexcept { return listedInputs; }

    /** Has the main device play on the microphone and output the lists show, through the type
        they come from. An empty list keeps the current name for that direction. Saves nothing. */
    void applyDeviceSelection();

    /** Saves the user's choice of the three devices. */
    void save();

private:
    DevicePath& mainDevice;
    DevicePath& monitorDevice;
    SaveStore& store;
    Controls controls;

    juce::String savedMicName, savedOutputName, savedMonitorName;
    juce::String listedType;
    juce::StringArray listedInputs;
    platform::JackServerAnswer jackAnswer;
    int scansOut = 0;
    bool scanned = false;
    // Results that come after this went are dropped.
    std::shared_ptr<const int> lifeline = std::make_shared<const int> (0);

    void listsRead (const platform::DeviceScan& scan, const platform::JackServerAnswer& answer);
    void openMonitor();
    void showStatus();
    /** The device thread was asked something: the status line follows it until it answers. */
    void watchDevices();
    std::vector<ui::StatusLines::Line> deviceLines() const;
    void timerCallback() override;
};

} // namespace tezmo
