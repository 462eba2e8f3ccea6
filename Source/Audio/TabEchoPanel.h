#pragma once

#include <JuceHeader.h>
#include <functional>

#include "Audio/DevicePulse.h"
#include "Audio/FxParams.h"
#include "Audio/JackGate.h"
#include "Audio/RetriedStep.h"
#include "Audio/SystemAudioCapture.h"
#include "UI/LookAndFeel.h"

namespace tezmo::ui
{

/** The Board tab's one-row Tab Echo panel: pick a loopback/monitor input device, switch the echo
    on and off, set its level (browserAudioVol) and read a status line. Message thread only. The
    echo is off at every start; the toggle is not saved. */
class TabEchoPanel : public juce::Component,
                     private juce::ChangeListener,
                     private juce::Timer
{
public:
    /** Fills the device list and sets the status line. */
    TabEchoPanel (FxParams& params, SystemAudioCapture& capture);
    ~TabEchoPanel() override;

    /** The help button's message box (title, message). Unset, the framework's own shows it. */
    std::function<void (const juce::String&, const juce::String&)> showMessage;

    /** Lists the capture's input devices again, keeping the chosen name when it is still there,
        else choosing the first loopback-like name, else the first; an echo that is on is brought
        up as followMainDevices does. Waits for the JACK server's answer first. */
    void refreshDevices();

    /** Follows the main device lists after they were read again ("Refresh Devices" or the
        start): the capture lists and opens through their type; the list is read again. An echo
        that is on and capturing from its device is left running (its lost connections are put
        back); one whose device stopped, or that is not open, is opened again, once, tried again
        while it is refused. While the echo's device is not listed, or cannot be opened, the echo
        stays on and its status says so. */
    void followMainDevices (const juce::String& deviceType);

    /** Opens the chosen device when enabled (a user's pick: a failure that outlasts the retries
        switches the echo off), closes the capture otherwise, and reports. */
    void applyCapture();

    /** True while the echo still has a step to come (an answer, an attempt). */
    bool isBusy() const { return jack.isWaiting() || listStep.isRunning() || captureOpen.isRunning(); }

    /** The status line from the capture's state and the chosen name. */
    void updateStatus();

    /** Brings the controls up to the live state (the Board tab's selection does this). */
    void refreshFromState();

    /** The help button's text. */
    static juce::String helpText();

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
    juce::Label statusLabel;

private:
    // The device an enabled echo waits for while it is away; empty otherwise.
    juce::String awaitedDevice;
    // Why an enabled echo's device did not open at a refresh (it stays on); empty otherwise.
    juce::String refreshError;

    JackGate jack;
    RetriedStep listStep { "Tab Echo's list" }, captureOpen { "Tab Echo" };
    StallWatch stall;
    platform::JackGraph::RouteState routes;
    RouteRetry routeRetry;

    /** Fills the list from these names without a notification and chooses in it; returns the
        chosen name. */
    juce::String fillList (const juce::StringArray& names);
    /** What a refresh does once the list is read. */
    void follow (const juce::StringArray& names);
    /** Brings an enabled echo up on the chosen device: left alone while it runs there, else opened. */
    void keepCapturing();
    void openCapture (const juce::String& name, bool pickedByUser);
    /** Reads how much of the capture's JACK routes the graph has; makes what they lack when asked
        or when programs came back. */
    void readRoutes (bool connectMissing);

    void setStatus (const juce::String& text, TextRole role);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabEchoPanel)
};

} // namespace tezmo::ui
