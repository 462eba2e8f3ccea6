#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <pthread.h>

#include "E2EFixture.h"
#include "JackCutOff.h"
#include "Platform/JackClients.h"

// The process's JACK clients on a server of the test's own. The JACK library frees every client
// of a process at the next open once any one of them heard that its server went away: the client
// table closes them first, and tells their holders, so nothing holds a client the library freed.

using namespace tezmo::test::e2e;
using tezmo::platform::jack::Client;
using tezmo::test::openAndCutOff;

namespace
{
    class JackClients : public ::testing::Test
    {
    protected:
        MachineWideTurn turn;
        juce::File root = juce::File::getCurrentWorkingDirectory();
        std::unique_ptr<JackServer> server;

        /** clientTimeoutMs: how long the server waits for a client it counts on that does not run. */
        void startServer (int clientTimeoutMs)
        {
            server = std::make_unique<JackServer> (root.getChildFile ("jackd.log"), 44100, JackServer::uniqueName(), clientTimeoutMs);
            ASSERT_NE (server->openClient ("probe"), nullptr) << root.getChildFile ("jackd.log").loadFileAsString();
        }

        /** A client of the table that plays and records (its real-time thread runs). */
        std::unique_ptr<JackLoop> player (const char* name, std::atomic<int>& taken)
        {
            auto client = Client::open ({ name, server->getName(), {}, [&taken] { ++taken; } });
            return client != nullptr ? std::make_unique<JackLoop> (client, 0.1f) : nullptr;
        }
    };
}

// A client that heard its server went away (the server dropped it, and runs on): the next open
// closes every client of the process first, the told one included, and tells the holders of the
// others that their client was taken. Their holders' own close afterwards touches nothing. The
// server, which the library can no longer reach, was made to drop them first (also the one its
// holder closed meanwhile): it does not wait out its client time-out for them.
TEST_F (JackClients, AnOpenAfterAClientHeardItsServerWentAwayClosesEveryClientFirst)
{
    // Longer than every wait of the test.
    ASSERT_NO_FATAL_FAILURE (startServer (60000));
    std::atomic<int> taken { 0 };
    auto playing = player ("playing", taken);
    auto closedMeanwhile = player ("closed-meanwhile", taken);
    ASSERT_TRUE (playing != nullptr && playing->isActive() && closedMeanwhile != nullptr && closedMeanwhile->isActive());
    ASSERT_TRUE (playing->waitForFrames (4096, 20000));

    std::shared_ptr<Client> dropped;
    std::atomic<bool> told { false };
    ASSERT_TRUE (openAndCutOff ([&]
    {
        dropped = Client::open ({ "dropped", server->getName(), [&told] { told = true; }, {} });
        return dropped != nullptr;
    }, [&] { return told.load(); }));
    EXPECT_EQ (dropped->getEnd(), Client::End::told);
    EXPECT_EQ (Client::openCount(), 3);
    closedMeanwhile.reset();

    const auto opening = juce::Time::getMillisecondCounterHiRes();
    auto next = Client::open ({ "next", server->getName(), {}, {} });
    ASSERT_NE (next, nullptr);
    // A server left counting on a client whose threads ended waits out its time-out (a minute
    // here) before it takes another client.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - opening, 30000.0) << "the server waited for a client closed under it";
    EXPECT_EQ (taken.load(), 1);
    EXPECT_EQ (playing->getClient().getEnd(), Client::End::taken);
    EXPECT_FALSE (Client::Use (playing->getClient())) << "the holder still reaches a closed client";
    EXPECT_EQ (dropped->getEnd(), Client::End::told);
    EXPECT_EQ (Client::openCount(), 1);

    // The server ran on: the new client plays, and the holders' closes do nothing more.
    playing.reset();
    dropped.reset();
    JackLoop again (next, 0.1f);
    ASSERT_TRUE (again.isActive());
    EXPECT_TRUE (again.waitForFrames (4096, 20000));
}

// A client the table does not know of (as the half-made client of a refused open) heard that its
// server went away: the library frees every client at the next open. The table sees it did and
// marks its clients gone, so that no holder hands a freed client to the library again. (The server
// then waits out its client time-out for the freed clients, which could not tell it.)
TEST_F (JackClients, AnOpenThatFindsTheLibraryFreedItsClientsMarksThemGone)
{
    ASSERT_NO_FATAL_FAILURE (startServer (500));
    std::atomic<int> taken { 0 };
    auto playing = player ("playing", taken);
    ASSERT_TRUE (playing != nullptr && playing->isActive());

    // Opened past the table; freed by the library at the next open, so never closed here.
    static std::atomic<bool> told { false };
    ASSERT_TRUE (openAndCutOff ([&]
    {
        const auto options = (jack_options_t) (JackNoStartServer | JackServerName);
        auto* outside = jack_client_open ("outside", options, nullptr, server->getName().c_str());
        if (outside != nullptr)
            jack_on_shutdown (outside, [] (void*) { told = true; }, nullptr);
        return outside != nullptr;
    }, [&] { return told.load(); }));

    auto next = Client::open ({ "next", server->getName(), {}, {} });
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (taken.load(), 1);
    EXPECT_EQ (playing->getClient().getEnd(), Client::End::taken);
    EXPECT_EQ (Client::openCount(), 1);
    playing.reset();
    JackLoop again (next, 0.1f);
    EXPECT_TRUE (again.waitForFrames (4096, 20000));
}

// The library ends a client's threads by cancelling them at whatever instruction they are, and
// waits for them. A cancel that comes while the program's code runs on such a thread waits for
// the code to return, then ends the thread there: never the process (a close while a callback
// ran once ended the program).
TEST (LibraryThreadCall, ACancelDuringTheCallEndsTheThreadOnceTheCallReturns)
{
    struct Steps
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool inCall = false, cancelled = false;
        std::atomic<bool> pastCall { false };
    } steps;

    const auto body = [] (void* arg) -> void*
    {
        auto& s = *static_cast<Steps*> (arg);
        ::pthread_setcanceltype (PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);   // as the library's threads
        {
            const tezmo::platform::jack::LibraryThreadCall call;
            std::unique_lock<std::mutex> lock (s.mutex);
            s.inCall = true;
            s.changed.notify_all();
            s.changed.wait (lock, [&s] { return s.cancelled; });
        }
        s.pastCall = true;
        return nullptr;
    };

    pthread_t thread;
    ASSERT_EQ (::pthread_create (&thread, nullptr, body, &steps), 0);
    {
        std::unique_lock<std::mutex> lock (steps.mutex);
        steps.changed.wait (lock, [&] { return steps.inCall; });
        ASSERT_EQ (::pthread_cancel (thread), 0);
        steps.cancelled = true;
        steps.changed.notify_all();
    }
    // (The C library leaves the thread's result unset for a cancel that acts as cancelling is let
    // in again: that it ended without going on is what tells.)
    ASSERT_EQ (::pthread_join (thread, nullptr), 0);
    EXPECT_FALSE (steps.pastCall.load()) << "the thread went on past the cancel";
}
