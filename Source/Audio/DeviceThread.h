#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/JackServer.h"

namespace tezmo
{

/** The one place where the program's audio devices are scanned, opened, closed and connected, and
    where the JACK server is asked and watched. Every such call can wait: a JACK server that has
    stopped running holds whoever calls it for as long as it is stopped (the JACK library has no
    time limit), and an ALSA card whose plug-in writes into a FIFO without a reader holds its
    open. So the message thread never makes one: it posts jobs to this thread and hears the results
    back as messages. The window, a Refresh and the quit never wait on a server.

    The thread starts with the first job. The worker it runs is shared with it: when the window
    closes while a server holds the thread, the thread is left to end once the server lets go, and
    takes what it holds with it. */
class DeviceWorker : public std::enable_shared_from_this<DeviceWorker>
{
public:
    using Job = std::function<void()>;

    /** What a step running on the thread waits on. */
    enum class Waits { nothing, jackServer, soundCard };

    /** One of the program's devices, as the thread sees it (device thread). */
    struct Device
    {
        virtual ~Device() = default;
        /** The graph changed; `arrivals` tells what came since the last call. */
        virtual void graphChanged (const platform::JackGraph::Arrivals& arrivals) = 0;
        /** Closes the device (the window closes, or the device's owner went). */
        virtual void closeForGood() = 0;
    };

    ~DeviceWorker();

    /** Any thread. Runs job on the thread after the jobs posted before it (delayMs after now when
        positive). A job posted with a key replaces one of that key that has not started: a newer
        request of a kind makes an older one pointless. Busy jobs count until they have run (see
        isIdle). Nothing is run once the window closes, but the closing. */
    void post (Job job, const void* key = nullptr, int delayMs = 0, bool busy = true);

    /** Device thread: runs fn on the message thread later, unless `receiver` has gone by then.
        Counted as busy until delivered. */
    void deliver (std::weak_ptr<const void> receiver, std::function<void()> fn);

    /** Message thread: nothing busy is queued or running, and every result has been delivered. */
    bool isIdle() const noexcept { return busy.load() == 0; }

    /** What the step running now waits on, and for how long it has. */
    struct Waiting
    {
        Waits on = Waits::nothing;
        double forMs = 0.0;

        /** How long a wait lasts before the window says what is waited on, and before it says
            the server or the card does not answer. */
        static constexpr double shownMs = 500.0, silentMs = 3000.0;
        bool isShown() const noexcept { return on != Waits::nothing && forMs >= shownMs; }
        bool isSilent() const noexcept { return on != Waits::nothing && forMs >= silentMs; }
        bool onJackServer() const noexcept { return on == Waits::jackServer; }
    };
    Waiting waiting() const noexcept;

    /** Device thread: marks what the steps from here until it goes wait on. */
    class Step
    {
    public:
        Step (DeviceWorker& worker, Waits waitsOn);
        ~Step();

        /** What the steps from here wait on. */
        void now (Waits waitsOn);

    private:
        DeviceWorker& worker;
        int previous;
        double previousSince;
        JUCE_DECLARE_NON_COPYABLE (Step)
    };

    /** What calls to a device type wait on. */
    static Waits waitsFor (const juce::String& typeName);

    /** Device thread: the program's one view of the JACK graph. */
    platform::JackGraph& graph() noexcept { return *jackGraph; }

    /** Device thread: what the JACK server said when last asked. */
    platform::JackServerAnswer jackAnswer;

    /** Device thread: asks the JACK server and, when it answers, watches its graph. */
    const platform::JackServerAnswer& askJackServer();

    /** Any thread: the devices the thread keeps in mind (see Device). */
    void add (std::shared_ptr<Device> device);
    /** Message thread: the device's owner goes; it is closed on the thread, then dropped. */
    void retire (std::shared_ptr<Device> device);

    /** Message thread, as the window closes: nothing more is run but the closing of every device
        and of the graph's client. Waits for that while the server or the card answers: up to
        maxMs in all, and until a single step has waited stuckMs on one that does not; false when
        one still holds it then (the thread ends on its own once let go, and closes the devices
        then). */
    bool finish (int maxMs, int stuckMs);

    /** True once the thread has closed everything and ended (or never ran). */
    bool hasFinished() const;

private:
    friend class DeviceThread;
    DeviceWorker();

    struct Entry
    {
        Job job;
        const void* key;
        double dueMs;
        bool busy;
        std::uint64_t order;
    };

    mutable std::mutex lock;
    std::condition_variable wake;
    std::vector<Entry> queue;
    std::uint64_t nextOrder = 0;
    bool started = false, finishing = false, finished = false;
    std::atomic<int> busy { 0 };
    std::atomic<int> stepWaits { 0 };
    std::atomic<double> stepSinceMs { 0.0 };
    std::vector<std::shared_ptr<Device>> devices;
    std::unique_ptr<platform::JackGraph> jackGraph;

    void run();
    void graphChanged();
    void closeEverything();

    JUCE_DECLARE_NON_COPYABLE (DeviceWorker)
};

/** Owns the device thread (see DeviceWorker). Message thread. */
class DeviceThread
{
public:
    DeviceThread();
    /** Finishes the thread (see DeviceWorker::finish) when nobody did, waiting up to
        quitWaitMs. */
    ~DeviceThread();

    /** How long the window's close waits for the devices to close at most, and how long a
        server or a card may hold a single step meanwhile before it counts as not answering.
        Closing a JACK client takes a server that runs a cycle or two (about 190 ms at periods of
        4096 frames); one that does not answer for a second is stopped or hung. */
    static constexpr int quitWaitMs = 10000, quitStuckMs = 1000;
    /** How long the owner's going waits when nobody closed the devices first. */
    static constexpr int patientWaitMs = 10000;

    DeviceWorker& worker() noexcept { return *shared; }
    bool isIdle() const noexcept { return shared->isIdle(); }
    DeviceWorker::Waiting waiting() const noexcept { return shared->waiting(); }
    bool finish (int maxMs = quitWaitMs, int stuckMs = quitStuckMs) { return shared->finish (maxMs, stuckMs); }

private:
    std::shared_ptr<DeviceWorker> shared;

    JUCE_DECLARE_NON_COPYABLE (DeviceThread)
};

} // namespace tezmo
