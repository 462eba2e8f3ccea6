#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/PresenceAndBackgroundSettings.h"
#include "App/SaveStore.h"
#include "ChatClientPeer.h"
#include "MainComponentTestAccess.h"
#include "Services/DiscordRichPresence.h"
#include "Mods/AudioMods.h"
#include "Services/PresenceController.h"
#include "Services/PresenceTexts.h"
#include "Synth/SongLibrary.h"
#include "Synth/SynthEngine.h"
#include "Synth/SynthSettings.h"
#include "Themes/BackgroundLayer.h"
#include "Themes/ThemeManager.h"
#include "UI/DialogHost.h"
#include "UI/LookAndFeel.h"
#include "Soundboard/SoundboardEngine.h"

#include <cstdlib>

using tezmo::test::ChatClientPeer;

namespace
{
    /** A fresh runtime folder for this test process, where the client looks for sockets. Its name
        is short: a socket's whole path must fit in 107 bytes, and the temp folder a run is given
        may already be deep. */
    juce::File freshRuntimeFolder()
    {
        auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("r-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (path.data()) == nullptr)
            return {};
        ::setenv ("XDG_RUNTIME_DIR", path.c_str(), 1);
        return juce::File (path);
    }

    juce::var parsed (const ChatClientPeer::Frame& f) { return juce::JSON::parse (f.json); }

    bool isActivity (const ChatClientPeer::Frame& f)
    {
        return f.opcode == 1 && parsed (f)["args"]["activity"].isObject();
    }
}

TEST (RichPresence, FindsTheSocketThatAnswersAndSkipsSlowOrBogusOnes)
{
    const auto run = freshRuntimeFolder();
    ChatClientPeer late (run.getChildFile ("discord-ipc-0"), 600);                 // answers too late
    ChatClientPeer huge (run.getChildFile ("discord-ipc-1"), 0, 0x7fffffff);       // claims 2^31 - 1 bytes
    ChatClientPeer real (run.getChildFile ("discord-ipc-3"));

    {
        tezmo::DiscordRichPresence client;
        client.setPresence ("Using tezmo", "In Settings", 1);
        client.start();
        ASSERT_TRUE (real.waitFor (isActivity));
        EXPECT_TRUE (client.isConnected());

        const auto hello = parsed (real.received().front());
        EXPECT_EQ (real.received().front().opcode, 0);
        EXPECT_EQ ((int) hello["v"], 1);
        EXPECT_EQ (hello["client_id"].toString(), client.clientId);

        // The slow and the bogus peers were tried first, and neither holds the client.
        EXPECT_TRUE (late.waitFor ([] (const auto& f) { return f.opcode == 0; }));
        EXPECT_TRUE (huge.waitFor ([] (const auto& f) { return f.opcode == 0; }));
        EXPECT_TRUE (late.waitForClose());
        EXPECT_TRUE (huge.waitForClose());
    }
    // Destroyed with its thread: the connection it held is gone.
    EXPECT_TRUE (real.waitForClose());
}

TEST (RichPresence, SearchesTheFolderItWasStartedWithWhateverTheEnvironmentBecomes)
{
    // The environment changes while the client's thread keeps searching: a thread that read it
    // then would search the new folder (or read a table that setenv has just freed).
    const auto startedWith = freshRuntimeFolder();   // empty when the search begins
    tezmo::DiscordRichPresence client (10);
    client.setPresence ("Using tezmo", "In Settings", 1);
    client.start();

    const auto changedTo = freshRuntimeFolder();
    ChatClientPeer elsewhere (changedTo.getChildFile ("discord-ipc-0"));
    ChatClientPeer own (startedWith.getChildFile ("discord-ipc-0"));
    ASSERT_TRUE (own.waitFor (isActivity));
    EXPECT_TRUE (elsewhere.received().empty());
}

TEST (RichPresence, ActivityFramesAndTheClearWhenSwitchedOff)
{
    const auto run = freshRuntimeFolder();
    ChatClientPeer peer (run.getChildFile ("discord-ipc-0"));
    tezmo::DiscordRichPresence client;
    client.setPresence ({}, {}, 0);
    client.start();
    ASSERT_TRUE (peer.waitFor (isActivity));

    const auto bare = parsed (peer.received().back());
    EXPECT_EQ (bare["cmd"].toString(), "SET_ACTIVITY");
    EXPECT_EQ ((int) bare["args"]["pid"], (int) ::getpid());
    const auto activity = bare["args"]["activity"];
    EXPECT_FALSE (activity.hasProperty ("details"));
    EXPECT_FALSE (activity.hasProperty ("state"));
    EXPECT_FALSE (activity.hasProperty ("timestamps"));
    EXPECT_EQ (activity["buttons"][0]["label"].toString(), "Website");
    EXPECT_EQ (bare["nonce"].toString().length(), 32);
    EXPECT_TRUE (peer.received().back().json.startsWith ("{\"cmd\": \"SET_ACTIVITY\", \"args\": {\"pid\": "));

    client.setTimedPresence ("Playing \"Airhorn\"", "On Memes", 100, 104);
    ASSERT_TRUE (peer.waitFor ([] (const auto& f) { return isActivity (f) && parsed (f)["args"]["activity"].hasProperty ("details"); }));
    const auto timed = parsed (peer.received().back());
    EXPECT_EQ ((int) timed["args"]["activity"]["timestamps"]["start"], 100);
    EXPECT_EQ ((int) timed["args"]["activity"]["timestamps"]["end"], 104);
    EXPECT_NE (timed["nonce"].toString(), bare["nonce"].toString());

    // Switched off: one clear frame, then the connection closes. (Under load an earlier attempt
    // may have timed out and closed once already, so wait for the clear itself first.)
    client.setEnabled (false);
    ASSERT_TRUE (peer.waitFor ([] (const auto& f) { return f.opcode == 1 && f.json.contains ("\"activity\": null"); }));
    ASSERT_TRUE (peer.waitForClose());
    int clears = 0;
    for (const auto& f : peer.received())
        if (f.opcode == 1 && f.json.contains ("\"activity\": null"))
            ++clears;
    EXPECT_EQ (clears, 1);
    EXPECT_FALSE (client.isConnected());
}

TEST (RichPresence, TextsForSoundsModsAndSongs)
{
    tezmo::NowPlaying loop;
    loop.slotIndex = 2;
    loop.name = "Airhorn";
    loop.loop = true;
    auto a = tezmo::nowPlayingPresence (loop, "Memes", 1000);
    EXPECT_EQ (a.details, "Playing \"Airhorn\"");
    EXPECT_EQ (a.state, "Looping on Memes");
    EXPECT_EQ (a.mode, 0);

    struct Case { double elapsed, total; juce::int64 start, length; };
    for (auto c : { Case { 1.7, 4.9, 999, 4 }, Case { 3.4, 10.2, 997, 10 }, Case { 0.2, 0.5, 1000, 1 } })
    {
        tezmo::NowPlaying once;
        once.name = "Airhorn";
        once.elapsedSeconds = c.elapsed;
        once.totalSeconds = c.total;
        const auto t = tezmo::nowPlayingPresence (once, "Memes", 1000);
        EXPECT_EQ (t.state, "On Memes");
        EXPECT_EQ (t.mode, 2);
        EXPECT_EQ (t.start, c.start) << c.elapsed;
        EXPECT_EQ (t.end - t.start, c.length) << c.elapsed;
    }

    EXPECT_EQ (tezmo::modsPresenceState ({ "A", "B", "C" }), "Using 3 mods (A + more)");
    EXPECT_EQ (tezmo::modsPresenceState ({ "A" }), "Using mod: A");
    EXPECT_EQ (tezmo::modsPresenceState ({}), "Browsing Mods");
    EXPECT_EQ (tezmo::synthPresenceState ("Intro", true, true), "Playing \"Intro\"");
    EXPECT_EQ (tezmo::synthPresenceState ("Intro", false, true), "Arpeggiating");
    EXPECT_EQ (tezmo::synthPresenceState ({}, false, false), "In the Synth");
}

namespace
{
    /** What the presence texts are made from: the real engines, with the window's parts (tab,
        sidebar preset, visualizer mode) as plain values. */
    struct PresenceSources
    {
        tezmo::SoundboardEngine soundboard;
        tezmo::AudioModManager audioMods;
        tezmo::SynthEngine synth;
        tezmo::SynthSettings synthSettings;
        const std::unique_ptr<tezmo::SongManager> noSongs;
        tezmo::ui::LookAndFeel lookAndFeel;
        tezmo::ThemeManager themes { lookAndFeel };
        int tab = 0;
        juce::String preset, mode;

        tezmo::PresenceController::Sources sources()
        {
            return { soundboard, audioMods, synth, synthSettings, noSongs, themes,
                     [this] { return tab; }, [this] { return preset; }, [this] { return mode; } };
        }
    };

    /** The presence controller and the rich-presence setting over a client connected to a peer. */
    class PresenceWithPeer : public ::testing::Test
    {
    protected:
        juce::File run = freshRuntimeFolder();
        ChatClientPeer peer { run.getChildFile ("discord-ipc-0") };
        PresenceSources from;
        tezmo::DiscordRichPresence client;
        tezmo::PresenceController presence { client, from.sources() };

        tezmo::SaveStore store;
        tezmo::ui::BackgroundLayer background;
        juce::Component dialogParent;
        tezmo::ui::DialogHost dialogs { dialogParent };
        tezmo::PresenceAndBackgroundSettings presenceSettings { store, background, dialogs, client };
    };

    auto stateIs (const juce::String& s)
    {
        return [s] (const ChatClientPeer::Frame& f) { return isActivity (f) && parsed (f)["args"]["activity"]["state"].toString() == s; };
    }
}

TEST_F (PresenceWithPeer, SameTextIsSentOnceAndTabsNameTheirFeature)
{
    client.start();
    ASSERT_TRUE (peer.waitFor (isActivity));

    from.tab = 2;
    presence.update();
    ASSERT_TRUE (peer.waitFor (stateIs ("In Settings")));
    presence.update();
    from.tab = 4;
    presence.update();
    ASSERT_TRUE (peer.waitFor (stateIs ("Browsing Mods")));

    int settings = 0;
    for (const auto& f : peer.received())
        settings += stateIs ("In Settings") (f) ? 1 : 0;
    EXPECT_EQ (settings, 1);
    EXPECT_EQ (presence.getPresenceState (7), "In Live TTS");
    EXPECT_EQ (presence.getPresenceState (2), "In Settings");

    // Switched off while connected: one clear, then the connection closes.
    presenceSettings.setRichPresenceEnabled (false);
    ASSERT_TRUE (peer.waitFor ([] (const auto& f) { return f.opcode == 1 && f.json.contains ("\"activity\": null"); }));
    ASSERT_TRUE (peer.waitForClose());
}

class RichPresenceInMain : public tezmo::test::MainComponentFixture
{
protected:
    void SetUp() override
    {
        run = freshRuntimeFolder();
        peer = std::make_unique<ChatClientPeer> (run.getChildFile ("discord-ipc-0"));
        MainComponentFixture::SetUp();
    }
    void TearDown() override
    {
        MainComponentFixture::TearDown();
        peer.reset();
    }
    juce::File run;
    std::unique_ptr<ChatClientPeer> peer;
};

TEST_F (RichPresenceInMain, TheStartedClientSendsTheSelectedTabsText)
{
    ASSERT_TRUE (peer->waitFor (isActivity));
    main->selectTab (2);
    ASSERT_TRUE (peer->waitFor (stateIs ("In Settings")));
    main->selectTab (4);
    ASSERT_TRUE (peer->waitFor (stateIs ("Browsing Mods")));
}

TEST (RichPresence, AStalledPeerNeitherHoldsTheClientNorItsStop)
{
    using Stall = ChatClientPeer::Stall;
    struct Case { const char* name; Stall stall; };
    const Case cases[] = {
        { "never answers", Stall::neverAnswers },
        { "half a header", Stall::halfHeader },
        { "claims a 2 GB frame", Stall::claimsHugeFrame },
        { "part of the payload", Stall::partialPayload },
        { "stops reading", Stall::stopsReadingAfterReply },
        { "never accepts", Stall::neverAccepts },
    };
    // One activity frame larger than a socket buffer holds, so a peer that stops reading stalls
    // the write itself.
    const auto huge = juce::String::repeatedString ("x", 1 << 20);
    auto isHello = [] (const ChatClientPeer::Frame& f) { return f.opcode == 0; };

    for (const auto& c : cases)
    {
        const auto run = freshRuntimeFolder();
        ChatClientPeer stalled (run.getChildFile ("discord-ipc-0"), c.stall);
        ChatClientPeer answering (run.getChildFile ("discord-ipc-1"));
        if (c.stall == Stall::neverAccepts)
            ASSERT_TRUE (stalled.isQueueFull());

        // Stopped while it waits on the stalled peer: the thread ends instead of being killed.
        {
            tezmo::DiscordRichPresence client;
            client.setPresence (huge, {}, 0);
            client.start();
            if (c.stall == Stall::stopsReadingAfterReply)
                ASSERT_TRUE (stalled.waitForUnreadBytes()) << c.name;
            else if (c.stall != Stall::neverAccepts)
                ASSERT_TRUE (stalled.waitFor (isHello)) << c.name;
            EXPECT_TRUE (client.stop (10000)) << c.name;
        }

        // Left running, it gives up on the stalled peer and reaches the one that answers.
        {
            tezmo::DiscordRichPresence client;
            client.setPresence ("Using tezmo", "In Settings", 1);
            client.start();
            EXPECT_TRUE (answering.waitFor (isActivity)) << c.name;
            EXPECT_TRUE (client.stop (10000)) << c.name;
        }
    }
}

TEST (RichPresence, AStopDuringTheHandshakeEndsEveryWaitAfterIt)
{
    // The pause after a failed search is far past the stop's bound, so a stop whose wake-up was
    // taken by the handshake's wait for a reply would show. A few rounds, since the stop's own
    // second wake-up sometimes arrives late enough to hide that.
    constexpr int longPauseMs = 10 * 60 * 1000;
    for (int round = 0; round < 5; ++round)
    {
        const auto run = freshRuntimeFolder();
        ChatClientPeer silent (run.getChildFile ("discord-ipc-0"), ChatClientPeer::Stall::neverAnswers);
        tezmo::DiscordRichPresence client (longPauseMs);
        client.start();
        // The handshake has arrived: the client is waiting for a reply that never comes.
        ASSERT_TRUE (silent.waitFor ([] (const auto& f) { return f.opcode == 0; }));
        EXPECT_TRUE (client.stop (10000)) << "round " << round;
        EXPECT_TRUE (silent.waitForClose());
    }
}

TEST (PresenceController, EachTabNamesItsFeatureFromItsSources)
{
    juce::ScopedJuceInitialiser_GUI gui;
    tezmo::DiscordRichPresence client;
    PresenceSources from;
    tezmo::PresenceController presence (client, from.sources());

    struct Case { int tab; juce::String preset, mode, text; };
    for (const auto& c : { Case { 0, {}, {}, "Browsing the Soundboard" }, Case { 1, {}, {}, "Tweaking the FX Rack" },
                           Case { 1, "Robot", {}, "FX preset: Robot" }, Case { 2, {}, {}, "In Settings" },
                           Case { 3, {}, {}, "Watching the Visualizer" }, Case { 3, {}, "Spectrum", "Watching: Spectrum" },
                           Case { 4, {}, {}, "Browsing Mods" }, Case { 5, {}, {}, "In the Synth" },
                           Case { 7, {}, {}, "In Live TTS" }, Case { 9, {}, {}, "Using tezmo" } })
    {
        from.preset = c.preset;
        from.mode = c.mode;
        EXPECT_EQ (presence.getPresenceState (c.tab), c.text) << c.tab;
    }

    from.themes.applyTheme ("Ocean Blue");
    EXPECT_EQ (presence.getPresenceState (6), "Editing theme: Ocean Blue");
}
