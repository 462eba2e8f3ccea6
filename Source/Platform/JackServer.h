#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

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

/** Asks the server for a client on a thread of its own. The JACK library has no time limit: a
    server that has stopped running (a stopped process, a machine that hangs) holds whoever asks it
    for as long as it is stopped, so nothing on the message thread asks it directly before a check
    has answered. One check is out at a time; a check still waiting for a server that hangs is
    waited for again rather than joined by another. */
class JackServerCheck
{
public:
    JackServerCheck();
    ~JackServerCheck();

    /** Message thread. Starts a check unless one is out, then waits up to waitMs for its answer.
        Empty when it has not answered by then: onLateAnswer is then called on the message thread
        once it does. */
    std::optional<JackServerAnswer> ask (int waitMs);

    /** True while a check is out. */
    bool isWaiting() const;

    std::function<void (const JackServerAnswer&)> onLateAnswer;

    /** The check itself, on the calling thread. */
    static JackServerAnswer checkNow();

    /** What the JACK library's status bits of a failed client open say: no server at all, or a
        server that refused. */
    static JackServerAnswer answerToFailedOpen (int status);

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (JackServerCheck)
};

/** The program's one view of the JACK graph, shared by whatever holds it
    (juce::SharedResourcePointer<JackGraph>): a client of its own without ports that the server
    tells of every client and port that comes or goes, and that puts back the connections the
    program's devices need when a program they are connected to restarts (the framework connects a
    device's ports only when it opens).

    Change messages (on the message thread) follow every change of the graph (clients and ports
    that came or went, connections made or removed) and the server going away. Message thread only, and only after a JackServerCheck has answered: every
    call here can wait on the server. */
class JackGraph : public juce::ChangeBroadcaster
{
public:
    JackGraph();
    ~JackGraph() override;

    /** Opens the watching client when there is none or its server went away. False when no
        server takes it (or the JACK library is not installed). */
    bool watch();

    /** True while the watching client is connected to a server. */
    bool isWatching() const;

    /** True when the watching client heard that its server went away. Waits up to maxMs for
        that word while the client is open and has not heard it yet. */
    bool wasToldServerGone() const;
    bool awaitToldServerGone (int maxMs) const;

    /** The program's own clients that have ports now (the framework's devices). */
    juce::StringArray ownClientsWithPorts();

    /** The clients with physical ports of one direction (see listPhysicalJackClients). */
    juce::StringArray physicalClients (bool playback);

    /** What one of the program's devices needs: its own client and the clients it takes sound from
        and gives sound to (empty: none), the first `channels` ports of each connected in order, as
        the framework connects them. */
    struct Routes
    {
        juce::String ownClient, inputClient, outputClient;
        int channels = 2;
        const void* device = nullptr;   // the open device they belong to
    };

    /** Remembers the routes of the device a manager holds (key: the manager). */
    void setRoutes (const void* key, const Routes& routes);
    void forgetRoutes (const void* key);

    /** How much of a device's routes the graph has. */
    struct RouteState
    {
        bool known = false;                  // routes are remembered for this device
        bool inputPresent = true, outputPresent = true;   // the clients are there (true when none is asked for)
        bool inputReached = true, outputReached = true;   // at least one route of each side is connected
    };

    /** How much of the remembered routes of `device` (the device the manager holds now) the graph
        has. With connectMissing, what they lack is connected first, and every connection that is
        there is left alone. */
    RouteState routesOf (const void* key, const void* device, bool connectMissing);

    /** Counts the clients and ports that came or went: a program that restarts comes back with
        new ports, while a connection the user removed changes only the graph's order. */
    std::uint32_t arrivals() const noexcept { return arrivalCount.load(); }

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher;
    std::map<const void*, Routes> routes;

    std::atomic<std::uint32_t> arrivalCount { 0 };

    void* watchingClient() const;

    JUCE_DECLARE_NON_COPYABLE (JackGraph)
};

} // namespace tezmo::platform
