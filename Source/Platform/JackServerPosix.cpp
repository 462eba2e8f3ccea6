#include "Platform/JackServer.h"

#include "Platform/AudioDeviceSetup.h"
#include "Platform/JackApi.h"
#include "Platform/JackLibraryMessages.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace tezmo::platform
{

//==============================================================================
struct JackServerCheck::Shared
{
    std::mutex mutex;
    std::condition_variable answered;
    bool running = false;
    bool lateWanted = false;
    std::optional<JackServerAnswer> answer;
    JackServerCheck* owner = nullptr;   // read and written on the message thread only
};

JackServerCheck::JackServerCheck() : shared (std::make_shared<Shared>())
{
    shared->owner = this;
}

JackServerCheck::~JackServerCheck()
{
    shared->owner = nullptr;
    bool running = false;
    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        running = shared->running;
    }
    // A check held by a server that hangs is left to end on its own, whenever it does.
    if (worker.joinable())
    {
        if (running)
            worker.detach();
        else
            worker.join();
    }
}

JackServerAnswer JackServerCheck::checkNow()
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
        return answerToFailedOpen ((int) status);
    jack->clientClose (client);
    return { JackServerAnswer::Kind::answers, {} };
}

JackServerAnswer JackServerCheck::answerToFailedOpen (int status)
{
    // Without a connection to a server nobody was there to refuse.
    if ((status & JackServerFailed) != 0)
        return {};
    return { JackServerAnswer::Kind::refused, jack::describeOpenFailure (status) };
}

std::optional<JackServerAnswer> JackServerCheck::ask (int waitMs)
{
    std::unique_lock<std::mutex> lock (shared->mutex);
    if (! shared->running)
    {
        // The last check has ended: its thread is done, or about to be.
        lock.unlock();
        if (worker.joinable())
            worker.join();
        lock.lock();

        shared->running = true;
        shared->lateWanted = false;
        shared->answer.reset();
        worker = std::thread ([s = shared]
        {
            const auto answer = checkNow();
            bool late = false;
            {
                const std::lock_guard<std::mutex> guard (s->mutex);
                s->answer = answer;
                s->running = false;
                late = s->lateWanted;
            }
            s->answered.notify_all();
            if (late)
            {
                juce::MessageManager::callAsync ([s]
                {
                    std::optional<JackServerAnswer> delivered;
                    {
                        const std::lock_guard<std::mutex> guard (s->mutex);
                        if (std::exchange (s->lateWanted, false))
                            delivered = s->answer;
                    }
                    if (delivered && s->owner != nullptr && s->owner->onLateAnswer)
                        s->owner->onLateAnswer (*delivered);
                });
            }
        });
    }

    if (shared->answered.wait_for (lock, std::chrono::milliseconds (juce::jmax (0, waitMs)),
                                   [this] { return ! shared->running; }))
    {
        shared->lateWanted = false;
        return shared->answer;
    }
    shared->lateWanted = true;
    return std::nullopt;
}

bool JackServerCheck::isWaiting() const
{
    const std::lock_guard<std::mutex> lock (shared->mutex);
    return shared->running;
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
        if (client != nullptr && ! serverGone.load())
            jack::api()->clientClose (client);
    }

    bool open()
    {
        const auto* jack = jack::api();
        if (jack == nullptr)
            return false;
        jack_status_t status {};
        const auto name = juce::String (JUCE_JACK_CLIENT_NAME) + "-graph";
        client = jack->clientOpen (name.toRawUTF8(), JackNoStartServer, &status);
        if (client == nullptr)
            return false;
        jack->setClientRegistrationCallback (client, clientCameOrWent, this);
        jack->setPortRegistrationCallback (client, portCameOrWent, this);
        // A client's ports take sound only once it is active, which only the graph's order tells.
        jack->setGraphOrderCallback (client, graphReordered, this);
        jack->onShutdown (client, serverWentAway, this);
        if (jack->activate (client) != 0)
        {
            jack->clientClose (client);
            client = nullptr;
            return false;
        }
        return true;
    }

    // The library's notification thread: the graph's listeners hear of it on the message thread.
    static void clientCameOrWent (const char*, int, void* arg) { static_cast<Watcher*> (arg)->arrived(); }
    static void portCameOrWent (jack_port_id_t, int, void* arg) { static_cast<Watcher*> (arg)->arrived(); }
    void arrived()
    {
        ++graph.arrivalCount;
        graph.sendChangeMessage();
    }
    static int graphReordered (void* arg)
    {
        static_cast<Watcher*> (arg)->graph.sendChangeMessage();
        return 0;
    }
    static void serverWentAway (void* arg)
    {
        auto* watcher = static_cast<Watcher*> (arg);
        watcher->serverGone.store (true);
        watcher->graph.sendChangeMessage();
    }

    JackGraph& graph;
    jack_client_t* client = nullptr;
    std::atomic<bool> serverGone { false };
};

JackGraph::JackGraph() = default;

JackGraph::~JackGraph()
{
    // Before the broadcaster goes: the library's thread may still be telling of a change.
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

bool JackGraph::awaitToldServerGone (int maxMs) const
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + maxMs;
    while (watcher != nullptr && watcher->client != nullptr && ! watcher->serverGone.load())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= until)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

bool JackGraph::watch()
{
    if (isWatching())
        return true;
    // A client whose server went away is closed before a new one is opened.
    watcher.reset();
    quietJackLibrary();
    auto fresh = std::make_unique<Watcher> (*this);
    if (! fresh->open())
        return false;
    watcher = std::move (fresh);
    return true;
}

juce::StringArray JackGraph::ownClientsWithPorts()
{
    juce::StringArray clients;
    if (! isWatching())
        return clients;
    for (const auto& port : jack::portNames (watcher->client, 0))
    {
        const auto client = jack::clientOfPort (port);
        if (isOwnDevice ("JACK", client))
            clients.addIfNotAlreadyThere (client);
    }
    return clients;
}

void JackGraph::setRoutes (const void* key, const Routes& newRoutes)
{
    routes[key] = newRoutes;
}

void JackGraph::forgetRoutes (const void* key)
{
    routes.erase (key);
}

JackGraph::RouteState JackGraph::routesOf (const void* key, const void* device, bool connectMissing)
{
    RouteState state;
    const auto found = routes.find (key);
    if (found == routes.end() || device == nullptr || found->second.device != device || ! isWatching())
        return state;
    state.known = true;

    const auto* jack = jack::api();
    auto* client = watcher->client;
    const auto& r = found->second;

    // Connects the first channels of `other` to (or from) the device's own ports, in order, as the
    // framework does when it opens the device.
    const auto link = [&] (const juce::String& other, bool intoDevice, bool& present, bool& reached)
    {
        if (other.isEmpty())
            return;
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
            if (! connectMissing)
                continue;
            const int error = intoDevice ? jack->connect (client, theirs[k].toRawUTF8(), ours.toRawUTF8())
                                         : jack->connect (client, ours.toRawUTF8(), theirs[k].toRawUTF8());
            // Refused while the other program is not active yet: the graph's next change tries again.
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
