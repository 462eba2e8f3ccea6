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

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
}

DeviceSelection::DeviceSelection (juce::AudioDeviceManager& deviceManager, MonitorOutput& monitor, SaveStore& storeToUse,
                                  Controls controlsToUse)
    : devices (deviceManager), monitorOutput (monitor), store (storeToUse), controls (controlsToUse)
{
    // The framework tells of a device that stopped on its own (a JACK server that went away)
    // only through a change message; the graph tells of programs that come and go.
    devices.addChangeListener (this);
    jack.graph->addChangeListener (this);
    jack.onWaitingChanged = [this] { showStatus(); };
    jack.closesDevicesOf (devices);
    jack.closesDevicesOf (monitorOutput.getDeviceManager());
}

DeviceSelection::~DeviceSelection()
{
    stopTimer();
    jack.graph->removeChangeListener (this);
    devices.removeChangeListener (this);
    if (pulseAdded)
        devices.removeAudioCallback (&mainPulse);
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
        whenJackAnswers (monitorJob, [this] { openMonitor (controls.monitor.getText()); });
        save();
    };
}

bool DeviceSelection::isBusy() const
{
    return jack.isWaiting() || scanStep.isRunning() || mainOpen.isRunning() || monitorOpen.isRunning();
}

void DeviceSelection::whenJackAnswers (JobKind kind, JackGate::Job job, int waitMs)
{
    if (! pulseAdded)
    {
        // Beside the program's own callback, after it: the pulse only counts the blocks.
        devices.addAudioCallback (&mainPulse);
        pulseAdded = true;
        startTimer (250);
    }
    // A refresh opens what the lists show, picks included.
    jack.whenAnswered (kind, std::move (job), kind == refreshJob, waitMs);
}

void DeviceSelection::refreshDeviceLists (int waitForJackMs)
{
    whenJackAnswers (refreshJob, [this] { refreshNow(); }, waitForJackMs);
}

void DeviceSelection::refreshNow()
{
    scanStep.run ([this] (bool last) -> juce::String
    {
        // 1. Read what is there.
        auto scan = platform::scanDevices (devices);
        // The server answered just now: a scan without it met a refusal of a moment.
        if (! last && jack.serverAnswers() && scan.typeName != "JACK")
            return "the JACK server did not list its devices";

        auto& inputNames = scan.lists.inputs;
        auto& outputNames = scan.lists.outputs;
        listedType = scan.typeName;

        // A card's list leaves out a device that is busy, as the one open here may be: a device
        // that runs stays listed. (Under JACK a client that is not listed is gone.)
        if (auto* device = devices.getCurrentAudioDevice();
            device != nullptr && listedType != "JACK" && device->getTypeName() == listedType && device->isPlaying()
            && ! mainStall.isStalled())
        {
            const auto setup = devices.getAudioDeviceSetup();
            if (setup.inputDeviceName.isNotEmpty())
                inputNames.addIfNotAlreadyThere (setup.inputDeviceName);
            if (setup.outputDeviceName.isNotEmpty())
                outputNames.addIfNotAlreadyThere (setup.outputDeviceName);
        }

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

        // 2. Choose: the saved device where it is listed, else the fallback, which is shown but
        //    never saved. The monitor's fallback is a second sound device: under JACK the output
        //    list holds other programs' inputs too, and the voice must not go into one unasked.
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
            mainOpen.cancel();
            mainOpening = false;
            mainError.clear();
            if (devices.getCurrentAudioDevice() != nullptr)
                devices.closeAudioDevice();
        }
        else
        {
            openMain (microphoneCombo.getText(), outputCombo.getText());
        }
        openMonitor (listedType.isNotEmpty() ? monitorCombo.getText() : juce::String());
        showStatus();

        if (onListsRefreshed)
            onListsRefreshed();
        return {};
    }, [] (const juce::String&) {}, platform::deviceOpenAttempts);
}

void DeviceSelection::applyDeviceSelection()
{
    whenJackAnswers (mainJob, [this]
    {
        const auto setup = devices.getAudioDeviceSetup();
        const auto micName = controls.microphone.getText();
        const auto outName = controls.output.getText();
        openMain (micName.isNotEmpty() ? micName : setup.inputDeviceName,
                  outName.isNotEmpty() ? outName : setup.outputDeviceName);
    });
}

void DeviceSelection::openMain (const juce::String& inputName, const juce::String& outputName)
{
    const auto typeName = listedType.isNotEmpty() ? listedType : devices.getCurrentAudioDeviceType();
    // Without a server there is nobody to refuse for a moment: an open of JACK fails at once.
    const bool mayRetry = typeName != "JACK" || jack.serverAnswers();
    mainOpening = true;
    mainError.clear();

    mainOpen.run ([this, typeName, inputName, outputName] (bool last)
    {
        juce::String error;
        const auto jackSaid = platform::collectJackMessages ([&]
        {
            error = platform::openMainDevice (devices, typeName, inputName, outputName,
                                              wantedBufferSize ? wantedBufferSize() : 0, mainStall.isStalled());
        });
        if (error.isNotEmpty() && last)
        {
            // The JACK library's own reasons, kept off the terminal until now, go to the log.
            juce::Logger::writeToLog ("Device error: " + error);
            for (const auto& line : jackSaid)
                juce::Logger::writeToLog ("JACK: " + line);
        }
        return error;
    },
    [this] (const juce::String& error)
    {
        mainOpening = false;
        mainError = error;
        if (error.isEmpty())
            mainStall.reset();
        readRoutes (true);
        showStatus();
    }, mayRetry ? platform::deviceOpenAttempts : 1);
}

void DeviceSelection::openMonitor (const juce::String& name)
{
    monitorError.clear();
    const auto typeName = listedType;
    auto* device = monitorOutput.getDeviceManager().getCurrentAudioDevice();
    if (name.isEmpty() || (monitorOutput.isOpenOn (name, typeName) && device->isPlaying() && ! monitorStall.isStalled()))
    {
        // Nothing chosen, or already playing there: a refresh leaves it running.
        monitorOpen.cancel();
        if (name.isEmpty())
            monitorOutput.close();
        readRoutes (true);
        showStatus();
        return;
    }

    const bool mayRetry = typeName != "JACK" || jack.serverAnswers();
    monitorOpen.run ([this, name, typeName] (bool) { return monitorOutput.open (name, typeName); },
                     [this, name] (const juce::String& error)
                     {
                         monitorError = error;
                         if (error.isNotEmpty())
                             juce::Logger::writeToLog ("Monitor: " + name + " did not open: " + error);
                         else
                             monitorStall.reset();
                         readRoutes (true);
                         showStatus();
                     }, mayRetry ? platform::deviceOpenAttempts : 1);
}

void DeviceSelection::readRoutes (bool connectMissing)
{
    auto& graph = *jack.graph;
    if (! graph.isWatching())
    {
        mainRoutes = monitorRoutes = {};
        return;
    }
    const bool connect = routeRetry.isDue (graph.arrivals(), nowMs()) || connectMissing;
    auto& monitorDevices = monitorOutput.getDeviceManager();
    mainRoutes = graph.routesOf (&devices, devices.getCurrentAudioDevice(), connect);
    monitorRoutes = graph.routesOf (&monitorDevices, monitorDevices.getCurrentAudioDevice(), connect);
    if (RouteRetry::isComplete (mainRoutes) && RouteRetry::isComplete (monitorRoutes))
        routeRetry.settle();
}

juce::String DeviceSelection::describeNoDevice() const
{
    if (jack.lastAnswer().kind == platform::JackServerAnswer::Kind::refused)
        return "The JACK server runs but refused tezmo.\nRestart it, then Refresh Devices.";
    return noAudioDeviceText;
}

void DeviceSelection::showStatus()
{
    auto& status = controls.status;
    const auto say = [&status] (const juce::String& text, bool danger)
    {
        status.setText (text, juce::dontSendNotification);
        ui::setTextRole (status, danger ? ui::TextRole::danger : ui::TextRole::textDim);
    };

    if (jack.isWaiting())
    {
        if (jack.isSilent())
            say ("The JACK server does not answer.\nThe devices open once it does.", true);
        else
            say ("Waiting for the JACK server to answer...", false);
        return;
    }

    const auto typeName = devices.getCurrentAudioDeviceType();
    const bool noInputs = controls.microphone.getNumItems() == 0;
    const bool noOutputs = controls.output.getNumItems() == 0;
    if (listedType.isEmpty() || (noInputs && noOutputs && mainError.isEmpty()))
        return say (describeNoDevice(), true);
    if (platform::hasStoppedDevice (devices))
        return say (platform::describeStoppedDevice (typeName), true);
    if (mainStall.isStalled())
        return say (platform::describeStalledDevice (typeName), true);
    if (mainOpening)
        return say ("Opening the audio device...", false);
    if (mainError.isNotEmpty())
        return say ("Device error: " + mainError, true);

    // A saved device that is not there is named, so the fallback in use is not taken for the
    // user's choice; a device whose program went away, or that nothing connects, is said to be.
    bool danger = false;
    const auto line = [&danger] (const juce::String& name, bool noneListed, const juce::String& saved, bool present, bool reached)
    {
        auto text = name.isNotEmpty() || ! noneListed ? name : juce::String ("none found");
        if (saved.isNotEmpty() && saved != name)
        {
            text << " (" << saved << " not found)";
        }
        else if (name.isNotEmpty() && (! present || ! reached))
        {
            text << (present ? " (not connected)" : " (not there now)");
            danger = true;
        }
        return text;
    };

    const auto setup = devices.getAudioDeviceSetup();
    const auto inputName = devices.getCurrentAudioDevice() != nullptr ? setup.inputDeviceName : controls.microphone.getText();
    const auto outputName = devices.getCurrentAudioDevice() != nullptr ? setup.outputDeviceName : controls.output.getText();
    const bool routed = mainRoutes.known;

    // The engine runs at 44100 Hz whatever the device does; a device at another rate is
    // resampled, and says so here.
    juce::String rateNote;
    if (auto* device = devices.getCurrentAudioDevice())
    {
        const double rate = device->getCurrentSampleRate();
        if (rate > 0.0 && std::abs (rate - engineSampleRate) >= 0.5)
            rateNote = " (" + juce::String (juce::roundToInt (rate)) + " Hz)";
    }

    auto text = "Mic: " + line (inputName, noInputs, savedMicName, ! routed || mainRoutes.inputPresent, ! routed || mainRoutes.inputReached)
                + "\nOut: " + line (outputName, noOutputs, savedOutputName, ! routed || mainRoutes.outputPresent,
                                    ! routed || mainRoutes.outputReached)
                + rateNote;

    // The monitor is named only when something is wrong with it.
    const auto monitorName = controls.monitor.getText();
    juce::String monitorNote;
    if (savedMonitorName.isNotEmpty() && monitorName != savedMonitorName)
        monitorNote = savedMonitorName + " not found";
    else if (monitorOpen.isRunning())
        monitorNote = monitorName + ": opening...";
    else if (monitorError.isNotEmpty())
        monitorNote = monitorName + " did not open";
    else if (monitorName.isNotEmpty() && monitorStall.isStalled())
        monitorNote = monitorName + " stopped";
    else if (monitorName.isNotEmpty() && monitorRoutes.known && ! monitorRoutes.outputPresent)
        monitorNote = monitorName + " (not there now)";
    if (monitorNote.isNotEmpty())
    {
        text << "\nMonitor: " << monitorNote;
        danger = danger || ! monitorOpen.isRunning();
    }
    say (text, danger);
}

void DeviceSelection::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A program connected to a device came back (or went): its connections are put back at once.
    if (source == &jack.graph.get() && ! isBusy())
        readRoutes (false);
    if (! isBusy())
        showStatus();
}

void DeviceSelection::timerCallback()
{
    const auto now = nowMs();
    auto& monitorDevices = monitorOutput.getDeviceManager();
    bool changed = mainStall.update (mainPulse.blocks.load (std::memory_order_relaxed),
                                     expectsBlocks (devices.getCurrentAudioDevice()), now);
    changed = monitorStall.update (monitorOutput.blocksPlayed.load (std::memory_order_relaxed),
                                   expectsBlocks (monitorDevices.getCurrentAudioDevice()), now) || changed;

    // A server that keeps a check waiting is told once it has been long enough.
    changed = changed || (jack.isSilent() && ! controls.status.getText().startsWith ("The JACK server does not answer"));

    // A program that came back may take its connections only a moment later.
    if (! isBusy() && (! RouteRetry::isComplete (mainRoutes) || ! RouteRetry::isComplete (monitorRoutes)))
    {
        readRoutes (false);
        changed = true;
    }
    if (changed)
        showStatus();
}

} // namespace tezmo
