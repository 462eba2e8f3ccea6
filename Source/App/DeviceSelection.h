#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo
{

class MonitorOutput;
class SaveStore;

/** The sidebar's device choice and the "device" settings group: the microphone, output and
    monitor lists filled from the device manager, the saved (or default) devices selected, the
    selection applied and reported on the status line, and saved on every change. */
class DeviceSelection
{
public:
    /** The sidebar's controls it fills and reads. */
    struct Controls
    {
        juce::ComboBox& microphone;
        juce::ComboBox& output;
        juce::ComboBox& monitor;
        juce::Label& status;
    };

    DeviceSelection (juce::AudioDeviceManager& devices, MonitorOutput& monitorOutput, SaveStore& store, Controls controls);

    /** What an empty device list shows, and the status line when no list has a device. */
    static constexpr const char* noDeviceText = "No device found";
    static constexpr const char* noAudioDeviceText = "No audio device found: no JACK server or\n"
                                                     "sound card. Start one, then Refresh Devices.";

    /** Reads the devices chosen last; the lists select them when they still exist. */
    void load();

    /** Hooks the three lists to this. */
    void wire();

    /** Fills the lists from a fresh scan of the device manager's type, selects the saved (or
        default) devices and applies the selection. With no device of that type, what a start
        would open now (a JACK server started since, a card plugged in) is opened and listed. */
    void refreshDeviceLists();

    /** Called after every refresh of the lists, for the program's other device lists. */
    std::function<void()> onListsRefreshed;

    /** Applies the chosen microphone and output to the device manager, reports the result and
        saves the device choice. A direction whose list is empty is reported as "none found",
        both empty as noAudioDeviceText. */
    void applyDeviceSelection();

    /** Saves the three lists' choice; a later refresh keeps it. */
    void save();

private:
    juce::AudioDeviceManager& devices;
    MonitorOutput& monitorOutput;
    SaveStore& store;
    Controls controls;

    juce::String savedMicName, savedOutputName, savedMonitorName;
};

} // namespace tezmo
