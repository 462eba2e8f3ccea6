#include "Platform/JackServer.h"

#include "Platform/AudioDeviceSetup.h"
#include "Platform/JackApi.h"
#include "Platform/JackCallbackRelay.h"
#include "Platform/JackLibraryMessages.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace tezmo::platform
{

JackServerAnswer askJackServer()
{
    quietJackLibrary();
    const auto* jack = jack::api();
    if (jack == nullptr)
        return {};

    // A name of this process's own: the library names a client's socket after the client and the
    // user only, so two programs asking two servers under one name at once would break each other.
    const auto name = juce::String (JUCE_JACK_CLIENT_NAME) + "-check-" + juce::String ((int) ::getpid());
    jack_status_t status {};
    auto* client = jack->clientOpen (name.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
        return answerToFailedJackOpen ((int) status);
    jack->clientClose (client);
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

    ~Watcher()
    {
        // Closing ends the library's thread that calls the functions below. A client whose server
        // went away is left as the framework leaves its own: the library has let go of its
        // connection already, and closing it then reaches memory the library has freed.
        const bool closing = client != nullptr && ! serverGone.load();
        if (closing)
            jack::api()->clientClose (client);
        Relay::letGo (std::move (relay), closing || client == nullptr);
    }

    bool open()
    {
        const auto* jack = jack::api();
        if (jack == nullptr)
            return false;
        jack_status_t status {};
        // A name of this process's own, as the check's: two programs on two servers under one
        // name would take each other's socket.
        const auto name = juce::String (JUCE_JACK_CLIENT_NAME) + "-graph-" + juce::String ((int) ::getpid());
        client = jack->clientOpen (name.toRawUTF8(), JackNoStartServer, &status);
        if (client == nullptr)
            return false;
        jack->setClientRegistrationCallback (client, clientCameOrWent, relay.get());
        jack->setPortRegistrationCallback (client, portCameOrWent, relay.get());
        jack->setPortConnectCallback (client, portsConnected, relay.get());
        // A client's ports take connections only once it is active, which only the graph's order tells.
        jack->setGraphOrderCallback (client, graphReordered, relay.get());
        jack->onShutdown (client, serverWentAway, relay.get());
        if (jack->activate (client) != 0)
        {
            jack->clientClose (client);
            client = nullptr;
            return false;
        }
        return true;
    }

    using Relay = jack::CallbackRelay<Watcher>;

    // The library's notification thread.
    static void clientCameOrWent (const char* name, int isNew, void* arg)
    {
        static_cast<Relay*> (arg)->call ([&] (Watcher& self)
        {
            if (isNew != 0 && name != nullptr)
                self.graph.arrived (juce::String::fromUTF8 (name));
            self.changed();
        });
    }

    static void portCameOrWent (jack_port_id_t id, int isNew, void* arg)
    {
        static_cast<Relay*> (arg)->call ([&] (Watcher& self)
        {
            if (isNew != 0)
            {
                const auto* jack = jack::api();
                if (auto* port = jack->portById (self.client, id))
                    if (const char* name = jack->portName (port))
                        self.graph.arrived (jack::clientOfPort (juce::String::fromUTF8 (name)));
            }
            self.changed();
        });
    }

    static void portsConnected (jack_port_id_t, jack_port_id_t, int, void* arg)
    {
        static_cast<Relay*> (arg)->call ([] (Watcher& self) { self.changed(); });
    }

    static int graphReordered (void* arg)
    {
        static_cast<Relay*> (arg)->call ([] (Watcher& self) { self.changed(); });
        return 0;
    }

    static void serverWentAway (void* arg)
    {
        static_cast<Relay*> (arg)->call ([] (Watcher& self)
        {
            self.serverGone.store (true);
            self.changed();
        });
    }

    void changed()
    {
        if (graph.onChange != nullptr)
            graph.onChange();
    }

    JackGraph& graph;
    jack_client_t* client = nullptr;
    std::atomic<bool> serverGone { false };
    std::unique_ptr<Relay> relay = std::make_unique<Relay> (*this);
};

JackGraph::JackGraph (std::function<void()> onChangeToCall) : onChange (std::move (onChangeToCall)) {}

JackGraph::~JackGraph()
{
    // Before anything it calls goes: the library's thread may still be telling of a change.
    watcher.reset();
}

void* JackGraph::watchingClient() const
{
    return watcher != nullptr ? watcher->client : nullptr;
}

bool JackGraph::isWatching() const
{
    return watcher != nullptr && ! watcher->serverGone.load();
}

bool JackGraph::wasToldServerGone() const
{
    return watcher != nullptr && watcher->client != nullptr && watcher->serverGone.load();
}

void JackGraph::letGoOfToldClient()
{
    if (wasToldServerGone())
        watcher.reset();
}

bool JackGraph::watch()
{
    if (isWatching())
        return true;
    // A client whose server went away is dropped before a new one is opened.
    watcher.reset();
    quietJackLibrary();
    auto fresh = std::make_unique<Watcher> (*this);
    if (! fresh->open())
        return false;
    watcher = std::move (fresh);
    return true;
}

void JackGraph::arrived (const juce::String& client)
{
    const std::lock_guard<std::mutex> lock (arrivalsLock);
    arrivals.addIfNotAlreadyThere (client);
}

juce::StringArray JackGraph::takeArrivals()
{
    const std::lock_guard<std::mutex> lock (arrivalsLock);
    return std::exchange (arrivals, {});
}

JackGraph::RouteState JackGraph::routesOf (const Routes& r, const juce::String& connectTo)
{
    RouteState state;
    if (r.ownClient.isEmpty() || ! isWatching())
        return state;
    state.known = true;

    const auto* jack = jack::api();
    auto* client = watcher->client;

    // Connects the first channels of `other` to (or from) the device's own ports, in order, as the
    // framework does when it opens the device.
    const auto link = [&] (const juce::String& other, bool intoDevice, bool& present, bool& reached)
    {
        if (other.isEmpty())
            return;
        const bool connect = connectTo == "*" || connectTo == other;
        const auto theirs = jack::portNames (client, intoDevice ? JackPortIsOutput : JackPortIsInput, other);
        present = ! theirs.isEmpty();
        int linked = 0;
        for (int k = 0; k < juce::jmin (r.channels, theirs.size()); ++k)
        {
            const auto ours = r.ownClient + (intoDevice ? ":in_" : ":out_") + juce::String (k + 1);
            auto* ourPort = jack->portByName (client, ours.toRawUTF8());
            if (ourPort == nullptr)
                continue;
            if (jack->portConnectedTo (ourPort, theirs[k].toRawUTF8()) != 0)
            {
                ++linked;
                continue;
            }
            if (! connect)
                continue;
            const int error = intoDevice ? jack->connect (client, theirs[k].toRawUTF8(), ours.toRawUTF8())
                                         : jack->connect (client, ours.toRawUTF8(), theirs[k].toRawUTF8());
            // Refused while the other program is not active yet: its activation tells again.
            if (error == 0 || error == EEXIST)
                ++linked;
        }
        reached = linked > 0;
    };

    link (r.inputClient, true, state.inputPresent, state.inputReached);
    link (r.outputClient, false, state.outputPresent, state.outputReached);
    return state;
}

} // namespace tezmo::platform
