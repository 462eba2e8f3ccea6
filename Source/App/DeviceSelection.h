#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo
{

class MonitorOutput;
class SaveStore;

/** The sidebar's device choice and the "device" settings group. The device path goes in four
    steps, each in one place: read what is there (a scan that only reads), choose (the type a start
    would open, the user's saved devices where they are listed, else the fallbacks), open (the main
    device, then the monitor through the same type; the program's other one-way devices follow
    through onListsRefreshed), and save, which writes only what the user picked: a device shown
    only as a fallback never replaces the saved choice, and the saved device is chosen again
    as soon as it is there. */
class DeviceSelection : private juce::ChangeListener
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
    ~DeviceSelection() override;

    /** What an empty device list shows, and the status line when no list has a device. */
    static constexpr const char* noDeviceText = "No device found";
    static constexpr const char* noAudioDeviceText = "No audio device found: no JACK server or\n"
                                                     "sound card. Start one, then Refresh Devices.";

    /** Reads the devices chosen last; the lists select them when they still exist. */
    void load();

    /** Hooks the three lists to this: a pick in a list is the user's choice, opened and saved. */
    void wire();

    /** Reads what is there, chooses and opens, as a start does: the type a start would open now
        (a JACK server whenever one answers, also after another type was in use; a card when no
        server answers), the saved devices where listed, else the first entries (the monitor: a
        second sound device, never another program). Saves nothing. Message thread. */
    void refreshDeviceLists();

    /** Called after every refresh of the lists, for the program's other device lists. */
    std::function<void()> onListsRefreshed;

    /** The device type the lists show (empty when no device was found). */
    const juce::String& getListedDeviceType() const noexcept { return listedType; }

    /** Opens the microphone and output the lists show, through the type they come from, and
        reports the result. An empty list keeps the device manager's current name for that
        direction. Saves nothing. */
    void applyDeviceSelection();

    /** Saves the user's choice of the three devices. */
    void save();

private:
    juce::AudioDeviceManager& devices;
    MonitorOutput& monitorOutput;
    SaveStore& store;
    Controls controls;

    juce::String savedMicName, savedOutputName, savedMonitorName;
    juce::String listedType;

    /** Opens the named main devices through the listed type and reports the result. */
    void openAndReport (const juce::String& inputName, const juce::String& outputName);
    void reportNoDevice();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
};

} // namespace tezmo
