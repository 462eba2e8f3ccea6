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

    /** One of the program's devices, as the thread sees it (device thread only, unless said). */
    struct Device
    {
        virtual ~Device() = default;
        /** Whether it holds a JACK client, and whether the JACK library told that client that its
            server went away. */
        enum class JackClient { none, open, told };
        virtual JackClient jackClient() = 0;
        /** Drops a told client's device without touching the gone server. */
        virtual void letGoOfToldClient() = 0;
        /** The graph changed; `arrivals` are the clients that came since the last call. */
        virtual void graphChanged (const juce::StringArray& arrivals) = 0;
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

    /** Device thread: call before anything opens a JACK client. Once the JACK server went away,
        the JACK library frees, at the next client open, every client it told so: each of the
        program's clients must have heard it by then (a device leaves its client alone only once
        told, and closing a freed one crashes). This waits for that (up to a second), then lets go
        of the told clients; false when one has not heard yet: the caller tries again in a moment.
        After some seconds of that, the open goes ahead. */
    bool mayOpenJackClient();

    /** Any thread: the devices the thread keeps in mind (see Device). */
    void add (std::shared_ptr<Device> device);
    /** Message thread: the device's owner goes; it is closed on the thread, then dropped. */
    void retire (std::shared_ptr<Device> device);

    /** Message thread, as the window closes: nothing more is run but the closing of every device
        and of the graph's client. Waits up to maxMs for that, or until a server or a card has
        held the thread's step for stuckMs; false when one still holds it then (the thread ends
        on its own once let go, and closes the devices then). */
    bool finish (int maxMs, int stuckMs);

    /** True once the thread has closed everything and ended (or never ran). */
    bool hasFinished() const;

    /** True once the closing was not waited for to its end: a server or a card held a device. */
    static bool anyLeftBehind() noexcept;

    /** Any thread, for whoever else opens a JACK client in the process (a test beside the
        program): `done` is called (on a device thread) once every device thread may open one
        (see mayOpenJackClient), or at once when no device thread runs. */
    static void whenJackClientsMayOpen (std::function<void()> done);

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
    double toldSinceMs = -1.0;

    void run();
    void graphChanged();
    static void askUntilJackClientsMayOpen (DeviceWorker& worker, std::function<void()> done);
    bool allToldOrNoneOpen();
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

    /** How long the window's close waits for the devices to close, and how long a server or
        a card may hold a step meanwhile before it is not waited for (closing a device takes a
        server a few milliseconds). */
    static constexpr int quitWaitMs = 1000, quitStuckMs = 50;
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
