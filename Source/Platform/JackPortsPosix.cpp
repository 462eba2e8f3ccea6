#include "Platform/JackPorts.h"

#include "Platform/JackLibraryMessages.h"

#include <dlfcn.h>

namespace tezmo::platform
{

namespace
{
    // The few JACK library calls needed, looked up at run time as the framework does: the
    // library is optional where no JACK server is installed.
    constexpr int noStartServer = 0x01;        // JackNoStartServer
    constexpr unsigned long isInput = 0x1;     // JackPortIsInput
    constexpr unsigned long isOutput = 0x2;    // JackPortIsOutput
    constexpr unsigned long isPhysical = 0x4;  // JackPortIsPhysical

    using OpenClient = void* (*) (const char*, int, int*, ...);
    using CloseClient = int (*) (void*);
    using GetPorts = const char** (*) (void*, const char*, const char*, unsigned long);
    using FreeMemory = void (*) (void*);
}

juce::StringArray listPhysicalJackClients (bool playback)
{
    auto* library = jackLibrary();
    if (library == nullptr)
        return {};

    const auto open = reinterpret_cast<OpenClient> (::dlsym (library, "jack_client_open"));
    const auto closeClient = reinterpret_cast<CloseClient> (::dlsym (library, "jack_client_close"));
    const auto getPorts = reinterpret_cast<GetPorts> (::dlsym (library, "jack_get_ports"));
    const auto freeMemory = reinterpret_cast<FreeMemory> (::dlsym (library, "jack_free"));
    if (open == nullptr || closeClient == nullptr || getPorts == nullptr)
        return {};

    int status = 0;
    // The framework's client name: the server renames it "tezmo-NN", which the lists hide.
    auto* client = open (JUCE_JACK_CLIENT_NAME, noStartServer, &status);
    if (client == nullptr)
        return {};

    juce::StringArray clients;
    if (const char** ports = getPorts (client, nullptr, nullptr, isPhysical | (playback ? isInput : isOutput)))
    {
        for (auto** port = ports; *port != nullptr; ++port)
            clients.addIfNotAlreadyThere (juce::String::fromUTF8 (*port).upToFirstOccurrenceOf (":", false, false));
        if (freeMemory != nullptr)
            freeMemory (ports);
    }
    closeClient (client);
    return clients;
}

} // namespace tezmo::platform
