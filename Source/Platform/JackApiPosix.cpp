#include "Platform/JackApi.h"

#include "Platform/JackLibraryMessages.h"

#include <dlfcn.h>

namespace tezmo::platform::jack
{

const Api* api()
{
    static const Api* const resolved = []() -> const Api*
    {
        auto* library = jackLibrary();
        if (library == nullptr)
            return nullptr;

        static Api table;
        bool complete = true;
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

    if (const char** ports = jack->getPorts (client, nullptr, nullptr, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const auto name = juce::String::fromUTF8 (*port);
            if (ofClient.isEmpty() || clientOfPort (name) == ofClient)
                names.add (name);
        }
        jack->freeMemory (ports);
    }
    return names;
}

juce::String describeOpenFailure (int status)
{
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
