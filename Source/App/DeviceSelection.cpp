#include "App/DeviceSelection.h"

#include "App/SaveStore.h"
#include "App/ShellSettings.h"
#include "Audio/DspConstants.h"
#include "Audio/MonitorOutput.h"
#include "Platform/AudioDeviceSetup.h"
#include "Platform/JackLibraryMessages.h"
#include "UI/LookAndFeel.h"

namespace tezmo
{

DeviceSelection::DeviceSelection (juce::AudioDeviceManager& deviceManager, MonitorOutput& monitor, SaveStore& storeToUse,
                                  Controls controlsToUse)
    : devices (deviceManager), monitorOutput (monitor), store (storeToUse), controls (controlsToUse)
{
    // The framework tells of a device that stopped on its own (a JACK server that went away)
    // only through a change message.
    devices.addChangeListener (this);
}

DeviceSelection::~DeviceSelection()
{
    devices.removeChangeListener (this);
}

void DeviceSelection::load()
{
    const auto prefs = loadSettingsGroup<DevicePrefs> (store.exportKey (DevicePrefs::key));
    savedMicName = prefs.mic;
    savedOutputName = prefs.out;
    savedMonitorName = prefs.mon;
}

void DeviceSelection::save()
{
    saveSettingsGroup (store, DevicePrefs { savedMicName, savedOutputName, savedMonitorName });
}

void DeviceSelection::wire()
{
    // The lists are filled and selected without notifications, so these run for the user's own
    // picks only: those become the saved choice.
    controls.microphone.onChange = [this]
    {
        savedMicName = controls.microphone.getText();
        applyDeviceSelection();
        save();
    };
    controls.output.onChange = [this]
    {
        savedOutputName = controls.output.getText();
        applyDeviceSelection();
        save();
    };
    controls.monitor.onChange = [this]
    {
        savedMonitorName = controls.monitor.getText();
        monitorOutput.open (controls.monitor.getText(), listedType);
        save();
    };
}

void DeviceSelection::refreshDeviceLists()
{
    // 1. Read what is there.
    const auto scan = platform::scanDevices (devices);
    const auto& inputNames = scan.lists.inputs;
    const auto& outputNames = scan.lists.outputs;
    listedType = scan.typeName;

    auto& microphoneCombo = controls.microphone;
    auto& outputCombo = controls.output;
    auto& monitorCombo = controls.monitor;
    for (auto* combo : { &microphoneCombo, &outputCombo, &monitorCombo })
        combo->clear (juce::dontSendNotification);

    for (int i = 0; i < inputNames.size(); ++i)
        if (inputNames[i].isNotEmpty())
            microphoneCombo.addItem (inputNames[i], i + 1);

    for (int i = 0; i < outputNames.size(); ++i)
    {
        if (outputNames[i].isNotEmpty())
        {
            outputCombo.addItem (outputNames[i], i + 1);
            monitorCombo.addItem (outputNames[i], i + 1);
        }
    }

    // An empty list says so, rather than showing a blank box.
    for (auto* combo : { &microphoneCombo, &outputCombo, &monitorCombo })
    {
        combo->setTextWhenNoChoicesAvailable (noDeviceText);
        combo->setTextWhenNothingSelected (combo->getNumItems() == 0 ? noDeviceText : juce::String());
    }

    // 2. Choose: the saved device where it is listed, else the fallback, which is shown but never
    //    saved. The monitor's fallback is a second sound device: under JACK the output list holds
    //    other programs' inputs too, and the voice must not go into one unasked.
    const auto select = [] (juce::ComboBox& combo, const juce::StringArray& names, const juce::String& saved,
                            const juce::String& fallback)
    {
        const int found = saved.isEmpty() ? -1 : names.indexOf (saved);
        const int fallbackIndex = fallback.isEmpty() ? -1 : names.indexOf (fallback);
        if (found >= 0)
            combo.setSelectedId (found + 1, juce::dontSendNotification);
        else if (fallbackIndex >= 0)
            combo.setSelectedId (fallbackIndex + 1, juce::dontSendNotification);
    };
    const auto firstListed = [] (const juce::ComboBox& combo) { return combo.getNumItems() > 0 ? combo.getItemText (0) : juce::String(); };

    select (microphoneCombo, inputNames, savedMicName, firstListed (microphoneCombo));
    select (outputCombo, outputNames, savedOutputName, firstListed (outputCombo));
    select (monitorCombo, outputNames, savedMonitorName,
            scan.soundDeviceOutputs.size() >= 2 ? scan.soundDeviceOutputs[1] : juce::String());

    // 3. Open the main device, then the monitor through the same type.
    if (listedType.isEmpty())
    {
        // Nothing answers: a device that stopped is let go, so the lists and the audio agree.
        if (devices.getCurrentAudioDevice() != nullptr)
            devices.closeAudioDevice();
        reportNoDevice();
    }
    else
    {
        openAndReport (microphoneCombo.getText(), outputCombo.getText());
    }
    monitorOutput.open (monitorCombo.getText(), listedType);

    if (onListsRefreshed)
        onListsRefreshed();
}

void DeviceSelection::applyDeviceSelection()
{
    const auto setup = devices.getAudioDeviceSetup();
    const auto micName = controls.microphone.getText();
    const auto outName = controls.output.getText();
    openAndReport (micName.isNotEmpty() ? micName : setup.inputDeviceName,
                   outName.isNotEmpty() ? outName : setup.outputDeviceName);
}

void DeviceSelection::openAndReport (const juce::String& inputName, const juce::String& outputName)
{
    const auto typeName = listedType.isNotEmpty() ? listedType : devices.getCurrentAudioDeviceType();

    juce::String error;
    const auto jackSaid = platform::collectJackMessages (
        [&] { error = platform::openMainDevice (devices, typeName, inputName, outputName); });

    auto& status = controls.status;
    const bool noInputs = controls.microphone.getNumItems() == 0;
    const bool noOutputs = controls.output.getNumItems() == 0;
    if (error.isEmpty() && noInputs && noOutputs)
    {
        reportNoDevice();
    }
    else if (error.isNotEmpty())
    {
        // The JACK library's own reasons, kept off the terminal until now, go to the log.
        juce::Logger::writeToLog ("Device error: " + error);
        for (const auto& line : jackSaid)
            juce::Logger::writeToLog ("JACK: " + line);
        status.setText ("Device error: " + error, juce::dontSendNotification);
        ui::setTextRole (status, ui::TextRole::danger);
    }
    else
    {
        // The engine runs at 44100 Hz whatever the device does; a device at another rate is
        // resampled, and says so here.
        juce::String rateNote;
        if (auto* device = devices.getCurrentAudioDevice())
        {
            const double rate = device->getCurrentSampleRate();
            if (rate > 0.0 && std::abs (rate - engineSampleRate) >= 0.5)
                rateNote = " (" + juce::String (juce::roundToInt (rate)) + " Hz)";
        }
        // A saved device that is not there is named, so the fallback in use is not taken for
        // the user's choice.
        const auto line = [] (const juce::String& name, bool noneListed, const juce::String& saved)
        {
            auto text = name.isNotEmpty() || ! noneListed ? name : juce::String ("none found");
            if (saved.isNotEmpty() && saved != name)
                text << " (" << saved << " not found)";
            return text;
        };
        status.setText ("Mic: " + line (inputName, noInputs, savedMicName)
                            + "\nOut: " + line (outputName, noOutputs, savedOutputName) + rateNote,
                        juce::dontSendNotification);
        ui::setTextRole (status, ui::TextRole::textDim);
    }
}

void DeviceSelection::reportNoDevice()
{
    // Nothing to open: no JACK server answered and no sound card was listed.
    controls.status.setText (noAudioDeviceText, juce::dontSendNotification);
    ui::setTextRole (controls.status, ui::TextRole::danger);
}

void DeviceSelection::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! platform::hasStoppedDevice (devices))
        return;
    controls.status.setText (platform::describeStoppedDevice (devices.getCurrentAudioDeviceType()),
                             juce::dontSendNotification);
    ui::setTextRole (controls.status, ui::TextRole::danger);
}

} // namespace tezmo
