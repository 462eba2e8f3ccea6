#pragma once

// A JACK client of the test process cut off from its server while the server runs on: the JACK
// library tells it that its server went away, and from then on believes the server gone for
// every client of the process (as after a refused open).

#include <JuceHeader.h>

#include <algorithm>
#include <functional>
#include <sys/socket.h>

#include "Platform/JackClients.h"
#include "PumpUntil.h"

namespace tezmo::test
{

/** Opens a client (`open` returns whether it opened) and breaks its connections to the server,
    as when the server drops it; waits (running the message loop) until `told` holds. Nothing
    else of the process may open a client meanwhile: the new sockets are taken for the client's. */
inline bool openAndCutOff (const std::function<bool()>& open, const std::function<bool()>& told)
{
    using tezmo::platform::jack::openSockets;
    const auto before = openSockets();
    if (! open())
        return false;
    for (const int fd : openSockets())
        if (std::find (before.begin(), before.end(), fd) == before.end())
            ::shutdown (fd, SHUT_RDWR);
    return pumpUntil (told, 20000);
}

} // namespace tezmo::test
