#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <mutex>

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
    puts back the connections the program's devices need (the framework connects a device's ports
    only when it opens).

    Every call here can wait on the server: the device thread only. `onChange` is called on the
    JACK library's own thread after every change and when the server goes away. */
class JackGraph
{
public:
    explicit JackGraph (std::function<void()> onChange);
    ~JackGraph();

    /** Opens the watching client when there is none or its server went away. False when no
        server takes it (or the JACK library is not installed). */
    bool watch();

    /** True while the watching client is connected to a server. */
    bool isWatching() const;

    /** True when the watching client heard that its server went away. */
    bool wasToldServerGone() const;

    /** A client whose server went away is dropped without a close: the JACK library let go of it
        already, and its next client open frees it. */
    void letGoOfToldClient();

    /** The clients with physical ports of one direction (see listPhysicalJackClients). */
    juce::StringArray physicalClients (bool playback);

    /** What one of the program's devices connects: its own client, the client it takes sound from
        and the one it gives sound to (empty: none), the first `channels` ports of each connected
        in order, as the framework connects them when it opens the device. */
    struct Routes
    {
        juce::String ownClient, inputClient, outputClient;
        int channels = 2;

        bool names (const juce::String& client) const { return client.isNotEmpty() && (client == inputClient || client == outputClient); }
    };

    /** How much of a device's routes the graph has. */
    struct RouteState
    {
        bool known = false;                               // the device's own client is known
        bool inputPresent = true, outputPresent = true;   // the clients are there (true when none is asked for)
        bool inputReached = true, outputReached = true;   // at least one route of each side is connected

        bool isComplete() const noexcept
        {
            return ! known || ((! inputPresent || inputReached) && (! outputPresent || outputReached));
        }
        bool operator== (const RouteState& o) const noexcept
        {
            return known == o.known && inputPresent == o.inputPresent && outputPresent == o.outputPresent
                   && inputReached == o.inputReached && outputReached == o.outputReached;
        }
    };

    /** How much of these routes the graph has. With `connectTo`, the routes to that client that
        are missing are connected first (every connection that is there is left alone); with
        `connectTo` "*", the missing routes to every client. */
    RouteState routesOf (const Routes& routes, const juce::String& connectTo = {});

    /** The clients that came (a client, or a port of one, was registered) since the last call. */
    juce::StringArray takeArrivals();

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher;
    std::function<void()> onChange;

    std::mutex arrivalsLock;
    juce::StringArray arrivals;

    void arrived (const juce::String& client);
    void* watchingClient() const;

    JUCE_DECLARE_NON_COPYABLE (JackGraph)
};

} // namespace tezmo::platform
