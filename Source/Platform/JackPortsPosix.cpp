#include "Platform/JackPorts.h"

#include "Platform/JackApi.h"
#include "Platform/JackServer.h"

namespace tezmo::platform
{

namespace
{
    juce::StringArray clientsWithPhysicalPorts (jack_client_t* client, bool playback)
    {
        juce::StringArray clients;
        for (const auto& port : jack::portNames (client, JackPortIsPhysical | (playback ? JackPortIsInput : JackPortIsOutput)))
            clients.addIfNotAlreadyThere (jack::clientOfPort (port));
        return clients;
    }
}

juce::StringArray JackGraph::physicalClients (bool playback)
{
    return isWatching() ? clientsWithPhysicalPorts (static_cast<jack_client_t*> (watchingClient()), playback) : juce::StringArray();
}

juce::StringArray listPhysicalJackClients (bool playback, JackGraph* graph)
{
    // The program's watching client reads the graph without opening another.
    if (graph != nullptr && graph->isWatching())
        return graph->physicalClients (playback);

    const auto* jack = jack::api();
    if (jack == nullptr)
        return {};
    jack_status_t status {};
    // The framework's client name: the server renames it "tezmo-NN", which the lists hide.
    auto* client = jack->clientOpen (JUCE_JACK_CLIENT_NAME, JackNoStartServer, &status);
    if (client == nullptr)
        return {};
    const auto clients = clientsWithPhysicalPorts (client, playback);
    jack->clientClose (client);
    return clients;
}

} // namespace tezmo::platform
