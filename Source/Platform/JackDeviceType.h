#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

#include "Platform/JackServer.h"

namespace tezmo::platform
{

/** What a JACK device has news of. The receiver must not wait there (the JACK library's thread
    may be holding up the server, the opening thread holds the turn of every client of the
    process): only note it and handle it on the device thread (see handleJackDeviceNews). */
struct JackDeviceNews
{
    /** The library's thread: a connection of the device's ports was made or removed. */
    std::function<void()> connectionsChanged;
    /** The device's client ended: its server went away (the library's thread), or it was closed
        to let another client open (the opening thread; see jack::Client). */
    std::function<void()> clientEnded;
};

/** What the JACK type lists at a scan (device thread): the clients with ports. */
using JackLister = std::function<JackGraph::ClientLists()>;

/** The program's JACK device type. The devices themselves are the program's own, and differ from
    the framework's in what they leave to the message thread (nothing: the framework's device reads
    which of its ports are connected there whenever a connection changes, and the JACK library
    makes such a read wait for the server's next cycle while a change is pending) and in their
    ports, which are their own whatever the other side has: `channels` inputs ("in_1"...) when a
    client is listened to and `channels` outputs ("out_1"...) when one is played into, connected
    to that client's first ports in order, now or once it is there. A device can be opened for a
    client that is away (see withJackNamesListed). It calls back with the channels whose ports are
    connected. One client each, named JUCE_JACK_CLIENT_NAME (the server renames later ones "-NN"),
    opened and closed through the process's client table (jack::Client). */
std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType (JackDeviceNews news, JackLister lister, int channels);

/** What the news of the manager's JACK device came to (device thread). */
enum class JackDeviceEnd
{
    none,             // it plays on (its connections are read again, and its callback restarted
                      // with the connected channels when they changed), or it is no JACK device
    serverWentAway,   // its client was told that its server went away: the device stopped
    taken             // its client was closed to let another client open: the device stopped,
                      // and its server may well run
};
JackDeviceEnd handleJackDeviceNews (juce::AudioDeviceManager& manager);

/** The JACK client name of the manager's device (the server's, after any rename); empty when it
    holds no JACK device. */
juce::String jackClientNameOf (juce::AudioDeviceManager& manager);

/** Runs the attempt (an open of the manager's JACK type) with the type listing these names too:
    a program picked while it is away, or gone since the last scan, is a device all the same. */
juce::String withJackNamesListed (juce::AudioDeviceManager& manager, const juce::StringArray& names,
                                  const std::function<juce::String()>& attempt);

} // namespace tezmo::platform
