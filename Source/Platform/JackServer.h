#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <mutex>

#include "Platform/JackRoutes.h"

namespace tezmo::platform
{

/** What the JACK server the framework's devices reach said when asked for a client. */
struct JackServerAnswer
{
    enum class Kind
    {
        none,      // no server runs (or the JACK library is not installed)
        answers,   // a client was opened and closed again
        refused    // a server is there but did not take the client
    };

    Kind kind = Kind::none;
    juce::String reason;   // refused: why, in words
};

/** Asks the server for a client and closes it again. The JACK library has no time limit: a server
    that has stopped running (a stopped process, a machine that hangs) holds the caller for as long
    as it is stopped, so only the device thread calls this. */
JackServerAnswer askJackServer();

/** What the JACK library's status bits of a failed client open say: no server at all, or a server
    that refused. */
JackServerAnswer answerToFailedJackOpen (int status);

/** The program's view of the JACK graph: a client of its own without ports that the server tells
    of every client and port that comes or goes and of every connection made or removed, and that
    puts back the connections the program's devices need.

    Every call here can wait on the server: the device thread only. `onChange` is called on the
    JACK library's own thread after every change and when the server goes away, and on the device
    thread when the watching client was closed to let another open. */
class JackGraph
{
public:
    explicit JackGraph (std::function<void()> onChange);
    ~JackGraph();

    /** Opens the watching client when there is none or it ended. False when no server takes it
        (or the JACK library is not installed). */
    bool watch();

    /** True while the watching client is open and was not told that its server went away. */
    bool isWatching() const;

    /** The clients with physical ports of one direction (see listPhysicalJackClients). */
    juce::StringArray physicalClients (bool playback);

    /** The clients with ports, as device names: those with outputs can be listened to (inputs),
        those with inputs played into (outputs). The program's own "tezmo" is left out. Empty
        when not watching. */
    struct ClientLists
    {
        juce::StringArray inputs, outputs;
    };
    ClientLists clientsWithPorts();

    using Routes = JackRoutes;
    using RouteState = JackRouteState;

    /** How much of these routes the graph has; the missing routes whose other port `connect`
        chooses are connected first (how many it chose, and of those are connected, in `chosen`). */
    RouteState routesOf (const Routes& routes, const JackPortChoice& connect = {}, JackChosenRoutes* chosen = nullptr);

    /** What came since the last call: clients that registered (started), and ports (full names)
        that registered. */
    struct Arrivals
    {
        juce::StringArray clients, ports;
    };
    Arrivals takeArrivals();

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher;
    std::function<void()> onChange;

    std::mutex arrivalsLock;
    Arrivals arrivals;

    void arrived (const juce::String& client, const juce::String& port);
    /** The clients with ports of these flags, in the server's order. */
    juce::StringArray clientsOfPorts (unsigned long flags, bool leaveOutOwn);

    JUCE_DECLARE_NON_COPYABLE (JackGraph)
};

} // namespace tezmo::platform
