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
    const DevicePrefs prefs { controls.microphone.getText(), controls.output.getText(), controls.monitor.getText() };
    saveSettingsGroup (store, prefs);

    // A later "Refresh Devices" keeps what the user chose since the start rather than going back
    // to the devices saved before it.
    savedMicName = prefs.mic;
    savedOutputName = prefs.out;
    savedMonitorName = prefs.mon;
}

void DeviceSelection::wire()
{
    controls.microphone.onChange = [this] { applyDeviceSelection(); };
    controls.output.onChange = controls.microphone.onChange;
    controls.monitor.onChange = [this]
    {
        monitorOutput.open (controls.monitor.getText());
        save();
    };
}

void DeviceSelection::refreshDeviceLists()
{
    auto& microphoneCombo = controls.microphone;
    auto& outputCombo = controls.output;
    auto& monitorCombo = controls.monitor;
    for (auto* combo : { &microphoneCombo, &outputCombo, &monitorCombo })
        combo->clear (juce::sendNotificationAsync);

    // Scanned afresh: a device that appeared since the start (a JACK client, a new sink) is listed,
    // and with no device before, a JACK server or card found now is opened.
    const auto [inputNames, outputNames] = platform::scanDevicesInUse (devices);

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

    const auto select = [] (juce::ComboBox& combo, const juce::StringArray& names, const juce::String& saved,
                            int fallbackItemIndex)
    {
        const int found = saved.isEmpty() ? -1 : names.indexOf (saved);
        if (found >= 0)
            combo.setSelectedId (found + 1, juce::sendNotificationAsync);
        else if (combo.getNumItems() > fallbackItemIndex)
            combo.setSelectedItemIndex (fallbackItemIndex, juce::sendNotificationAsync);
    };

    select (microphoneCombo, inputNames, savedMicName, 0);
    select (outputCombo, outputNames, savedOutputName, 0);
    select (monitorCombo, outputNames, savedMonitorName, 1);

    applyDeviceSelection();
    monitorOutput.open (monitorCombo.getText());

    if (onListsRefreshed)
        onListsRefreshed();
}

void DeviceSelection::applyDeviceSelection()
{
    auto setup = devices.getAudioDeviceSetup();

    if (controls.microphone.getText().isNotEmpty())
        setup.inputDeviceName = controls.microphone.getText();
    if (controls.output.getText().isNotEmpty())
        setup.outputDeviceName = controls.output.getText();
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    juce::String error;
    const auto jackSaid = platform::collectJackMessages ([&] { error = devices.setAudioDeviceSetup (setup, true); });

    auto& status = controls.status;
    const bool noInputs = controls.microphone.getNumItems() == 0;
    const bool noOutputs = controls.output.getNumItems() == 0;
    if (error.isEmpty() && noInputs && noOutputs)
    {
        // Nothing to open: no JACK server answered and no sound card was listed.
        status.setText (noAudioDeviceText, juce::dontSendNotification);
        ui::setTextRole (status, ui::TextRole::danger);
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
        const auto nameOrNone = [] (const juce::String& name, bool noneListed)
        {
            return name.isNotEmpty() || ! noneListed ? name : juce::String ("none found");
        };
        status.setText ("Mic: " + nameOrNone (setup.inputDeviceName, noInputs)
                            + "\nOut: " + nameOrNone (setup.outputDeviceName, noOutputs) + rateNote,
                        juce::dontSendNotification);
        ui::setTextRole (status, ui::TextRole::textDim);
    }

    save();
}

} // namespace tezmo
