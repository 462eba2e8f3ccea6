#include "Platform/JackServer.h"

#include "Platform/AudioDeviceSetup.h"
#include "Platform/JackApi.h"
#include "Platform/JackClients.h"
#include "Platform/JackLibraryMessages.h"

#include <unistd.h>

namespace tezmo::platform
{

namespace
{
    // Names of this process's own: the library names a client's socket after the client and the
    // user only, so two programs asking two servers under one name at once would break each other.
    juce::String ownName (const char* role)
    {
        return juce::String (JUCE_JACK_CLIENT_NAME) + "-" + role + "-" + juce::String ((int) ::getpid());
    }
}

JackServerAnswer askJackServer()
{
    int status = 0;
    auto check = jack::Client::open ({ ownName ("check"), {}, {}, {} }, &status);
    if (check == nullptr)
        return answerToFailedJackOpen (status);
    check->close();
    return { JackServerAnswer::Kind::answers, {} };
}

JackServerAnswer answerToFailedJackOpen (int status)
{
    // Without a connection to a server nobody was there to refuse.
    if ((status & JackServerFailed) != 0)
        return {};
    return { JackServerAnswer::Kind::refused, jack::describeOpenFailure (status) };
}

//==============================================================================
struct JackGraph::Watcher
{
    explicit Watcher (JackGraph& graphToTell) : graph (graphToTell) {}

    // Closing ends the library's threads that call the functions below.
    ~Watcher()
    {
        if (client != nullptr)
            client->close();
    }

    bool open()
    {
        client = jack::Client::open ({ ownName ("graph"), {}, [this] { changed(); }, [this] { changed(); } });
        if (client == nullptr)
            return false;
        const jack::Client::Use use (*client);
        handle = use.get();
        const auto* jack = jack::api();
        jack->setClientRegistrationCallback (use.get(), clientCameOrWent, this);
        jack->setPortRegistrationCallback (use.get(), portCameOrWent, this);
        jack->setPortConnectCallback (use.get(), portsConnected, this);
        // A client's ports take connections only once it is active, which only the graph's order tells.
        jack->setGraphOrderCallback (use.get(), graphReordered, this);
        return jack->activate (use.get()) == 0;
    }

    bool isWatching() const { return client != nullptr && client->isOpen(); }

    // The library's notification thread.
    static void clientCameOrWent (const char* name, int isNew, void* arg)
    {
        const jack::LibraryThreadCall call;
        auto& self = *static_cast<Watcher*> (arg);
        if (isNew != 0 && name != nullptr)
            self.graph.arrived (juce::String::fromUTF8 (name), {});
        self.changed();
    }

    static void portCameOrWent (jack_port_id_t id, int isNew, void* arg)
    {
        const jack::LibraryThreadCall call;
        auto& self = *static_cast<Watcher*> (arg);
        // The client is open while its notification thread runs: no Use needed (nor possible: a
        // close waits for this call).
        if (isNew != 0)
            if (auto* port = jack::api()->portById (self.handle, id))
                if (const char* name = jack::api()->portName (port))
                    self.graph.arrived ({}, juce::String::fromUTF8 (name));
        self.changed();
    }

    static void portsConnected (jack_port_id_t, jack_port_id_t, int, void* arg)
    {
        const jack::LibraryThreadCall call;
        static_cast<Watcher*> (arg)->changed();
    }

    static int graphReordered (void* arg)
    {
        const jack::LibraryThreadCall call;
        static_cast<Watcher*> (arg)->changed();
        return 0;
    }

    void changed()
    {
        if (graph.onChange != nullptr)
            graph.onChange();
    }

    JackGraph& graph;
    std::shared_ptr<jack::Client> client;
    jack_client_t* handle = nullptr;
};

JackGraph::JackGraph (std::function<void()> onChangeToCall) : onChange (std::move (onChangeToCall)) {}

JackGraph::~JackGraph()
{
    // Before anything it calls goes: the library's thread may still be telling of a change.
    watcher.reset();
}

bool JackGraph::isWatching() const
{
    return watcher != nullptr && watcher->isWatching();
}

bool JackGraph::watch()
{
    if (isWatching())
        return true;
    watcher.reset();
    auto fresh = std::make_unique<Watcher> (*this);
    if (! fresh->open())
        return false;
    watcher = std::move (fresh);
    return true;
}

void JackGraph::arrived (const juce::String& client, const juce::String& port)
{
    const std::lock_guard<std::mutex> lock (arrivalsLock);
    if (client.isNotEmpty())
        arrivals.clients.addIfNotAlreadyThere (client);
    if (port.isNotEmpty())
        arrivals.ports.addIfNotAlreadyThere (port);
}

JackGraph::Arrivals JackGraph::takeArrivals()
{
    const std::lock_guard<std::mutex> lock (arrivalsLock);
    return std::exchange (arrivals, {});
}

JackGraph::RouteState JackGraph::routesOf (const Routes& r, const JackPortChoice& connect, JackChosenRoutes* chosen)
{
    if (! isWatching())
        return {};
    const jack::Client::Use use (*watcher->client);
    return jack::linkRoutes (use.get(), r, connect, chosen);
}

juce::StringArray JackGraph::clientsOfPorts (unsigned long flags, bool leaveOutOwn)
{
    juce::StringArray clients;
    if (! isWatching())
        return clients;
    const jack::Client::Use use (*watcher->client);
    for (const auto& port : jack::portNames (use.get(), flags))
    {
        const auto client = jack::clientOfPort (port);
        if (! leaveOutOwn || client != JUCE_JACK_CLIENT_NAME)
            clients.addIfNotAlreadyThere (client);
    }
    return clients;
}

JackGraph::ClientLists JackGraph::clientsWithPorts()
{
    return { clientsOfPorts (JackPortIsOutput, true), clientsOfPorts (JackPortIsInput, true) };
}

juce::StringArray JackGraph::physicalClients (bool playback)
{
    return clientsOfPorts (JackPortIsPhysical | (playback ? JackPortIsInput : JackPortIsOutput), false);
}

} // namespace tezmo::platform
