#pragma once

#include <JuceHeader.h>
#include <functional>
#include <vector>

#include "Audio/DevicePulse.h"
#include "Audio/JackGate.h"
#include "Audio/RetriedStep.h"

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
    as soon as it is there.

    Nothing here waits on a device or a server with the window held: the JACK server is asked on a
    thread of its own first (a server that stopped running holds whoever asks it), a refused open
    is tried again from a timer, and a device already open and running on the chosen names is left
    alone, its lost connections put back. A device that stops on its own, or whose callbacks stop,
    is told on the status line. */
class DeviceSelection : private juce::ChangeListener,
                        private juce::Timer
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

    /** Hooks the three lists to this: a pick in a list is the user's choice, opened and saved,
        also a pick of the entry a list shows in place of a missing device. */
    void wire();

    /** Reads what is there, chooses and opens, as a start does: the type a start would open now
        (a JACK server whenever one answers, also after another type was in use; a card when no
        server answers), the saved devices where listed, else the first entries (the monitor: a
        second sound device, never another program). Devices already open and running on the
        chosen names stay open, and get back any connection they lost. Saves nothing. Message
        thread; finishes later when the JACK server does not answer within waitForJackMs or an
        open is tried again (isBusy). At start the splash shows while the server is waited for,
        so the start waits longer than a press of Refresh Devices. */
    void refreshDeviceLists (int waitForJackMs = JackGate::quickAnswerMs);

    /** Called after every refresh of the lists, for the program's other device lists. */
    std::function<void()> onListsRefreshed;

    /** The buffer size each open of the main device asks for (0: the device's default). */
    std::function<int()> wantedBufferSize;

    /** True while a refresh or an open still has a step to come. */
    bool isBusy() const;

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

    // Device work waits here for the JACK server's answer.
    JackGate jack;

    RetriedStep scanStep { "Device list" }, mainOpen { "Audio device" }, monitorOpen { "Monitor" };
    DevicePulse mainPulse;
    bool pulseAdded = false;
    StallWatch mainStall, monitorStall;

    // What the status line says, from the last steps.
    juce::String mainError, monitorError;
    bool mainOpening = false;
    platform::JackGraph::RouteState mainRoutes, monitorRoutes;
    RouteRetry routeRetry;

    enum JobKind { refreshJob, mainJob, monitorJob };
    void whenJackAnswers (JobKind kind, JackGate::Job job, int waitMs = JackGate::quickAnswerMs);

    void refreshNow();
    void openMain (const juce::String& inputName, const juce::String& outputName);
    void openMonitor (const juce::String& name);
    /** Reads how much of the devices' JACK routes the graph has; makes what they lack when asked
        (a refresh, an open) or when programs came back. */
    void readRoutes (bool connectMissing);
    void showStatus();
    juce::String describeNoDevice() const;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
};

} // namespace tezmo
