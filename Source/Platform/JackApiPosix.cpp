/*
 * Resolves the JACK functions from the dynamically loaded library once, into a table that is all
 * or nothing. Two helpers are built on it. The first lists ports, optionally filtered by client.
 * The second compares this client's numbered in_/out_ ports with another client's ports in order
 * and connects the missing ones that the caller chooses. describeOpenFailure turns open status
 * bits into a single reason, checking the bits in a fixed priority.
 */
#include "Platform/JackApi.h"

#include "Platform/JackLibraryMessages.h"

#include <cerrno>
#include <dlfcn.h>

namespace tezmo::platform::jack
{

const Api* api()
{
    // A function-local static is initialised once and thread-safely. A library or symbol missing
    // at the first call stays null for the life of the process.
    static const Api* const resolved = []() -> const Api*
    {
        auto* library = jackLibrary();
        if (library == nullptr)
            return nullptr;

        static Api table;
        bool complete = true;
        // Casts dlsym's void* to the slot's own pointer type. One missing symbol makes the whole
        // table unusable, so callers need only test api() for null.
        const auto find = [&] (auto& slot, const char* name)
        {
            slot = reinterpret_cast<std::remove_reference_t<decltype (slot)>> (::dlsym (library, name));
            complete = complete && slot != nullptr;
        };
        find (table.clientOpen, "jack_client_open");
        find (table.clientClose, "jack_client_close");
        find (table.activate, "jack_activate");
        find (table.deactivate, "jack_deactivate");
        find (table.getClientName, "jack_get_client_name");
        find (table.getSampleRate, "jack_get_sample_rate");
        find (table.getBufferSize, "jack_get_buffer_size");
        find (table.setProcessCallback, "jack_set_process_callback");
        find (table.setXrunCallback, "jack_set_xrun_callback");
        find (table.portRegister, "jack_port_register");
        find (table.portGetBuffer, "jack_port_get_buffer");
        find (table.portGetLatencyRange, "jack_port_get_latency_range");
        find (table.getPorts, "jack_get_ports");
        find (table.freeMemory, "jack_free");
        find (table.portByName, "jack_port_by_name");
        find (table.portConnectedTo, "jack_port_connected_to");
        find (table.portConnected, "jack_port_connected");
        find (table.connect, "jack_connect");
        find (table.setClientRegistrationCallback, "jack_set_client_registration_callback");
        find (table.setPortRegistrationCallback, "jack_set_port_registration_callback");
        find (table.setGraphOrderCallback, "jack_set_graph_order_callback");
        find (table.setPortConnectCallback, "jack_set_port_connect_callback");
        find (table.onShutdown, "jack_on_shutdown");
        find (table.portById, "jack_port_by_id");
        find (table.portName, "jack_port_name");
        find (table.getUuidForClientName, "jack_get_uuid_for_client_name");
        return complete ? &table : nullptr;
    }();
    return resolved;
}

juce::StringArray portNames (jack_client_t* client, unsigned long flags, const juce::String& ofClient)
{
    juce::StringArray names;
    const auto* jack = api();
    if (jack == nullptr || client == nullptr)
        return names;

    // With no name or type pattern, getPorts lists every port matching the flags. Null means none;
    // a returned array must be released with jack_free.
    if (const char** ports = jack->getPorts (client, nullptr, nullptr, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const auto name = juce::String::fromUTF8 (*port);
            // The client part is compared whole: with ofClient "system", "system:capture_1"
            // matches but "system2:capture_1" does not.
            if (ofClient.isEmpty() || clientOfPort (name) == ofClient)
                names.add (name);
        }
        jack->freeMemory (ports);
    }
    return names;
}

JackRouteState linkRoutes (jack_client_t* client, const JackRoutes& r, const JackPortChoice& connect, JackChosenRoutes* chosen)
{
    JackRouteState state;
    const auto* jack = api();
    // Without the API, a client or our own client name, known stays false and every other field
    // keeps its default.
    if (jack == nullptr || client == nullptr || r.ownClient.isEmpty())
        return state;
    state.known = true;

    const auto link = [&] (const juce::String& other, bool intoDevice, bool& present, bool& reached)
    {
        if (other.isEmpty())
            return;
        // Into the device means the other client's outputs feed our inputs; otherwise our outputs
        // feed its inputs.
        const auto theirs = portNames (client, intoDevice ? JackPortIsOutput : JackPortIsInput, other);
        present = ! theirs.isEmpty();
        int linked = 0;
        // Pairs index k of the other client's ports with our port number k+1. With 2 channels and
        // 4 outputs, their first two ports go to in_1 and in_2; with 1 output only in_1 is tried.
        for (int k = 0; k < juce::jmin (r.channels, theirs.size()); ++k)
        {
            const auto ours = r.ownClient + (intoDevice ? ":in_" : ":out_") + juce::String (k + 1);
            auto* ourPort = jack->portByName (client, ours.toRawUTF8());
            if (ourPort == nullptr)
                continue;
            // connect is an optional predicate on the other port; when it is null, links are only
            // read and nothing is connected or counted as chosen.
            const bool isChosen = connect != nullptr && connect (theirs[k]);
            if (isChosen && chosen != nullptr)
                ++chosen->chosen;
            bool isLinked = jack->portConnectedTo (ourPort, theirs[k].toRawUTF8()) != 0;
            if (! isLinked && isChosen)
            {
                // jack_connect takes the source port first, hence the swapped arguments for each
                // direction.
                const int error = intoDevice ? jack->connect (client, theirs[k].toRawUTF8(), ours.toRawUTF8())
                                             : jack->connect (client, ours.toRawUTF8(), theirs[k].toRawUTF8());
                // Refused while the other program is not active yet: its activation tells again.
                isLinked = error == 0 || error == EEXIST;
            }
            if (isLinked)
                ++linked;
            if (isLinked && isChosen && chosen != nullptr)
                ++chosen->linked;
        }
        // A side counts as reached when at least one pair is linked, even if other pairs are not.
        reached = linked > 0;
    };

    link (r.inputClient, true, state.inputPresent, state.inputReached);
    link (r.outputClient, false, state.outputPresent, state.outputReached);
    return state;
}

juce::String describeOpenFailure (int status)
{
    // The bits are checked in this order, so a status with several bits gives the first match:
    // JackServerFailed together with JackShmFailure reads as no server.
    if ((status & JackServerFailed) != 0)
        return "no JACK server runs";
    if ((status & JackVersionError) != 0)
        return "the server speaks another version of JACK";
    if ((status & JackShmFailure) != 0)
        return "the server's shared memory could not be reached";
    if ((status & JackInitFailure) != 0)
        return "the client could not be set up";
    if ((status & JackServerError) != 0)
        return "the server could not add the client";
    return "the server did not take the client";
}

} // namespace tezmo::platform::jack
