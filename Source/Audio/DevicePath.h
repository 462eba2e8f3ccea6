#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Audio/DeviceThread.h"
#include "Platform/AudioDeviceSetup.h"
#include "Platform/JackServer.h"

namespace tezmo
{

/** Tells a device whose callbacks stopped while it says it plays. The framework's ALSA device
    ends its thread on a failed write (a card unplugged) without telling anyone, and a JACK server
    that stops running calls nobody back. Fed the device's block count on a timer. */
class StallWatch
{
public:
    /** No block for this long, while blocks are expected, is a stop. Far longer than any block. */
    static constexpr double stallMs = 2500.0;

    /** blocksExpected: the device is open and says it plays (a JACK device with no port
        connected is not called back at all, and has not stalled). True when isStalled changed. */
    bool update (std::uint32_t blocks, bool blocksExpected, double nowMs)
    {
        const bool wasStalled = stalled;
        if (! blocksExpected || blocks != lastBlocks || lastChangeMs < 0.0)
        {
            lastBlocks = blocks;
            lastChangeMs = nowMs;
            stalled = false;
        }
        else if (nowMs - lastChangeMs >= stallMs)
        {
            stalled = true;
        }
        return stalled != wasStalled;
    }

    bool isStalled() const noexcept { return stalled; }

    /** A device opened afresh starts with a clean slate. */
    void reset() noexcept
    {
        stalled = false;
        lastChangeMs = -1.0;
    }

private:
    std::uint32_t lastBlocks = 0;
    double lastChangeMs = -1.0;
    bool stalled = false;
};

/** One of the program's audio devices (the main device, the monitor, Tab Echo's capture), and
    everything that keeps it playing where it was asked to: it opens the device (trying again while
    a server or a card refuses for a moment), remembers what the device connects to under JACK,
    watches it (a device that stops, callbacks that stop, a program it plays into that comes back),
    and tells what it does through its state. Every call that can wait on a server or a card runs
    on the device thread; this object lives on the message thread and hears the results there.

    The device manager and the consumer's callback are the path's own: the consumer is fed from
    the first block of every device the path opens, until detach(). */
class DevicePath : private juce::Timer
{
public:
    /** Which directions the device has: the main device both, the monitor an output, Tab Echo's
        capture an input. */
    enum class Direction { both, output, input };

    struct Options
    {
        juce::String name;                    // in the log: "Audio device", "Monitor", "Tab Echo"
        Direction direction = Direction::both;
        int channels = 2;
        int bufferSize = 0;                   // 0: the device's default
    };

    /** What the path is asked to play on. An empty target closes the device. */
    struct Target
    {
        juce::String typeName, inputName, outputName;

        bool isEmpty() const noexcept { return inputName.isEmpty() && outputName.isEmpty(); }
        bool operator== (const Target& o) const noexcept
        {
            return typeName == o.typeName && inputName == o.inputName && outputName == o.outputName;
        }
        bool operator!= (const Target& o) const noexcept { return ! operator== (o); }
    };

    /** What the path does, as the device thread last told, with what the window watches itself. */
    struct State
    {
        enum class Phase
        {
            closed,    // no device, and none asked for
            opening,   // an open is on its way (or is tried again)
            open,      // a device plays on `device`
            failed     // the last open failed: `error` says why
        };

        Phase phase = Phase::closed;
        Target asked;                      // what the path was last asked to play on
        Target device;                     // the device open now (or that stopped)
        juce::String error;                // failed: the framework's words
        bool stopped = false;              // the device stopped on its own: its JACK server went away
        bool stalled = false;              // its callbacks stopped while it says it plays
        bool expectsBlocks = false;        // it plays and (under JACK) has a port connected
        double sampleRate = 0.0;
        int bufferSize = 0;
        platform::JackRouteState routes;
        std::uint32_t opens = 0;           // devices opened so far: a new one starts with a clean slate

        bool isOpen() const noexcept { return phase == Phase::open; }
        /** Open on this target, playing. */
        bool playsOn (const Target& target) const noexcept { return isOpen() && ! stopped && device == target; }
    };

    DevicePath (DeviceThread& thread, Options options, juce::AudioIODeviceCallback& consumer);
    ~DevicePath() override;

    /** Plays on target: a device already running there, and calling back, is kept and given
        back the connections it lacks; otherwise the device is opened afresh, and tried again (up
        to platform::deviceOpenAttempts) while it is refused for a moment. Asking again while an
        open is on its way replaces it. An empty target closes the device. */
    void open (const Target& target);

    /** Closes the device. */
    void close() { open ({}); }

    /** Reads what is there afresh on the device thread, through this path's device manager: the
        JACK server is asked, every device type scanned, and the type a start would open taken
        (typeName, when given, names the type to list instead). A scan that a server refuses for
        a moment (it answers but lists nothing) is tried again. `done` runs on the message thread,
        unless `receiver` (held by whoever asked) has gone by then. */
    using ScanDone = std::function<void (const platform::DeviceScan&, const platform::JackServerAnswer&)>;
    void scan (const juce::String& typeName, std::weak_ptr<const void> receiver, ScanDone done);

    /** Asks for a device buffer size (0: the device's default) on the open device; later opens
        ask for it too. `done` runs on the message thread with what is in force, unless `receiver`
        has gone by then. */
    void setBufferSize (int size, std::weak_ptr<const void> receiver, std::function<void (const platform::BufferSizeResult&)> done);

    /** The state as last told; message thread. */
    const State& getState() const noexcept { return state; }

    /** Called on the message thread after every change of the state. */
    std::function<void()> onStateChanged;

    /** True while a request (an open, a scan, a buffer size) has not been answered yet. */
    bool isBusy() const noexcept { return openAnswer < openAsked || ! scanWaiters.empty() || buffersOut > 0; }

    /** The blocks the device has called back with. */
    std::uint32_t blocksSoFar() const noexcept;

    /** The device manager. It belongs to the device thread: read it only where no request is out
        (tests) and never while the window runs. */
    juce::AudioDeviceManager& getDeviceManager() noexcept;

    /** From now on the consumer hears nothing more (the window closes). Message thread. */
    void detach();

    const Options& getOptions() const noexcept { return options; }
    DeviceWorker& getWorker() const noexcept { return worker; }

private:
    struct Core;
    std::shared_ptr<Core> core;
    DeviceWorker& worker;
    Options options;
    State state;
    StallWatch stall;
    int openAsked = 0, openAnswer = 0, scansAsked = 0, buffersOut = 0;

    struct ScanWaiter
    {
        int asked;
        std::weak_ptr<const void> receiver;
        ScanDone done;
    };
    std::vector<ScanWaiter> scanWaiters;
    // Lives as long as this object: results that arrive after it went are dropped.
    std::shared_ptr<const int> lifeline = std::make_shared<const int> (0);

    void told (const State& newState, int openAnswered);
    void scanned (int asked, const platform::DeviceScan& scan, const platform::JackServerAnswer& answer);
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (DevicePath)
};

} // namespace tezmo
