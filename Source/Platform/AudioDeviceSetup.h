#pragma once

#include <JuceHeader.h>
#include "Audio/DspConstants.h"
#include <memory>

namespace tezmo::platform
{

/** Every stage of the voice path runs at this rate; devices are asked for it when opened. */
constexpr double deviceSampleRate = engineSampleRate;

/** The device type to open by default. The framework prefers ALSA whenever it has devices, but a
    desktop that runs a JACK server (or a JACK-compatible sound server such as PipeWire's) routes
    audio between programs through it, and opening ALSA there would fight the server for the
    card. So JACK wins when a server answers; otherwise the first type with devices. Empty when no
    type has a device. Scans the device types. */
juce::String chooseDefaultDeviceType (juce::AudioDeviceManager& manager);

/** The start-up set-up handed to juce::AudioAppComponent::setAudioChannels: the chosen type's
    default input and output, asked for 44100 Hz. Null when no type has a device, which leaves
    the choice to the framework. */
std::unique_ptr<juce::XmlElement> createDefaultDeviceSetup (juce::AudioDeviceManager& manager);

/** What a buffer size request left in force. */
struct BufferSizeResult
{
    juce::String error;     // the device manager's error text; empty on success
    int sizeInForce = 0;    // the open device's buffer size; 0 when no device is open
};

/** Asks for a device buffer size on the manager's current set-up; 0 asks for the driver's
    default. The framework quietly falls back to a size the device offers (a JACK client only has
    the server's period), so the result reports the size in force. The driver's default is asked
    for by its value, so an unchanged default never restarts the device. When the framework
    refuses the set-up it has closed the device: the previous set-up is then applied again, so a
    failed request never leaves the program without audio. Message thread. */
BufferSizeResult applyDeviceBufferSize (juce::AudioDeviceManager& manager, int bufferSize);

/** True for a device that is one of tezmo's own. Under JACK every device manager of the program
    (main, monitor, capture) is a client of its own, and the server renames the second and later
    "tezmo" to "tezmo-01", "tezmo-02"...: those must never be offered as devices, or the program's
    own output would come back as an input. */
bool isOwnDevice (const juce::String& typeName, const juce::String& deviceName);

/** The names a device list shows for one direction of a device type, without tezmo's own. */
juce::StringArray listDeviceNames (juce::AudioIODeviceType& type, bool inputs);

/** Both directions' device names of one type, without tezmo's own. */
struct DeviceNameLists
{
    juce::StringArray inputs, outputs;
};

/** What a Refresh button of a one-way device lists: the names of the type chooseDefaultDeviceType
    picks. Every device type of the manager is scanned afresh first, so a device that appeared
    since the last scan (a JACK client started later, a sound server's new sink, a card plugged in
    where none was) is listed. */
DeviceNameLists scanDeviceNames (juce::AudioDeviceManager& manager);

/** What the main device's Refresh lists: the names of the manager's current type, scanned afresh.
    An open device that has stopped (its JACK server went away) is closed, so that applying the
    choice opens it afresh (on a server started again). When that type has no device (there was
    no JACK server or sound card at start, or its server has gone), the type
    chooseDefaultDeviceType picks now is made current and its default devices opened at 44100 Hz,
    as a restart would: a JACK server started since, or a card plugged in, is then in use. Its
    names are returned. Message thread. */
DeviceNameLists scanDevicesInUse (juce::AudioDeviceManager& manager);

/** Opens one direction of a device (the monitor's outputs or the capture's inputs) through a
    device manager of its own, of the type the main device opens by default (so the names the
    main device lists are found), asked for 44100 Hz. The other direction stays empty; a
    bufferSize of 0 keeps the device's default. The list of devices is scanned afresh, so a device
    that appeared since the last scan is found. Returns the framework's error text, empty on
    success. */
juce::String openOneWayDevice (juce::AudioDeviceManager& manager, const juce::String& deviceName, bool asInput,
                               int numChannels, int bufferSize);

} // namespace tezmo::platform
