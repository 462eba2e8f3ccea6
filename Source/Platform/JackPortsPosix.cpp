#include "Platform/JackPorts.h"

#include "Platform/JackServer.h"

namespace tezmo::platform
{

juce::StringArray listPhysicalJackClients (bool playback, JackGraph& graph)
{
    // Read through the program's watching client: no other is opened for it.
    if (! graph.watch())
        return {};
    return graph.physicalClients (playback);
}

} // namespace tezmo::platform
