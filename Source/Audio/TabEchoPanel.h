#pragma once

#include <JuceHeader.h>
#include <functional>

#include "Audio/DevicePath.h"
#include "Audio/FxParams.h"
#include "Audio/SystemAudioCapture.h"
#include "UI/LookAndFeel.h"
#include "UI/StatusLines.h"

namespace tezmo::ui
{

/** The Board tab's one-row Tab Echo panel: pick a loopback/monitor input device, switch the echo
    on and off, set its level (browserAudioVol) and read a status line. The capture's device is a
    DevicePath of its own, which opens, keeps, watches and tells; the panel lists, chooses and
    says. Message thread only. The echo is off at every start; the toggle is not saved. */
class TabEchoPanel : public juce::Component,
                     private juce::Timer
{
public:
    /** The list stays empty until the main lists are first read (followMainDevices). */
    TabEchoPanel (FxParams& params, SystemAudioCapture& capture, DevicePath& captureDevice);
    ~TabEchoPanel() override;

    /** The help button's message box (title, message). Unset, the framework's own shows it. */
    std::function<void (const juce::String&, const juce::String&)> showMessage;

    /** Lists the capture's input devices again, keeping the chosen name when it is still there,
        else choosing the first loopback-like name, else the first; an echo that is on is brought
        up as followMainDevices does. */
    void refreshDevices();

    /** Follows the main device lists after they were read again ("Refresh Devices" or the
        start): the capture opens through their type, and lists their inputs (`inputs`, the names
        just read: nothing is scanned again). An echo that is on and capturing from its device is
        left running (its lost connections are put back); one whose device stopped, or that is
        not open, is opened again, once, tried again while it is refused. While the echo's device
        is not listed, or cannot be opened, the echo stays on and its status says so. */
    void followMainDevices (const juce::String& deviceType, const juce::StringArray& inputs);

    /** Opens the chosen device when enabled (a user's pick: a failure that outlasts the retries
        switches the echo off), closes the capture otherwise, and reports. */
    void applyCapture();

    /** True while the echo still has a step to come (a list, an open). */
    bool isBusy() const { return listsOut > 0 || device.isBusy(); }

    /** The status line from the capture's state and the chosen name. */
    void updateStatus();

    /** Brings the controls up to the live state (the Board tab's selection does this): the toggle
        shows whether the echo is on (capturing, or waiting for its device), the slider the
        level. */
    void refreshFromState();

    /** The help button's text. */
    static juce::String helpText();

    /** The status of an echo whose device stopped (its server went away, or its card) or
        stalled (its JACK server does not answer), as the main status line tells its own. */
    static juce::String describeStop (const juce::String& name, const juce::String& typeName, bool stopped);

    /** True when a device name looks like a loopback or monitor source. */
    static bool looksLikeLoopback (const juce::String& name);

    void paint (juce::Graphics&) override;
    void resized() override;

    FxParams& params;
    SystemAudioCapture& capture;

    juce::Label titleLabel { {}, "Tab Echo" };
    juce::TextButton helpButton { "?" };
    juce::ToggleButton enabledToggle { "Enabled" };
    juce::ComboBox deviceCombo;
    juce::TextButton refreshButton { "Refresh" };
    juce::Label volumeLabel { {}, "Vol" };
    juce::Slider volumeSlider;
    // One line; a device name too long for it is shortened in its middle, the whole line its tooltip.
    StatusLines statusLabel;

private:
    DevicePath& device;
    // The type the main lists come from: the echo lists and opens through it.
    juce::String deviceType;
    // The echo is on: the user switched it on, and nothing switched it off since. The toggle shows
    // it; the capture plays only while its device is open.
    bool echoOn = false;
    // The device an enabled echo waits for while it is away; empty otherwise.
    juce::String awaitedDevice;
    // The open on its way is the user's: one that fails switches the echo off. One a refresh
    // made leaves it on, saying why it is silent.
    bool pickedByUser = false;
    int listsOut = 0;
    // Lists that come after the panel went are dropped.
    std::shared_ptr<const int> lifeline = std::make_shared<const int> (0);

    /** Fills the list from these names without a notification and chooses in it; returns the
        chosen name. */
    juce::String fillList (const juce::StringArray& names);
    /** What a refresh does once the list is read. */
    void follow (const juce::StringArray& names);
    /** Brings an enabled echo up on the chosen device: left alone while it plays there, else opened. */
    void keepCapturing();
    void deviceChanged();
    juce::String chosenName() const;

    void setStatus (const juce::String& text, TextRole role);
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabEchoPanel)
};

} // namespace tezmo::ui
