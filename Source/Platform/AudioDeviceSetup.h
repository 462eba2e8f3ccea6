#pragma once

#include <JuceHeader.h>
#include "Audio/DspConstants.h"
#include <functional>
#include <memory>

namespace tezmo::platform
{

class JackGraph;

/** Every stage of the voice path runs at this rate; devices are asked for it when opened. */
constexpr double deviceSampleRate = engineSampleRate;

struct JackDeviceNews;

/** Gives a device manager the device types this program opens: JACK (see createJackDeviceType:
    its devices tell `jackNews`, have `channels` ports a direction, and its scans read the graph's
    clients) and ALSA. Called before anything else uses the manager: the manager then never
    creates or scans the framework's own types by itself (a scan can wait on a server). */
void addDeviceTypes (juce::AudioDeviceManager& manager, const JackDeviceNews& jackNews, JackGraph& graph, int channels);

/** Called before each device type is scanned, with its name: a scan of JACK waits on the server,
    one of ALSA on the cards. */
using BeforeScanOf = std::function<void (const juce::String& typeName)>;

/** The device type to open by default. The framework prefers ALSA whenever it has devices, but a
    desktop that runs a JACK server (or a JACK-compatible sound server such as PipeWire's) routes
    audio between programs through it, and opening ALSA there would fight the server for the
    card. So JACK wins when a server answers; otherwise the first type with devices. Empty when no
    type has a device. Scans the device types. */
juce::String chooseDefaultDeviceType (juce::AudioDeviceManager& manager, const BeforeScanOf& beforeScanOf = {});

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
    failed request never leaves the program without audio. */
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

/** What is there now: the device type a start would open and its names. */
struct DeviceScan
{
    juce::String typeName;          // empty when no type has a device
    DeviceNameLists lists;
    /** The outputs that are sound devices rather than other programs. Under JACK every client
        with input ports is listed as an output, a level meter or a recorder as well as the
        server's own playback; only clients with physical ports are sound devices. Under ALSA
        every output is one. */
    juce::StringArray soundDeviceOutputs;
};

/** Reads what is there, and only reads: every device type of the manager is scanned afresh (a
    JACK client started later, a sound server's new sink, a card plugged in where none was), then
    the type chooseDefaultDeviceType would pick is taken. No device is opened or closed. The graph
    tells which JACK clients are sound devices. */
DeviceScan scanDevices (juce::AudioDeviceManager& manager, JackGraph& graph, const BeforeScanOf& beforeScanOf = {});

/** The names of a type the manager has (from its last scan); empty lists for an unknown type. */
DeviceNameLists listDevicesOfType (juce::AudioDeviceManager& manager, const juce::String& typeName);

/** What a JACK server or a sound card needs to answer a client again after it refused one for
    a passing reason (a server busy adding or dropping another client): an open that fails is
    tried again this many times, this far apart, before the failure is told. */
constexpr int deviceOpenAttempts = 5;
constexpr int deviceOpenRetryMs = 250;
/** The main device's inputs and outputs: a stereo voice in and out. */
constexpr int mainDeviceChannels = 2;

/** One attempt to open the main device: typeName made the manager's current type when it is not,
    the named devices (an empty name opens nothing in that direction) asked for 44100 Hz and
    bufferSize (0: the device's default) with the default channels. A device the manager holds on
    other names is closed; one open on these names is left as it is (the caller closes a device
    it wants opened afresh). Returns the framework's error text, empty on success. */
juce::String openMainDevice (juce::AudioDeviceManager& manager, const juce::String& typeName,
                             const juce::String& inputName, const juce::String& outputName, int bufferSize = 0);

/** The words for a stopped device of this type: why it stopped and what to do. */
juce::String describeStoppedDevice (const juce::String& typeName);

/** The words for a device of this type whose callbacks stopped while it says it plays: a card
    that went away, a JACK server that stopped running. */
juce::String describeStalledDevice (const juce::String& typeName);

/** Opens one direction of a device (the monitor's outputs or the capture's inputs) through its
    device manager, of typeName: the type the main device's lists come from, so the names those
    lists show are found and opened the same way. An empty typeName takes the type a start would
    open. Asked for 44100 Hz; the other direction stays empty; a bufferSize of 0 keeps the device's
    default. The type's names are read again when the name is not listed. One attempt; returns the
    framework's error text, empty on success. No fall-back to another device. */
juce::String openOneWayDevice (juce::AudioDeviceManager& manager, const juce::String& typeName,
                               const juce::String& deviceName, bool asInput, int numChannels, int bufferSize);

} // namespace tezmo::platform
