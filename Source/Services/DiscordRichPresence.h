#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <mutex>

#include "Platform/IpcSocket.h"

namespace tezmo
{

/** Shows what the user is doing in the chat service's desktop client: finds its local socket,
    performs the handshake, sends the activity whenever it changed, clears it when switched off
    or at exit, and reconnects when the connection breaks. All on its own thread, "DiscordRPC",
    which ends promptly when asked to stop, whatever the peer does. */
class DiscordRichPresence : private juce::Thread,
                            private juce::Thread::Listener
{
public:
    /** retryPauseMs: the pause after a search in which no socket answered. */
    explicit DiscordRichPresence (int retryPauseMs = 2000);
    ~DiscordRichPresence() override;

    /** Starts the thread unless it runs already. The socket folder is looked up here, on the
        caller's thread: the environment is not safe to read on a thread of our own while anything
        else in the process (a mod, a library) may change it. */
    void start();
    /** Asks the thread to stop and waits up to timeoutMs for it; true once it has ended. A stalled
        peer cannot hold it: every wait on the socket ends at the stop request. */
    bool stop (int timeoutMs);
    void setEnabled (bool on);
    /** mode: 0 no time, 1 elapsed since start-up, 2 explicit start and end. */
    void setPresence (const juce::String& details, const juce::String& state, juce::uint8 mode);
    void setTimedPresence (const juce::String& details, const juce::String& state, juce::int64 start, juce::int64 end);

    bool isConnected() const noexcept { return connected.load(); }
    bool isEnabled() const noexcept { return enabled.load(); }
    /** The client's thread runs (from start() to stop()). */
    using juce::Thread::isThreadRunning;

    /** The largest handshake reply payload that is read and dropped; a reply announcing more (or a
        negative length) counts as no answer rather than an endless read. */
    static constexpr int maxReplyPayload = 64 * 1024;

    /** How long a frame may take to leave; a peer that stops reading for longer is dropped and
        the connection tried again. */
    static constexpr int sendTimeoutMs = 1000;

    const juce::String clientId;
    const juce::int64 startSeconds;

private:
    const int retryPauseMs;
    void run() override;
    void exitSignalSent() override;
    /** Waits up to ms or until woken; false, without waiting, once a stop was asked for. Each
        wait checks first, since an earlier wait may have taken the stop's wake-up. */
    bool pause (int ms);
    bool connectToClient();
    bool tryHandshake (const juce::File& socketPath);
    bool sendFrame (int opcode, const juce::var& value);
    bool sendActivity();
    bool clearActivity();
    void disconnect();
    juce::var activityMessage (const juce::var& activity) const;

    std::atomic<bool> connected { false }, enabled { true }, dirty { false };
    std::mutex mutex;
    juce::String details, state;
    int timestampMode = 1;
    juce::int64 startTime = 0, endTime = 0;
    juce::File socketFolder;   // set by start() before the thread runs
    platform::IpcSocket pipe;
};

} // namespace tezmo
