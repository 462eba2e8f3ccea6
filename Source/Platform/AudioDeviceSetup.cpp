#include "Platform/AudioDeviceSetup.h"

#include "Platform/JackLibraryMessages.h"
#include "Platform/JackPorts.h"

namespace tezmo::platform
{

namespace
{
    bool hasDevices (juce::AudioIODeviceType& type)
    {
        return ! type.getDeviceNames (true).isEmpty() || ! type.getDeviceNames (false).isEmpty();
    }

    juce::AudioIODeviceType* findDeviceType (juce::AudioDeviceManager& manager, const juce::String& typeName)
    {
        for (auto* type : manager.getAvailableDeviceTypes())
            if (type->getTypeName() == typeName)
                return type;
        return nullptr;
    }

    /** The framework's ALSA type reads the cards at its first scan only. One that found none has
        never opened a device, so it is replaced by a fresh one, which reads them again: a card
        plugged in since is found. */
    void renewAlsaTypeWithoutDevices (juce::AudioDeviceManager& manager)
    {
        auto* alsa = findDeviceType (manager, "ALSA");
        if (alsa == nullptr || hasDevices (*alsa))
            return;
        manager.removeAudioDeviceType (alsa);
        manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
    }

    void rescanDeviceTypes (juce::AudioDeviceManager& manager)
    {
        // A scan asks JACK for a server whether one runs or not: no terminal lines for it.
        quietJackLibrary();
        renewAlsaTypeWithoutDevices (manager);
        for (auto* type : manager.getAvailableDeviceTypes())
            type->scanForDevices();
    }

    /** JACK when a server answers, otherwise the first type with devices; from the last scan. */
    juce::String defaultTypeOfScanned (juce::AudioDeviceManager& manager)
    {
        juce::AudioIODeviceType* firstWithDevices = nullptr;

        for (auto* type : manager.getAvailableDeviceTypes())
        {
            if (! hasDevices (*type))
                continue;
            if (type->getTypeName() == "JACK")
                return type->getTypeName();
            if (firstWithDevices == nullptr)
                firstWithDevices = type;
        }

        return firstWithDevices != nullptr ? firstWithDevices->getTypeName() : juce::String();
    }
}

bool isOwnDevice (const juce::String& typeName, const juce::String& deviceName)
{
    if (typeName != "JACK")
        return false;
    // The framework's client name, and the server's "-NN" renames of it.
    const juce::String own (JUCE_JACK_CLIENT_NAME);
    if (deviceName == own)
        return true;
    const auto suffix = deviceName.fromFirstOccurrenceOf (own + "-", false, false);
    return deviceName.startsWith (own + "-") && suffix.isNotEmpty() && suffix.containsOnly ("0123456789");
}

juce::StringArray listDeviceNames (juce::AudioIODeviceType& type, bool inputs)
{
    // Positions matter to the lists (item id = position + 1): an own device leaves an empty
    // entry behind rather than moving the others up.
    auto names = type.getDeviceNames (inputs);
    for (auto& name : names)
        if (isOwnDevice (type.getTypeName(), name))
            name.clear();
    return names;
}

juce::String chooseDefaultDeviceType (juce::AudioDeviceManager& manager)
{
    rescanDeviceTypes (manager);
    return defaultTypeOfScanned (manager);
}

DeviceNameLists listDevicesOfType (juce::AudioDeviceManager& manager, const juce::String& typeName)
{
    auto* type = findDeviceType (manager, typeName);
    if (type == nullptr)
        return {};
    return { listDeviceNames (*type, true), listDeviceNames (*type, false) };
}

DeviceScan scanDevices (juce::AudioDeviceManager& manager)
{
    DeviceScan scan;
    scan.typeName = chooseDefaultDeviceType (manager);
    scan.lists = listDevicesOfType (manager, scan.typeName);

    if (scan.typeName == "JACK")
    {
        const auto physical = listPhysicalJackClients (true);
        for (const auto& name : scan.lists.outputs)
            if (name.isNotEmpty() && physical.contains (name))
                scan.soundDeviceOutputs.add (name);
    }
    else
    {
        for (const auto& name : scan.lists.outputs)
            if (name.isNotEmpty())
                scan.soundDeviceOutputs.add (name);
    }
    return scan;
}

bool hasStoppedDevice (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && ! device->isPlaying();
}

juce::String describeStoppedDevice (const juce::String& typeName)
{
    if (typeName == "JACK")
        return "Audio stopped: the JACK server went away.\nStart it again, then Refresh Devices.";
    return "Audio stopped: the sound card went away.\nPlug it in again, then Refresh Devices.";
}

juce::String openMainDevice (juce::AudioDeviceManager& manager, const juce::String& typeName,
                             const juce::String& inputName, const juce::String& outputName)
{
    // Kept as the current device, a stopped one would be "opened" by leaving it as it is.
    if (hasStoppedDevice (manager))
        manager.closeAudioDevice();

    if (manager.getCurrentAudioDeviceType() != typeName)
    {
        // The framework's type change would open that type's default devices first (and pause
        // after closing the old one); a set-up naming only the type makes it current and opens
        // nothing, so the chosen devices are the only ones opened.
        manager.closeAudioDevice();
        juce::XmlElement typeOnly ("DEVICESETUP");
        typeOnly.setAttribute ("deviceType", typeName);
        manager.initialise (mainDeviceChannels, mainDeviceChannels, &typeOnly, false);
    }

    auto setup = manager.getAudioDeviceSetup();
    // The devices already open and running stay as they are: a refresh does not interrupt them
    // (a server at another rate would otherwise be asked for 44100 Hz again and reopened).
    if (manager.getCurrentAudioDevice() != nullptr && setup.inputDeviceName == inputName
        && setup.outputDeviceName == outputName)
        return {};

    setup.inputDeviceName = inputName;
    setup.outputDeviceName = outputName;
    setup.sampleRate = deviceSampleRate;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    juce::String error;
    for (int attempt = 1;; ++attempt)
    {
        error = manager.setAudioDeviceSetup (setup, true);
        if (error.isEmpty() || attempt >= deviceOpenAttempts)
            break;
        // A server that listed the device moments ago can refuse a client for a passing reason.
        juce::Logger::writeToLog ("Audio device did not open (" + error.upToFirstOccurrenceOf ("\n", false, false)
                                  + "), trying again");
        juce::Thread::sleep (deviceOpenRetryMs);
    }
    return error;
}

std::unique_ptr<juce::XmlElement> createUnopenedDeviceSetup (juce::AudioDeviceManager& manager)
{
    // A type the manager has and no device names: the framework makes it current and opens
    // nothing (an unknown type would make it open its own default device).
    auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    const auto& types = manager.getAvailableDeviceTypes();
    if (! types.isEmpty())
        xml->setAttribute ("deviceType", types.getFirst()->getTypeName());
    return xml;
}

juce::StringArray scanOneWayDeviceNames (juce::AudioDeviceManager& manager, const juce::String& typeName, bool inputs)
{
    const auto scannedDefault = chooseDefaultDeviceType (manager);
    const auto lists = listDevicesOfType (manager, typeName.isNotEmpty() ? typeName : scannedDefault);
    return inputs ? lists.inputs : lists.outputs;
}

juce::String openOneWayDevice (juce::AudioDeviceManager& manager, const juce::String& typeName,
                               const juce::String& deviceName, bool asInput, int numChannels, int bufferSize)
{
    // Every type scanned, so the list of the type asked for is fresh.
    const auto scannedDefault = chooseDefaultDeviceType (manager);

    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", typeName.isNotEmpty() ? typeName : scannedDefault);
    state.setAttribute (asInput ? "audioInputDeviceName" : "audioOutputDeviceName", deviceName);
    state.setAttribute ("audioDeviceRate", deviceSampleRate);
    if (bufferSize > 0)
        state.setAttribute ("audioDeviceBufferSize", bufferSize);

    // No fall-back to the framework's own default device: a monitor that cannot open its device
    // stays closed rather than playing somewhere the user did not choose.
    return manager.initialise (asInput ? numChannels : 0, asInput ? 0 : numChannels, &state, false);
}

BufferSizeResult applyDeviceBufferSize (juce::AudioDeviceManager& manager, int bufferSize)
{
    const auto previous = manager.getAudioDeviceSetup();
    auto setup = previous;

    setup.bufferSize = bufferSize;
    if (bufferSize <= 0)
        if (auto* device = manager.getCurrentAudioDevice())
            setup.bufferSize = device->getDefaultBufferSize();

    BufferSizeResult result;
    result.error = manager.setAudioDeviceSetup (setup, true);
    if (result.error.isNotEmpty())
        manager.setAudioDeviceSetup (previous, true);

    if (auto* device = manager.getCurrentAudioDevice())
        result.sizeInForce = device->getCurrentBufferSizeSamples();
    return result;
}

} // namespace tezmo::platform
