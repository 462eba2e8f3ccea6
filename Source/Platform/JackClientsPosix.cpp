#include "Platform/JackClients.h"

#include "Platform/JackApi.h"
#include "Platform/JackLibraryMessages.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <vector>

namespace tezmo::platform::jack
{

LibraryThreadCall::LibraryThreadCall() noexcept
{
    ::pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous);
}

LibraryThreadCall::~LibraryThreadCall() noexcept (false)
{
    ::pthread_setcancelstate (previous, nullptr);
}

std::vector<int> openSockets()
{
    std::vector<int> sockets;
    if (auto* dir = ::opendir ("/proc/self/fd"))
    {
        while (auto* entry = ::readdir (dir))
        {
            char* end = nullptr;
            const long fd = std::strtol (entry->d_name, &end, 10);
            struct stat st {};
            if (end != entry->d_name && *end == 0 && ::fstat ((int) fd, &st) == 0 && S_ISSOCK (st.st_mode))
                sockets.push_back ((int) fd);
        }
        ::closedir (dir);
    }
    return sockets;
}

namespace
{
    bool saidAny (const juce::StringArray& messages, const char* text)
    {
        for (const auto& m : messages)
            if (m.contains (text))
                return true;
        return false;
    }

    /** Of the sockets not in `before`, the one connected to a JACK server's request socket (which
        the library names ".../jack_<server>_<uid>_0"); -1 when there is not exactly one. The
        library does not tell which connection is a client's, and the opening thread makes it. */
    int newServerConnection (const std::vector<int>& before)
    {
        int found = -1;
        for (const int fd : openSockets())
        {
            if (std::find (before.begin(), before.end(), fd) != before.end())
                continue;
            sockaddr_un peer {};
            socklen_t length = sizeof (peer);
            if (::getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) != 0 || peer.sun_family != AF_UNIX
                || length <= offsetof (sockaddr_un, sun_path) || peer.sun_path[0] == 0)
                continue;
            const auto path = juce::String::fromUTF8 (peer.sun_path, (int) ::strnlen (peer.sun_path, sizeof (peer.sun_path)));
            if (! path.fromLastOccurrenceOf ("/", false, false).startsWith ("jack_") || ! path.endsWith ("_0"))
                continue;
            if (found >= 0)
                return -1;
            found = fd;
        }
        return found;
    }
}

/** The process's clients, as the library holds them (see Client). */
struct ClientTable
{
    /** One open or close at a time in the process. */
    std::mutex turn;
    /** Every client not closed yet, told ones included. */
    std::vector<Client*> clients;
    /** An open that reached a server was refused since the last settling, and a request made
        afterwards failed because the library believes the server gone. */
    bool libraryBelievesServerGone = false;
    /** Some client was told that its server went away (set on the library's threads). */
    std::atomic<bool> anyTold { false };
    /** Wakes a thread waiting for the server to drop clients when one of them hears of it. */
    std::mutex toldLock;
    std::condition_variable toldSignal;

    /** How long the server is given to drop the clients it is asked to. It removes each from its
        graph in a cycle or two. */
    static constexpr int dropWaitMs = 2000;

    static ClientTable& get()
    {
        // Never destroyed: the library's threads and a device thread left waiting at the
        // program's end may still reach it.
        static auto* table = new ClientTable();
        return *table;
    }

    // With the turn held.
    void remove (Client& c)
    {
        clients.erase (std::remove (clients.begin(), clients.end(), &c), clients.end());
    }

    // With the turn held: ends the client as `how`, closing it through the library unless the
    // library freed it already.
    static void end (Client& c, Client::End how, bool libraryFreedIt)
    {
        const std::lock_guard<std::mutex> use (c.useLock);
        if (c.handle == nullptr)
            return;
        if (! libraryFreedIt)
            api()->clientClose (c.handle);
        c.handle = nullptr;
        c.end.store (static_cast<int> (how));
    }

    /** Before an open: when the library believes the server gone, it would close and free every
        client at this open. Each is closed here first, so nobody holds a client the library
        freed; their holders hear of it. */
    void settleBeforeOpen()
    {
        if (anyTold.load() || libraryBelievesServerGone)
            endAll (false);
    }

    /** Ends every client, closing each unless the library freed them all already (having the
        server drop first those it may still serve), and tells their holders. */
    void endAll (bool libraryFreedThem)
    {
        auto ended = std::exchange (clients, {});
        if (! libraryFreedThem)
            dropThroughServer (ended);
        for (auto* c : ended)
            end (*c, c->wasTold() ? Client::End::told : Client::End::taken, libraryFreedThem);
        anyTold.store (false);
        libraryBelievesServerGone = false;
        if (libraryFreedThem)
            juce::Logger::writeToLog ("JACK: the library freed " + juce::String ((int) ended.size())
                                      + " of tezmo's clients at an open");
        else if (! ended.empty())
            juce::Logger::writeToLog ("JACK: the library believes the server gone; tezmo closed its "
                                      + juce::String ((int) ended.size()) + " clients before opening another");
        for (auto* c : ended)
            if (c->options.taken != nullptr)
                c->options.taken();
    }

    /** The library cannot tell a server it believes gone that a client closes: a server that runs
        would find the client's threads ended while it still counts on them, and wait out its
        client time-out for each. So each client the server may still serve is dropped by the
        server first, as when its connection breaks, while its threads still run; the library
        then hears of it as a client told that its server went away. */
    void dropThroughServer (const std::vector<Client*>& ending)
    {
        std::vector<Client*> dropping;
        for (auto* c : ending)
        {
            if (c->wasTold() || c->serverSocket < 0)
                continue;
            c->dropping.store (true);
            ::shutdown (c->serverSocket, SHUT_RDWR);
            dropping.push_back (c);
        }
        const auto allDropped = [&]
        {
            return std::all_of (dropping.begin(), dropping.end(), [] (Client* c) { return c->dropped.load(); });
        };
        std::unique_lock<std::mutex> lock (toldLock);
        toldSignal.wait_for (lock, std::chrono::milliseconds (dropWaitMs), allDropped);
    }

    /** After a refused open: the library may have heard from the half-made client that its server
        went away. A request of an open client tells: it then fails at once, unanswered. */
    void checkBeliefAfterRefusal()
    {
        for (auto* c : clients)
        {
            if (c->wasTold())
                continue;
            const Client::Use use (*c);
            if (! use)
                continue;
            const auto said = collectJackMessages ([&]
            {
                if (char* uuid = api()->getUuidForClientName (use.get(), c->getName().toRawUTF8()))
                    api()->freeMemory (uuid);
            });
            libraryBelievesServerGone = libraryBelievesServerGone || saidAny (said, "Server is not running");
            return;
        }
    }
};

Client::Client (jack_client_t* h, juce::String n, Options o)
    : handle (h), name (std::move (n)), options (std::move (o))
{
}

Client::~Client()
{
    close();
}

void Client::shutdownCallback (void* arg)
{
    const LibraryThreadCall call;
    auto& c = *static_cast<Client*> (arg);
    auto& table = ClientTable::get();
    // A client the table had the server drop is being taken, not told.
    const bool onPurpose = c.dropping.load();
    {
        const std::lock_guard<std::mutex> lock (table.toldLock);
        if (onPurpose)
        {
            c.dropped.store (true);
        }
        else
        {
            auto expected = static_cast<int> (End::open);
            c.end.compare_exchange_strong (expected, static_cast<int> (End::told));
            c.toldFlag.store (true);
            table.anyTold.store (true);
        }
    }
    table.toldSignal.notify_all();
    if (! onPurpose && c.options.told != nullptr)
        c.options.told();
}

std::shared_ptr<Client> Client::open (Options options, int* status)
{
    int st = 0;
    if (status == nullptr)
        status = &st;
    *status = JackFailure | JackServerFailed;
    const auto* jack = api();
    if (jack == nullptr)
        return nullptr;

    auto& table = ClientTable::get();
    const std::lock_guard<std::mutex> turn (table.turn);
    table.settleBeforeOpen();

    jack_client_t* handle = nullptr;
    jack_status_t opened {};
    const auto socketsBefore = openSockets();
    const auto said = collectJackMessages ([&]
    {
        if (options.serverName.isNotEmpty())
            handle = jack->clientOpen (options.name.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackServerName), &opened,
                                       options.serverName.toRawUTF8());
        else
            handle = jack->clientOpen (options.name.toRawUTF8(), JackNoStartServer, &opened);
    });
    *status = (int) opened;

    // The library's own words when an open finds clients left where it believed the server gone.
    // It closed and freed them all, which settling should have left nothing for.
    if (saidAny (said, "clients are still allocated"))
        table.endAll (true);

    if (handle == nullptr)
    {
        if ((opened & JackServerFailed) == 0)
            table.checkBeliefAfterRefusal();
        return nullptr;
    }

    juce::String name = options.name;
    if (const char* n = jack->getClientName (handle))
        name = juce::String::fromUTF8 (n);
    std::shared_ptr<Client> client (new Client (handle, std::move (name), std::move (options)));
    client->serverSocket = newServerConnection (socketsBefore);
    jack->onShutdown (handle, shutdownCallback, client.get());
    table.clients.push_back (client.get());
    return client;
}

void Client::close()
{
    auto& table = ClientTable::get();
    const std::lock_guard<std::mutex> turn (table.turn);
    table.remove (*this);
    if (handle != nullptr && (table.anyTold.load() || table.libraryBelievesServerGone))
        table.dropThroughServer ({ this });
    ClientTable::end (*this, End::closed, false);
}

int Client::openCount()
{
    auto& table = ClientTable::get();
    const std::lock_guard<std::mutex> turn (table.turn);
    return (int) table.clients.size();
}

Client::Use::Use (Client& c) : lock (c.useLock), handle (c.handle)
{
}

} // namespace tezmo::platform::jack
