#include "App/DeviceSelection.h"

#include "App/SaveStore.h"
#include "App/ShellSettings.h"
#include "Audio/DspConstants.h"
#include "UI/NameFitting.h"

namespace tezmo
{

using Line = ui::StatusLines::Line;
using ui::TextRole;

DeviceSelection::DeviceSelection (DevicePath& main, DevicePath& monitor, SaveStore& storeToUse, Controls controlsToUse)
    : mainDevice (main), monitorDevice (monitor), store (storeToUse), controls (controlsToUse)
{
    mainDevice.onStateChanged = [this]
    {
        showStatus();
        if (onMainDeviceChanged)
            onMainDeviceChanged();
    };
    monitorDevice.onStateChanged = [this] { showStatus(); };
}

DeviceSelection::~DeviceSelection()
{
    mainDevice.onStateChanged = nullptr;
    monitorDevice.onStateChanged = nullptr;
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
        ui::setMissingChoice (controls.microphone, {});
        applyDeviceSelection();
        save();
    };
    controls.output.onChange = [this]
    {
        savedOutputName = controls.output.getText();
        ui::setMissingChoice (controls.output, {});
        applyDeviceSelection();
        save();
    };
    controls.monitor.onChange = [this]
    {
        savedMonitorName = controls.monitor.getText();
        ui::setMissingChoice (controls.monitor, {});
        openMonitor();
        save();
        watchDevices();
    };
}

void DeviceSelection::watchDevices()
{
    // Whatever the device thread was asked, the status line tells what it waits on, once it has
    // waited long enough, and then that it does not answer.
    startTimer (250);
    showStatus();
}

bool DeviceSelection::isBusy() const
{
    return scansOut > 0 || mainDevice.isBusy() || monitorDevice.isBusy();
}

void DeviceSelection::refreshDeviceLists()
{
    ++scansOut;
    mainDevice.scan ({}, lifeline, [this] (const platform::DeviceScan& scan, const platform::JackServerAnswer& answer)
    {
        --scansOut;
        listsRead (scan, answer);
    });
    watchDevices();
}

void DeviceSelection::listsRead (const platform::DeviceScan& scan, const platform::JackServerAnswer& answer)
{
    scanned = true;
    jackAnswer = answer;
    listedType = scan.typeName;
    listedInputs = scan.lists.inputs;
    const auto& inputNames = scan.lists.inputs;
    const auto& outputNames = scan.lists.outputs;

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

    // Choose: the saved device where it is listed, else the fallback, which is shown but never
    // saved. The monitor's fallback is a second sound device: under JACK the output list holds
    // other programs' inputs too, and the voice must not go into one unasked.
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

    // A saved device that is away is named in its list: beside the entry shown in its place, or
    // alone where none is. An empty list says so.
    const auto showMissing = [] (juce::ComboBox& combo, const juce::StringArray& names, const juce::String& saved)
    {
        const bool missing = saved.isNotEmpty() && ! names.contains (saved);
        ui::setMissingChoice (combo, missing ? saved : juce::String());
        const auto none = missing ? saved + " (not found)" : juce::String (noDeviceText);
        combo.setTextWhenNoChoicesAvailable (none);
        combo.setTextWhenNothingSelected (missing || combo.getNumItems() == 0 ? none : juce::String());
    };
    showMissing (microphoneCombo, inputNames, savedMicName);
    showMissing (outputCombo, outputNames, savedOutputName);
    showMissing (monitorCombo, outputNames, savedMonitorName);

    // Play there: the main device, then the monitor, through the type listed. With nothing
    // listed, a device that stopped is let go, so the lists and the audio agree.
    if (listedType.isEmpty())
        mainDevice.close();
    else
        mainDevice.open ({ listedType, microphoneCombo.getText(), outputCombo.getText() });
    openMonitor();
    showStatus();

    if (onListsRefreshed)
        onListsRefreshed();
}

void DeviceSelection::applyDeviceSelection()
{
    const auto& playing = mainDevice.getState().device;
    const auto micName = controls.microphone.getText();
    const auto outName = controls.output.getText();
    const auto type = listedType.isNotEmpty() ? listedType : playing.typeName;
    if (type.isEmpty())
        return;
    mainDevice.open ({ type, micName.isNotEmpty() ? micName : playing.inputName, outName.isNotEmpty() ? outName : playing.outputName });
    watchDevices();
}

void DeviceSelection::openMonitor()
{
    const auto name = controls.monitor.getSelectedId() != 0 ? controls.monitor.getText() : juce::String();
    if (listedType.isEmpty() || name.isEmpty())
        monitorDevice.close();
    else
        monitorDevice.open ({ listedType, {}, name });
}

void DeviceSelection::timerCallback()
{
    // While the device thread waits, the status line says so once it has waited long enough.
    showStatus();
    if (! isBusy())
        stopTimer();
}

std::vector<Line> DeviceSelection::deviceLines() const
{
    const auto& main = mainDevice.getState();
    const auto& monitor = monitorDevice.getState();
    const bool noInputs = controls.microphone.getNumItems() == 0;
    const bool noOutputs = controls.output.getNumItems() == 0;

    if (! scanned)
        return { { lookingText, {}, TextRole::textDim } };
    if (listedType.isEmpty() || (noInputs && noOutputs && main.phase != DevicePath::State::Phase::failed))
    {
        if (jackAnswer.kind == platform::JackServerAnswer::Kind::refused)
            return { { refusedText, {}, TextRole::danger } };
        return { { noAudioDeviceText, {}, TextRole::danger } };
    }
    const auto typeName = main.device.typeName.isNotEmpty() ? main.device.typeName : listedType;
    if (main.isOpen() && main.stopped)
        return { { platform::describeStoppedDevice (typeName), {}, TextRole::danger } };
    if (main.isOpen() && main.stalled)
        return { { platform::describeStalledDevice (typeName), {}, TextRole::danger } };
    // An open on its way: also one that replaces a device still playing (a pick), whose lines
    // would be stale.
    const bool pickOnItsWay = mainDevice.isBusy() && main.isOpen() && ! main.asked.isEmpty() && main.asked != main.device;
    if (main.phase == DevicePath::State::Phase::opening || (mainDevice.isBusy() && ! main.isOpen()) || pickOnItsWay)
        return { { openingText, {}, TextRole::textDim } };
    if (main.phase == DevicePath::State::Phase::failed)
    {
        const auto error = main.error.replaceCharacters ("\r\n", "  ").trim();
        return { { "Device error: " + error, { error }, TextRole::danger } };
    }

    // A saved device that is not there is named, so the stand-in in use is not taken for the
    // user's choice; a device whose program went away, or that nothing connects, is said to be.
    const auto line = [] (const juce::String& label, const juce::String& name, bool noneListed, const juce::String& saved,
                          bool present, bool reached)
    {
        Line l { label + (name.isNotEmpty() || ! noneListed ? name : juce::String ("none found")), { name }, TextRole::textDim };
        if (saved.isNotEmpty() && saved != name)
        {
            l.text << " (" << saved << " not found)";
            l.names.add (saved);
            l.role = TextRole::danger;
        }
        else if (name.isNotEmpty() && (! present || ! reached))
        {
            l.text << (present ? " (not connected)" : " (not there now)");
            l.role = TextRole::danger;
        }
        return l;
    };

    const bool open = main.isOpen();
    const auto inputName = open ? main.device.inputName : controls.microphone.getText();
    const auto outputName = open ? main.device.outputName : controls.output.getText();
    const auto& r = main.routes;
    std::vector<Line> lines;
    lines.push_back (line ("Mic: ", inputName, noInputs, savedMicName, ! r.known || r.inputPresent, ! r.known || r.inputReached));
    lines.push_back (line ("Out: ", outputName, noOutputs, savedOutputName, ! r.known || r.outputPresent, ! r.known || r.outputReached));

    // The engine runs at 44100 Hz whatever the device does; a device at another rate is
    // resampled, and says so here.
    if (open && main.sampleRate > 0.0 && std::abs (main.sampleRate - engineSampleRate) >= 0.5)
        lines.back().text << " (" << juce::String (juce::roundToInt (main.sampleRate)) << " Hz)";

    // The monitor is named only when something is wrong with it, on a line of its own.
    const auto monitorName = controls.monitor.getSelectedId() != 0 ? controls.monitor.getText() : juce::String();
    using Phase = DevicePath::State::Phase;
    Line m { {}, { monitorName }, TextRole::danger };
    if (savedMonitorName.isNotEmpty() && monitorName != savedMonitorName)
    {
        // As the Out line: the device in its place, when one plays there.
        m = monitorName.isEmpty() ? Line { savedMonitorName + " not found", { savedMonitorName }, TextRole::danger }
                                  : Line { monitorName + " (" + savedMonitorName + " not found)",
                                           { monitorName, savedMonitorName }, TextRole::danger };
    }
    else if (monitorName.isEmpty())
        m.text.clear();
    else if (monitor.phase == Phase::opening || (monitorDevice.isBusy() && ! monitor.isOpen()))
        m = { monitorName + ": opening...", { monitorName }, TextRole::textDim };
    else if (monitor.phase == Phase::failed)
        m.text = monitorName + " did not open";
    else if (monitor.isOpen() && (monitor.stopped || monitor.stalled))
        m.text = monitorName + " stopped";
    else if (monitor.isOpen() && monitor.routes.known && ! monitor.routes.outputPresent)
        m.text = monitorName + " (not there now)";
    else if (monitor.isOpen() && monitor.routes.known && ! monitor.routes.outputReached)
        m.text = monitorName + " (not connected)";
    if (m.text.isNotEmpty())
    {
        m.text = "Monitor: " + m.text;
        lines.push_back (m);
    }
    return lines;
}

void DeviceSelection::showStatus()
{
    // The device thread waits on a server or a card for something asked here: the lines of the
    // devices would be stale, and what is waited on is told instead.
    const auto waiting = mainDevice.getWorker().waiting();
    if (isBusy() && waiting.isShown())
    {
        const bool jack = waiting.onJackServer();
        if (waiting.isSilent())
            controls.status.setLines ({ { jack ? serverSilentText : cardSilentText, {}, TextRole::danger } });
        else
            controls.status.setLines ({ { jack ? waitingForServerText : waitingForCardText, {}, TextRole::textDim } });
        return;
    }
    controls.status.setLines (deviceLines());
}

} // namespace tezmo
