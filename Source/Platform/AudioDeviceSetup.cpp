#include "Platform/AudioDeviceSetup.h"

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
        return names[juce::jmax (0, type.getDefaultDeviceIndex (forInput))];
    }
}

juce::String chooseDefaultDeviceType (juce::AudioDeviceManager& manager)
{
    juce::AudioIODeviceType* firstWithDevices = nullptr;

    for (auto* type : manager.getAvailableDeviceTypes())
    {
        type->scanForDevices();
        if (! hasDevices (*type))
            continue;
        if (type->getTypeName() == "JACK")
            return type->getTypeName();
        if (firstWithDevices == nullptr)
            firstWithDevices = type;
    }

    return firstWithDevices != nullptr ? firstWithDevices->getTypeName() : juce::String();
}

std::unique_ptr<juce::XmlElement> createDefaultDeviceSetup (juce::AudioDeviceManager& manager)
{
    const auto typeName = chooseDefaultDeviceType (manager);

    juce::AudioIODeviceType* type = nullptr;
    for (auto* t : manager.getAvailableDeviceTypes())
        if (t->getTypeName() == typeName)
            type = t;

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
