#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo::platform
{

/** What one of the program's JACK devices connects: its own client, the client it takes sound
    from and the one it gives sound to (empty: none). Its k-th own port ("in_k", "out_k") goes with
    the k-th port of the other client, in the server's order, for the first `channels`. */
struct JackRoutes
{
    juce::String ownClient, inputClient, outputClient;
    int channels = 2;

    bool names (const juce::String& client) const { return client.isNotEmpty() && (client == inputClient || client == outputClient); }
};

/** How much of a device's routes the graph has. */
struct JackRouteState
{
    bool known = false;                               // the device's own client is known
    bool inputPresent = true, outputPresent = true;   // the clients are there (true when none is asked for)
    bool inputReached = true, outputReached = true;   // at least one route of each side is connected

    bool isComplete() const noexcept
    {
        return ! known || ((! inputPresent || inputReached) && (! outputPresent || outputReached));
    }
    bool operator== (const JackRouteState& o) const noexcept
    {
        return known == o.known && inputPresent == o.inputPresent && outputPresent == o.outputPresent
               && inputReached == o.inputReached && outputReached == o.outputReached;
    }
};

/** Which of the other clients' ports to connect where a route to it is missing (the full port
    name); every connection that is there is left alone. */
using JackPortChoice = std::function<bool (const juce::String& theirPort)>;

/** Of the routes whose other port a JackPortChoice chose: how many there are now, and how many
    of those are connected after the attempt. */
struct JackChosenRoutes
{
    int chosen = 0, linked = 0;

    bool allLinked() const noexcept { return chosen > 0 && linked == chosen; }
};

} // namespace tezmo::platform
