#pragma once

#include <JuceHeader.h>
#include <functional>

#include "Audio/FxParams.h"
#include "Audio/SystemAudioCapture.h"
#include "UI/LookAndFeel.h"

namespace tezmo::ui
{

/** The Board tab's one-row Tab Echo panel: pick a loopback/monitor input device, switch the echo
    on and off, set its level (browserAudioVol) and read a status line. Message thread only. The
    echo is off at every start; the toggle is not saved. */
class TabEchoPanel : public juce::Component,
                     private juce::ChangeListener
{
public:
    /** Fills the device list and sets the status line. */
    TabEchoPanel (FxParams& params, SystemAudioCapture& capture);
    ~TabEchoPanel() override;

    /** The help button's message box (title, message). Unset, the framework's own shows it. */
    std::function<void (const juce::String&, const juce::String&)> showMessage;

    /** Lists the capture's input devices again, keeping the chosen name when it is still there,
        else choosing the first loopback-like name, else the first; re-applies when enabled. */
    void refreshDevices();

    /** Follows the main device lists after they were read again ("Refresh Devices" or the
        start): the capture lists and opens through their type; the list is read again; an echo
        that is on is opened afresh (a JACK server started again has forgotten its client). While
        the echo's device is not listed, the echo stays on and its status says it waits. */
    void followMainDevices (const juce::String& deviceType);

    /** Opens the chosen device when enabled, closes the capture otherwise, and reports. */
    void applyCapture();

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

    void setStatus (const juce::String& text, TextRole role);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabEchoPanel)
};

} // namespace tezmo::ui
