#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace tezmo::platform::jack
{

/** What a JACK client's functions are registered with in place of the object they reach.

    The library calls a client's functions from its own threads until the client is closed. A
    client told that its server went away is never closed (closing it reaches memory the library
    has freed), and its threads may still be telling of ports that went while the server ended,
    after the object they would reach has gone. A relay lets go of its object once no call is in
    it; when its client could not be closed, it stays for the life of the process so that a late
    call finds nobody there. No lock: the real-time thread goes through one too. */
template <typename Object>
class CallbackRelay
{
public:
    explicit CallbackRelay (Object& objectToReach) noexcept : object (&objectToReach) {}

    /** The library's threads: fn (object) while the object is there, else nothing. */
    template <typename Fn>
    void call (Fn&& fn) noexcept
    {
        calls.fetch_add (1);
        if (auto* o = object.load())
            fn (*o);
        calls.fetch_sub (1);
    }

    /** The owner, before its object goes: once this returns no call reaches it. A call the
        library makes later sees nobody; with its client closed the library makes none, and the
        relay goes. */
    static void letGo (std::unique_ptr<CallbackRelay> relay, bool clientClosed) noexcept
    {
        if (relay == nullptr)
            return;
        relay->object.store (nullptr);
        // A call that counted itself before the store may still read the object: wait for it.
        while (relay->calls.load() != 0)
            std::this_thread::yield();
        if (! clientClosed)
            keep (relay.release());
    }

private:
    std::atomic<Object*> object;
    std::atomic<int> calls { 0 };
    CallbackRelay* nextKept = nullptr;

    // Reachable for the life of the process, so never reported as leaked.
    static void keep (CallbackRelay* relay) noexcept
    {
        static std::atomic<CallbackRelay*> kept { nullptr };
        relay->nextKept = kept.load();
        while (! kept.compare_exchange_weak (relay->nextKept, relay)) {}
    }
};

} // namespace tezmo::platform::jack
