/*
 * Publishes the user's activity to a local chat client over its IPC socket from a worker thread.
 * Setters store the texts under the mutex, raise dirty and wake the thread. run() finds the client
 * by handshaking with numbered sockets, and sends the latest activity whenever it takes dirty.
 * After a failed write or a dead socket it drops the connection and searches again. A stop
 * interrupts the socket through exitSignalSent, and start() must undo that interrupt before the
 * next run.
 */
#include "Services/DiscordRichPresence.h"

#include "Services/ServiceAddresses.h"

#include <unistd.h>

namespace tezmo
{

// startSeconds is fixed here, so mode 1 shows time since construction; listening to itself lets
// stopThread() reach exitSignalSent().
DiscordRichPresence::DiscordRichPresence (int retryPause)
    : juce::Thread ("DiscordRPC"),
      clientId (services::discordApplicationId),
      startSeconds (juce::Time::currentTimeMillis() / 1000),
      retryPauseMs (retryPause)
{
    addListener (this);
}

DiscordRichPresence::~DiscordRichPresence()
{
    // Stopping while still a listener lets the stop request interrupt any socket wait;
    // disconnect() then closes the socket even if the thread never ran.
    stop (2000);
    removeListener (this);
    disconnect();
}

bool DiscordRichPresence::stop (int timeoutMs)
{
    return stopThread (timeoutMs);
}

void DiscordRichPresence::exitSignalSent()
{
    // Called on the thread that asks for the stop: ends a connect, read or write that waits on a
    // silent peer, and the wait between attempts.
    pipe.interrupt();
    notify();
}

bool DiscordRichPresence::pause (int ms)
{
    if (threadShouldExit())
        return false;
    wait (ms);
    return ! threadShouldExit();
}

void DiscordRichPresence::start()
{
    if (! isThreadRunning())
    {
        pipe.clearInterrupt(); // a stop() before this one left the socket interrupted
        socketFolder = platform::chatClientSocketFolder();
        startThread();
    }
}

void DiscordRichPresence::setEnabled (bool on)
{
    enabled.exchange (on);
    notify();
}

void DiscordRichPresence::setPresence (const juce::String& newDetails, const juce::String& newState, juce::uint8 mode)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        details = newDetails;
        state = newState;
        timestampMode = mode;
    }
    // Raised only after the fields are written; calls made before the thread sends collapse into
    // one frame carrying the latest values.
    dirty = true;
    notify();
}

void DiscordRichPresence::setTimedPresence (const juce::String& newDetails, const juce::String& newState,
                                            juce::int64 start, juce::int64 end)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        details = newDetails;
        state = newState;
        timestampMode = 2;
        startTime = start;
        endTime = end;
    }
    dirty = true;
    notify();
}

void DiscordRichPresence::run()
{
    while (! threadShouldExit())
    {
        if (! enabled.load())
        {
            // Clearing before closing removes the shown activity from the client; when never
            // connected there is nothing to clear.
            if (connected.load())
            {
                clearActivity();
                disconnect();
            }
            pause (500);
            continue;
        }

        // A failed search waits retryPauseMs (2000 by default) before scanning the sockets again.
        if (! connected.load() && ! connectToClient())
        {
            pause (retryPauseMs);
            continue;
        }

        if (! pipe.isAlive())
        {
            disconnect();
            continue;
        }

        // dirty is cleared before the send; if the send fails, the reconnect's handshake raises
        // dirty again, so the same text is resent.
        if (dirty.exchange (false) && ! sendActivity())
            disconnect();

        pause (100);
    }

    if (connected.load())
        clearActivity();
    disconnect();
}

bool DiscordRichPresence::connectToClient()
{
    // Tries discord-ipc-0 to discord-ipc-9 in the socket folder in order; the first that answers
    // the handshake is kept.
    for (int digit = 0; digit < 10 && ! threadShouldExit(); ++digit)
        if (tryHandshake (socketFolder.getChildFile ("discord-ipc-" + juce::String (digit))))
            return true;
    return false;
}

bool DiscordRichPresence::tryHandshake (const juce::File& socketPath)
{
    if (! pipe.open (socketPath))
        return false;

    auto hello = std::make_unique<juce::DynamicObject>();
    hello->setProperty ("v", 1);
    hello->setProperty ("client_id", clientId);
    if (sendFrame (0, juce::var (hello.release())))
    {
        // Polls ten times with 50 ms pauses, about half a second, for the 8-byte reply header.
        for (int attempt = 0; attempt < 10 && ! threadShouldExit(); ++attempt)
        {
            const int available = pipe.bytesAvailable();
            if (available >= 8)
            {
                unsigned char header[8];
                if (! pipe.readExactly (header, sizeof (header), 1000))
                    break;
                // Bytes 4 to 7 of the header hold the payload length, little-endian.
                const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (header + 4);
                if (length < 0 || length > maxReplyPayload)
                    break;
                // The payload is read only to empty the socket; any complete reply counts as
                // success, whatever it says.
                juce::HeapBlock<char> payload ((size_t) length + 1);
                if (length > 0 && ! pipe.readExactly (payload, (size_t) length, 1000))
                    break;
                connected = true;
                // Raising dirty sends the current presence right after every new connection.
                dirty = true;
                return true;
            }
            // A negative count ends this socket's attempt, as does a stop request during the
            // pause.
            if (available < 0 || ! pause (50))
                break;
        }
    }
    // Every failed path closes the socket so the next candidate opens on a fresh one.
    pipe.close();
    return false;
}

bool DiscordRichPresence::sendFrame (int opcode, const juce::var& value)
{
    // Frame layout: opcode and JSON length as 32-bit little-endian values, then the single-line
    // JSON; for opcode 1 and a 20-byte text the header is 01 00 00 00 14 00 00 00 and the frame 28
    // bytes.
    const auto text = juce::JSON::toString (value, true).toStdString();
    juce::MemoryBlock frame (8 + text.size());
    auto* bytes = static_cast<char*> (frame.getData());
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) opcode),
                                     juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size()) };
    std::memcpy (bytes, header, sizeof (header));
    std::memcpy (bytes + 8, text.data(), text.size());
    return pipe.writeAll (frame.getData(), frame.getSize(), sendTimeoutMs);
}

juce::var DiscordRichPresence::activityMessage (const juce::var& activity) const
{
    auto args = std::make_unique<juce::DynamicObject>();
    // The message names this process and carries a fresh nonce each time; a void activity, as
    // clearActivity sends, clears the shown one.
    args->setProperty ("pid", (int) ::getpid());
    args->setProperty ("activity", activity);

    auto message = std::make_unique<juce::DynamicObject>();
    message->setProperty ("cmd", "SET_ACTIVITY");
    message->setProperty ("args", juce::var (args.release()));
    message->setProperty ("nonce", juce::Uuid().toString());
    return juce::var (message.release());
}

bool DiscordRichPresence::sendActivity()
{
    juce::String d, s;
    int mode;
    juce::int64 start, end;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        d = details;
        s = state;
        mode = timestampMode;
        start = startTime;
        end = endTime;
    }

    auto activity = std::make_unique<juce::DynamicObject>();
    if (d.isNotEmpty())
        activity->setProperty ("details", d);
    if (s.isNotEmpty())
        activity->setProperty ("state", s);
    // Mode 0 sends no timestamps, mode 1 only startSeconds, and any other mode the given start and
    // end.
    if (mode != 0)
    {
        auto times = std::make_unique<juce::DynamicObject>();
        times->setProperty ("start", mode == 1 ? startSeconds : start);
        if (mode != 1)
            times->setProperty ("end", end);
        activity->setProperty ("timestamps", juce::var (times.release()));
    }
    auto button = std::make_unique<juce::DynamicObject>();
    button->setProperty ("label", "Website");
    button->setProperty ("url", services::websiteUrl);
    activity->setProperty ("buttons", juce::Array<juce::var> { juce::var (button.release()) });

    return sendFrame (1, activityMessage (juce::var (activity.release())));
}

bool DiscordRichPresence::clearActivity()
{
    return sendFrame (1, activityMessage (juce::var()));
}

void DiscordRichPresence::disconnect()
{
    // Not connected from before the peer can see the connection end.
    connected = false;
    pipe.close();
}

} // namespace tezmo
