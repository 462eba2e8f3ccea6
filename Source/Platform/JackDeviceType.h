#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

namespace tezmo::platform
{

/** What a JACK device has news of, called on the JACK library's own thread: the receiver must not
    wait there (the server may be waiting for that thread), only note it and handle it on the
    device thread (see handleJackDeviceNews). */
struct JackDeviceNews
{
    std::function<void()> connectionsChanged, serverWentAway;
};

/** The program's JACK device type. The framework's JACK type lists the devices (the clients with
    ports); the devices themselves are the program's own, on the same JACK library, and differ from
    the framework's in what they leave to the message thread: nothing. The framework's device reads
    which of its ports are connected on the message thread whenever a connection changes, and the
    JACK library makes such a read wait for the server's next cycle while a change is pending: with
    a server that stopped running, each read holds the window. Here the device only tells `news`;
    its owner reads the connections on the device thread (handleJackDeviceNews).

    Like the framework's device, one opens a client named JUCE_JACK_CLIENT_NAME (the server renames
    later ones "-NN"), registers a port for every channel of the clients it plays into and listens
    to, connects them in order when opened, and calls back with the channels whose ports are
    connected. */
std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType (JackDeviceNews news);

/** Device thread: what a JACK device of the manager told of. A device whose server went away is
    stopped (its callback hears audioDeviceStopped; the client is left to the JACK library, which
    frees it at its next client open); otherwise the device reads which of its ports are connected
    again, and restarts its callback when that changed. Nothing when the manager holds no JACK
    device. */
void handleJackDeviceNews (juce::AudioDeviceManager& manager);

/** Whether the manager's device holds a JACK client, and whether the JACK library told that client
    that its server went away. */
enum class JackClientState { none, open, told };
JackClientState jackClientStateOf (juce::AudioDeviceManager& manager);

/** The JACK client name of the manager's device (the server's, after any rename); empty when it
    holds no JACK device. */
juce::String jackClientNameOf (juce::AudioDeviceManager& manager);

} // namespace tezmo::platform
