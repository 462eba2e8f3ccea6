#pragma once

// A JACK client of the test process cut off from its server while the server runs on: the JACK
// library tells it that its server went away, and from then on believes the server gone for
// every client of the process (as after a refused open).

#include <JuceHeader.h>

#include <functional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>

#include "PumpUntil.h"

namespace tezmo::test
{

/** The process's sockets now. */
inline std::set<int> openSockets()
{
    std::set<int> sockets;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*", juce::File::findFilesAndDirectories))
    {
        const int fd = entry.getFile().getFileName().getIntValue();
        struct stat st {};
        if (::fstat (fd, &st) == 0 && S_ISSOCK (st.st_mode))
            sockets.insert (fd);
    }
    return sockets;
}

/** Opens a client (`open` returns whether it opened) and breaks its connections to the server,
    as when the server drops it; waits (running the message loop) until `told` holds. Nothing
    else of the process may open a client meanwhile: the new sockets are taken for the client's. */
inline bool openAndCutOff (const std::function<bool()>& open, const std::function<bool()>& told)
{
    const auto before = openSockets();
    if (! open())
        return false;
    for (const int fd : openSockets())
        if (before.count (fd) == 0)
            ::shutdown (fd, SHUT_RDWR);
    return pumpUntil (told, 20000);
}

} // namespace tezmo::test
