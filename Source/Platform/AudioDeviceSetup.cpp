#include "Platform/AudioDeviceSetup.h"

#include "Platform/JackDeviceType.h"
#include "Platform/JackLibraryMessages.h"
#include "Platform/JackPorts.h"
#include "Platform/JackServer.h"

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

    /** The framework's ALSA type reads the cards at its first scan only, so a scan replaces it
        with a fresh one: a card plugged in since is found, and one that went is no longer listed.
        A device open on the old type keeps running: it does not refer to its type. */
    void renewAlsaType (juce::AudioDeviceManager& manager)
    {
        if (auto* alsa = findDeviceType (manager, "ALSA"))
            manager.removeAudioDeviceType (alsa);
        manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
    }

    void rescanDeviceTypes (juce::AudioDeviceManager& manager, const BeforeScanOf& beforeScanOf)
    {
        // A scan asks JACK for a server whether one runs or not: no terminal lines for it.
        quietJackLibrary();
        if (beforeScanOf)
            beforeScanOf ("ALSA");
        renewAlsaType (manager);
        for (auto* type : manager.getAvailableDeviceTypes())
        {
            if (beforeScanOf)
                beforeScanOf (type->getTypeName());
            type->scanForDevices();
        }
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

namespace
{
    /** Runs an open of these names of a type: the framework opens only listed names. A type's
        names are listed again when its last scan lacks one (a server busy with another client for
        a moment can refuse the scan's client, which then lists nothing), and under JACK a program
        picked while it is away, or gone since, is listed all the same. */
    juce::String openListed (juce::AudioDeviceManager& manager, const juce::String& typeName, const juce::StringArray& names,
                             const std::function<juce::String()>& open)
    {
        if (auto* type = findDeviceType (manager, typeName))
        {
            for (const auto& name : names)
            {
                if (name.isEmpty() || type->getDeviceNames (true).contains (name) || type->getDeviceNames (false).contains (name))
                    continue;
                quietJackLibrary();
                if (typeName == "ALSA")
                    renewAlsaType (manager);
                else
                    type->scanForDevices();
                break;
            }
        }
        return withJackNamesListed (manager, names, open);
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

void addDeviceTypes (juce::AudioDeviceManager& manager, const JackDeviceNews& jackNews, JackGraph& graph, int channels)
{
    // A scan lists the clients through the graph's own client: none other is opened for it.
    manager.addAudioDeviceType (createJackDeviceType (jackNews, [&graph]
    {
        graph.watch();
        return graph.clientsWithPorts();
    }, channels));
    manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
}

juce::String chooseDefaultDeviceType (juce::AudioDeviceManager& manager, const BeforeScanOf& beforeScanOf)
{
    rescanDeviceTypes (manager, beforeScanOf);
    return defaultTypeOfScanned (manager);
}

DeviceNameLists listDevicesOfType (juce::AudioDeviceManager& manager, const juce::String& typeName)
{
    auto* type = findDeviceType (manager, typeName);
    if (type == nullptr)
        return {};
    return { listDeviceNames (*type, true), listDeviceNames (*type, false) };
}

DeviceScan scanDevices (juce::AudioDeviceManager& manager, JackGraph& graph, const BeforeScanOf& beforeScanOf)
{
    DeviceScan scan;
    scan.typeName = chooseDefaultDeviceType (manager, beforeScanOf);
    scan.lists = listDevicesOfType (manager, scan.typeName);

    if (scan.typeName == "JACK")
    {
        const auto physical = listPhysicalJackClients (true, graph);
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

juce::String describeStoppedDevice (const juce::String& typeName)
{
    if (typeName == "JACK")
        return "Audio stopped: the JACK server went away.\nStart it again, then Refresh Devices.";
    return "Audio stopped: the sound card went away.\nPlug it in again, then Refresh Devices.";
}

juce::String describeStalledDevice (const juce::String& typeName)
{
    if (typeName == "JACK")
        return "Audio stopped: the JACK server does not answer.\nThe sound comes back once it runs again.";
    return describeStoppedDevice (typeName);
}

juce::String openMainDevice (juce::AudioDeviceManager& manager, const juce::String& typeName,
                             const juce::String& inputName, const juce::String& outputName, int bufferSize)
{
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
    if (manager.getCurrentAudioDevice() != nullptr && setup.inputDeviceName == inputName
        && setup.outputDeviceName == outputName)
        return {};

    setup.inputDeviceName = inputName;
    setup.outputDeviceName = outputName;
    setup.sampleRate = deviceSampleRate;
    setup.bufferSize = juce::jmax (0, bufferSize);
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    return openListed (manager, typeName, { inputName, outputName }, [&] { return manager.setAudioDeviceSetup (setup, true); });
}

juce::String openOneWayDevice (juce::AudioDeviceManager& manager, const juce::String& typeName,
                               const juce::String& deviceName, bool asInput, int numChannels, int bufferSize)
{
    const auto type = typeName.isNotEmpty() ? typeName : chooseDefaultDeviceType (manager);

    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", type);
    state.setAttribute (asInput ? "audioInputDeviceName" : "audioOutputDeviceName", deviceName);
    state.setAttribute ("audioDeviceRate", deviceSampleRate);
    if (bufferSize > 0)
        state.setAttribute ("audioDeviceBufferSize", bufferSize);

    // No fall-back to the framework's own default device: a monitor that cannot open its device
    // stays closed rather than playing somewhere the user did not choose.
    auto error = openListed (manager, type, { deviceName }, [&]
    {
        return manager.initialise (asInput ? numChannels : 0, asInput ? 0 : numChannels, &state, false);
    });
    if (error.isEmpty() && manager.getCurrentAudioDevice() == nullptr)
        error = "No such device: " + deviceName;
    return error;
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
