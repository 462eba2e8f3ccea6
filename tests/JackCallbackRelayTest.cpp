#include "Platform/JackCallbackRelay.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <thread>

// The JACK library's thread may still call a client's functions after their object went (a
// client told that its server ended is never closed): what lets go of the object waits for a
// call that is in it, and no later call reaches it.
TEST (JackCallbackRelay, LettingGoWaitsForACallInProgressAndLaterCallsReachNobody)
{
    struct Object
    {
        int reached = 0;
    } object;
    using Relay = tezmo::platform::jack::CallbackRelay<Object>;
    auto relay = std::make_unique<Relay> (object);
    auto* arg = relay.get();   // what the library holds

    juce::WaitableEvent entered, release, letGoReturned;
    std::atomic<bool> letGoReturnedDuringCall { false };
    std::thread library ([&]
    {
        arg->call ([&] (Object& o)
        {
            entered.signal();
            release.wait (-1);
            letGoReturnedDuringCall = letGoReturned.wait (0);
            ++o.reached;
        });
    });
    entered.wait (-1);

    std::thread owner ([&]
    {
        Relay::letGo (std::move (relay), false);
        letGoReturned.signal();
    });
    // Letting go must wait for the call: returning now would let the object go under it.
    EXPECT_FALSE (letGoReturned.wait (50));
    release.signal();
    library.join();
    owner.join();
    EXPECT_FALSE (letGoReturnedDuringCall.load());
    EXPECT_EQ (object.reached, 1);

    // The client was not closed, so the relay stays for calls the library still makes.
    arg->call ([] (Object& o) { ++o.reached; });
    EXPECT_EQ (object.reached, 1);
}
