#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _jack_client jack_client_t;

namespace tezmo::platform::jack
{

/** Held by every function the JACK library calls on its own threads (a client's process and
    notification threads). Closing a client ends those threads by cancelling them asynchronously,
    at whatever instruction they are: inside the program's code that could leave a lock held, a
    count unbalanced or the allocator half way. Cancellation is held off for the call's length and
    takes effect once it returns. No lock, no allocation: the real-time thread holds one too.

    A cancel that came meanwhile acts in the destructor, as the thread's cancellation is let in
    again: the thread unwinds from there, so the destructor may throw (a noexcept one ends the
    process instead), and so may the library's callback that holds the call. */
class LibraryThreadCall
{
public:
    LibraryThreadCall() noexcept;
    ~LibraryThreadCall() noexcept (false);

private:
    int previous = 0;
    JUCE_DECLARE_NON_COPYABLE (LibraryThreadCall)
};

/** One JACK client of the process.

    The JACK library keeps all the clients of a process in one table of its own. Once any one of
    them has heard that its server went away, and also once an open that reached a server was
    refused (the library hears the same from the half-made client), it believes the server gone:
    every request of every client then fails at once, and the next client open, on whichever
    thread, closes and frees every client of the process, whoever holds them. A client the
    library freed must never be handed to it again.

    So no client's life is its holder's alone. Every client of the process is opened and closed
    here, in one table (a mirror of the library's): before an open at which the library would free
    clients, the table closes each of them itself and tells its holder (having the server drop
    first those it may still serve, which the library can no longer tell); an open that finds the
    library freed clients anyway marks them gone. Opens and closes take turns, and a holder
    reaches the library only inside a Use, which the table waits for before it closes the client.
    Inside a Use, neither open nor close a client.

    Every client, told or not, is closed once: by its holder (close() or the last reference going),
    or by the table. Closing ends the library's threads for the client, so the functions its
    holder registered are called no more once close() returns. */
class Client
{
public:
    struct Options
    {
        juce::String name;          // asked for; the server renames a taken name "name-NN"
        juce::String serverName;    // empty: the server JACK_DEFAULT_SERVER names, else the default
        /** The library's thread, inside a LibraryThreadCall: the library told the client that its
            server went away. Only note it: the client is closed before the next open. */
        std::function<void()> told;
        /** The thread that opens another client, with the table's turn held: the table closed this
            client first (see End::taken). Only note it. */
        std::function<void()> taken;
    };

    /** How the client's life ended. */
    enum class End
    {
        open,       // not yet
        told,       // the library told it that its server went away (it stays to be closed)
        taken,      // closed by the table before another open: the library believed the server
                    // gone (some client heard so, or an open was refused); the server may run
        closed      // closed by its holder
    };

    /** Opens a client. First closes every client the library would free at this open. Null when
        it did not open; `status` then has the library's bits (JackServerFailed: no server was
        reached). */
    static std::shared_ptr<Client> open (Options options, int* status = nullptr);

    /** Closes the client when it is still open. */
    ~Client();

    /** Closes the client, unless it has been closed. Can wait on the server, as closing does. */
    void close();

    /** A holder's reach of the library through the client (see the class's notes). */
    class Use
    {
    public:
        explicit Use (Client& client);
        /** The client; null once it has been closed. */
        jack_client_t* get() const noexcept { return handle; }
        explicit operator bool() const noexcept { return handle != nullptr; }

    private:
        std::unique_lock<std::mutex> lock;
        jack_client_t* handle = nullptr;
        JUCE_DECLARE_NON_COPYABLE (Use)
    };

    /** The server's name for the client. */
    const juce::String& getName() const noexcept { return name; }

    /** Any thread. */
    End getEnd() const noexcept { return static_cast<End> (end.load()); }
    bool isOpen() const noexcept { return getEnd() == End::open; }
    /** The library told it that its server went away (it may be closed since). */
    bool wasTold() const noexcept { return toldFlag.load(); }

    /** The clients of the process that are not closed yet (for tests). */
    static int openCount();

private:
    Client (jack_client_t* handle, juce::String name, Options options);

    std::mutex useLock;
    jack_client_t* handle;
    const juce::String name;
    const Options options;
    std::atomic<int> end { static_cast<int> (End::open) };
    std::atomic<bool> toldFlag { false };
    std::atomic<bool> dropping { false }, dropped { false };   // the table had the server drop it
    int serverSocket = -1;   // the library's connection to the server, for a close it cannot tell

    friend struct ClientTable;
    static void shutdownCallback (void* arg);

    JUCE_DECLARE_NON_COPYABLE (Client)
};

/** The process's open sockets now (the library does not tell which connection is a client's:
    the one an open added is found by comparing). */
std::vector<int> openSockets();

} // namespace tezmo::platform::jack
