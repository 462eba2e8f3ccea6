#pragma once

// The JACK library's functions the program calls itself (the framework's JACK devices have their
// own), looked up at run time as the framework does: the library is optional where no JACK
// server is installed. Only the platform layer includes this.

#include <JuceHeader.h>
#include <jack/jack.h>

#include "Platform/JackRoutes.h"

namespace tezmo::platform::jack
{

struct Api
{
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_client_name) getClientName = nullptr;
    decltype (&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype (&::jack_get_buffer_size) getBufferSize = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_set_xrun_callback) setXrunCallback = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_port_get_latency_range) portGetLatencyRange = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_free) freeMemory = nullptr;
    decltype (&::jack_port_by_name) portByName = nullptr;
    decltype (&::jack_port_connected_to) portConnectedTo = nullptr;
    decltype (&::jack_port_connected) portConnected = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_set_client_registration_callback) setClientRegistrationCallback = nullptr;
    decltype (&::jack_set_port_registration_callback) setPortRegistrationCallback = nullptr;
    decltype (&::jack_set_graph_order_callback) setGraphOrderCallback = nullptr;
    decltype (&::jack_set_port_connect_callback) setPortConnectCallback = nullptr;
    decltype (&::jack_on_shutdown) onShutdown = nullptr;
    decltype (&::jack_port_by_id) portById = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_get_uuid_for_client_name) getUuidForClientName = nullptr;
};

/** Every function above, or null where the library or one of them is missing. */
const Api* api();

/** The full names of the ports with these flags, in the server's order, optionally of one client
    only (the text before the colon, compared whole, as the framework's devices compare it). Any
    port type, as the framework counts a client's channels. */
juce::StringArray portNames (jack_client_t* client, unsigned long flags, const juce::String& ofClient = {});

/** The client part of a port's full name. */
inline juce::String clientOfPort (const juce::String& portName)
{
    return portName.upToFirstOccurrenceOf (":", false, false);
}

/** How much of the routes the graph has, reading (and connecting) through `client`, any client on
    the server: the missing routes whose other port `connect` chooses are connected first. Reading
    a port can wait for the server's next cycle while a change is pending: never on the message
    thread. */
JackRouteState linkRoutes (jack_client_t* client, const JackRoutes& routes, const JackPortChoice& connect,
                           JackChosenRoutes* chosen = nullptr);

/** The library's status bits of a failed open, in words. */
juce::String describeOpenFailure (int status);

} // namespace tezmo::platform::jack
