#include "Platform/AudioDeviceSetup.h"

#include "Platform/JackLibraryMessages.h"

namespace tezmo::platform
{

namespace
{
    bool hasDevices (juce::AudioIODeviceType& type)
    {
        return ! type.getDeviceNames (true).isEmpty() || ! type.getDeviceNames (false).isEmpty();
    }

    juce::String defaultDeviceName (juce::AudioIODeviceType& type, bool forInput)
    {
        const auto names = type.getDeviceNames (forInput);
        const auto name = names[juce::jmax (0, type.getDefaultDeviceIndex (forInput))];
        if (! isOwnDevice (type.getTypeName(), name))
            return name;
        const auto others = listDeviceNames (type, forInput);
        return others.isEmpty() ? juce::String() : others[0];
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

    bool listsAnyDevice (const DeviceNameLists& lists)
    {
        for (const auto* names : { &lists.inputs, &lists.outputs })
            for (const auto& name : *names)
                if (name.isNotEmpty())
                    return true;
        return false;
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

juce::String openOneWayDevice (juce::AudioDeviceManager& manager, const juce::String& deviceName, bool asInput,
                               int numChannels, int bufferSize)
{
    // Scans every type (so the lists are fresh) and picks the main device's default type.
    const auto typeName = chooseDefaultDeviceType (manager);

    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", typeName);
    state.setAttribute (asInput ? "audioInputDeviceName" : "audioOutputDeviceName", deviceName);
    state.setAttribute ("audioDeviceRate", deviceSampleRate);
    if (bufferSize > 0)
        state.setAttribute ("audioDeviceBufferSize", bufferSize);

    return manager.initialise (asInput ? numChannels : 0, asInput ? 0 : numChannels, &state, false);
}

juce::String chooseDefaultDeviceType (juce::AudioDeviceManager& manager)
{
    rescanDeviceTypes (manager);
    return defaultTypeOfScanned (manager);
}

DeviceNameLists scanDeviceNames (juce::AudioDeviceManager& manager)
{
    rescanDeviceTypes (manager);

    auto* type = findDeviceType (manager, defaultTypeOfScanned (manager));
    if (type == nullptr)
        return {};
    return { listDeviceNames (*type, true), listDeviceNames (*type, false) };
}

DeviceNameLists scanDevicesInUse (juce::AudioDeviceManager& manager)
{
    rescanDeviceTypes (manager);

    const auto listOf = [] (juce::AudioIODeviceType* type) -> DeviceNameLists
    {
        if (type == nullptr)
            return {};
        return { listDeviceNames (*type, true), listDeviceNames (*type, false) };
    };

    // A device that stopped (its server went away) is closed, so that applying the lists' choice
    // opens it again rather than keeping the dead one.
    if (auto* device = manager.getCurrentAudioDevice(); device != nullptr && ! device->isPlaying())
        manager.closeAudioDevice();

    auto lists = listOf (manager.getCurrentDeviceTypeObject());
    if (listsAnyDevice (lists))
        return lists;

    // Nothing of the type in use: take what a start would open now.
    const auto typeName = defaultTypeOfScanned (manager);
    auto* type = findDeviceType (manager, typeName);
    if (type == nullptr)
        return lists;

    // Closed first, which spares the framework's pause between closing one type's device and
    // opening another's.
    manager.closeAudioDevice();
    if (manager.getCurrentAudioDeviceType() != typeName)
        manager.setCurrentAudioDeviceType (typeName, true);

    // Its default devices at the engine's rate; a set-up the type change already opened is kept.
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = defaultDeviceName (*type, true);
    setup.outputDeviceName = defaultDeviceName (*type, false);
    setup.sampleRate = deviceSampleRate;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;
    manager.setAudioDeviceSetup (setup, true);

    return listOf (type);
}

std::unique_ptr<juce::XmlElement> createDefaultDeviceSetup (juce::AudioDeviceManager& manager)
{
    const auto typeName = chooseDefaultDeviceType (manager);
    auto* type = findDeviceType (manager, typeName);
    if (type == nullptr)
        return nullptr;

    auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    xml->setAttribute ("deviceType", typeName);
    xml->setAttribute ("audioInputDeviceName", defaultDeviceName (*type, true));
    xml->setAttribute ("audioOutputDeviceName", defaultDeviceName (*type, false));
    xml->setAttribute ("audioDeviceRate", deviceSampleRate);
    return xml;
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
