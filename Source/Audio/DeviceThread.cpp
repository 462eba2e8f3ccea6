/*
 * Runs device jobs on one background thread, started by the first post, in order of due time and
 * then of posting, so calls that can block on a sound server or card stay off the message thread.
 * post and run share the queue, the flags and the busy count under one mutex and one condition
 * variable. deliver hands results to the message thread and counts them as busy until they arrive.
 * Step keeps in atomics what the running job waits on and since when, and waiting reads that from
 * any thread. finish empties the queue, queues closeEverything as the last job, and waits for run
 * to find the queue empty and set finished.
 */
#include "Audio/DeviceThread.h"

#include <algorithm>

#include "Platform/AudioDeviceSetup.h"

namespace tezmo
{

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // Only the address is used, as the key of graph-change jobs, so a burst of notifications
    // leaves one queued job.
    const char graphJobKey = 0;
}

DeviceWorker::DeviceWorker()
    : jackGraph (std::make_unique<platform::JackGraph> ([this] { graphChanged(); }))
{
}

DeviceWorker::~DeviceWorker() = default;

DeviceWorker::Waits DeviceWorker::waitsFor (const juce::String& typeName)
{
    if (typeName == "JACK")
        return Waits::jackServer;
    return typeName.isEmpty() ? Waits::nothing : Waits::soundCard;
}

void DeviceWorker::post (Job job, const void* key, int delayMs, bool countsAsBusy)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (finishing)
        return;

    if (key != nullptr)
    {
        // Each removed busy entry gives back its count, so busy keeps matching what is queued.
        for (auto it = queue.begin(); it != queue.end();)
        {
            if (it->key != key)
            {
                ++it;
                continue;
            }
            if (it->busy)
                --busy;
            it = queue.erase (it);
        }
    }

    if (countsAsBusy)
        ++busy;
    // A negative delay counts as 0; order breaks ties, so two jobs due in the same millisecond run
    // in the order they were posted.
    queue.push_back ({ std::move (job), key, nowMs() + juce::jmax (0, delayMs), countsAsBusy, nextOrder++ });

    if (! started)
    {
        started = true;
        // The thread holds a shared_ptr to the worker, so the worker outlives the DeviceThread
        // while a job is still running.
        std::thread ([self = shared_from_this()] { self->run(); }).detach();
    }
    wake.notify_all();
}

void DeviceWorker::deliver (std::weak_ptr<const void> receiver, std::function<void()> fn)
{
    // Counted before callAsync, so isIdle never sees 0 between the post and the delivery; the
    // lambda gives the count back even when the receiver has gone and fn is skipped.
    ++busy;
    auto self = shared_from_this();
    const bool posted = juce::MessageManager::callAsync ([self, receiver = std::move (receiver), fn = std::move (fn)]
    {
        if (receiver.lock() != nullptr)
            fn();
        --self->busy;
    });
    if (! posted)
        --busy;
}

void DeviceWorker::run()
{
    juce::Thread::setCurrentThreadName ("tezmo devices");
    for (;;)
    {
        Entry entry;
        {
            std::unique_lock<std::mutex> guard (lock);
            for (;;)
            {
                // Linear scan for the earliest due entry, ties going to the lowest order.
                auto next = std::min_element (queue.begin(), queue.end(), [] (const Entry& a, const Entry& b)
                {
                    return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
                });
                if (next != queue.end() && next->dueMs <= nowMs())
                {
                    entry = std::move (*next);
                    queue.erase (next);
                    break;
                }
                // With nothing queued it sleeps until a post; otherwise until the earliest entry
                // is due. The loop looks again after each wake, because a post may have added an
                // earlier job.
                if (next == queue.end())
                    wake.wait (guard);
                else
                    wake.wait_for (guard, std::chrono::duration<double, std::milli> (next->dueMs - nowMs()));
            }
        }

        // Runs outside the lock, so a job can post, add or retire without deadlocking.
        entry.job();
        if (entry.busy)
            --busy;

        const std::lock_guard<std::mutex> guard (lock);
        if (finishing && queue.empty())
        {
            finished = true;
            wake.notify_all();
            return;
        }
    }
}

void DeviceWorker::graphChanged()
{
    // The JACK library's thread: what changed is read on the device thread.
    post ([this]
    {
        // Putting back routes can wait on the server.
        const Step step (*this, Waits::jackServer);
        const auto arrivals = jackGraph->takeArrivals();
        std::vector<std::shared_ptr<Device>> known;
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Copied under the lock and called outside it, so a device may call add from
            // graphChanged.
            known = devices;
        }
        for (auto& device : known)
            device->graphChanged (arrivals);
    }, &graphJobKey, 0, false);
}

DeviceWorker::Waiting DeviceWorker::waiting() const noexcept
{
    const auto on = static_cast<Waits> (stepWaits.load());
    if (on == Waits::nothing)
        return {};
    return { on, nowMs() - stepSinceMs.load() };
}

DeviceWorker::Step::Step (DeviceWorker& w, Waits waitsOn)
    : worker (w), previous (w.stepWaits.load()), previousSince (w.stepSinceMs.load())
{
    // The start time is reset only when the kind changes. An outer jackServer step from 1000 ms
    // with an inner one from 1200 ms still reports its wait from 1000 ms.
    if (previous != static_cast<int> (waitsOn))
    {
        worker.stepSinceMs.store (nowMs());
        worker.stepWaits.store (static_cast<int> (waitsOn));
    }
}

void DeviceWorker::Step::now (Waits waitsOn)
{
    if (worker.stepWaits.load() == static_cast<int> (waitsOn))
        return;
    worker.stepSinceMs.store (nowMs());
    worker.stepWaits.store (static_cast<int> (waitsOn));
}

DeviceWorker::Step::~Step()
{
    // Restores the enclosing step's kind and start time, so nested steps unwind in order.
    worker.stepWaits.store (previous);
    worker.stepSinceMs.store (previousSince);
}

const platform::JackServerAnswer& DeviceWorker::askJackServer()
{
    const Step step (*this, Waits::jackServer);
    jackAnswer = platform::askJackServer();
    if (jackAnswer.kind == platform::JackServerAnswer::Kind::answers)
        jackGraph->watch();
    else if (jackAnswer.kind == platform::JackServerAnswer::Kind::refused)
        juce::Logger::writeToLog ("JACK: the server refused a client: " + jackAnswer.reason);
    return jackAnswer;
}

void DeviceWorker::add (std::shared_ptr<Device> device)
{
    const std::lock_guard<std::mutex> guard (lock);
    devices.push_back (std::move (device));
}

void DeviceWorker::retire (std::shared_ptr<Device> device)
{
    std::unique_lock<std::mutex> guard (lock);
    // Once finishing, closeEverything has taken the devices already; before any start nothing was
    // opened, so the device is just dropped.
    if (finishing || ! started)
    {
        // Closed by the closing already, or never opened (nothing ran on the thread).
        if (! started)
            devices.erase (std::remove (devices.begin(), devices.end(), device), devices.end());
        return;
    }
    // post takes the same mutex, which is not recursive.
    guard.unlock();
    post ([this, device]
    {
        device->closeForGood();
        const std::lock_guard<std::mutex> g (lock);
        devices.erase (std::remove (devices.begin(), devices.end(), device), devices.end());
    });
}

void DeviceWorker::closeEverything()
{
    std::vector<std::shared_ptr<Device>> known;
    {
        const std::lock_guard<std::mutex> guard (lock);
        known = std::exchange (devices, {});
    }
    for (auto& device : known)
        device->closeForGood();
    // The devices' references are dropped before the graph's client goes.
    known.clear();
    const Step step (*this, Waits::jackServer);
    jackGraph.reset();
}

bool DeviceWorker::hasFinished() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return finished;
}

bool DeviceWorker::finish (int maxMs, int stuckMs)
{
    std::unique_lock<std::mutex> guard (lock);
    // A second call only reports how far the first got.
    if (finishing)
        return finished;
    finishing = true;

    if (! started)
    {
        finished = true;
        devices.clear();
        return true;
    }

    // Only the closing runs now.
    for (const auto& entry : queue)
        if (entry.busy)
            --busy;
    queue.clear();
    // Matches the closing entry's busy flag.
    ++busy;
    queue.push_back ({ [this] { closeEverything(); }, nullptr, nowMs(), true, nextOrder++ });
    wake.notify_all();

    // Waited for while the thread gets on; not once a server or a card has held its step for
    // stuckMs (it may not let go for as long as it is stopped).
    const auto until = nowMs() + juce::jmax (0, maxMs);
    while (! finished)
    {
        const auto left = until - nowMs();
        const auto held = waiting();
        // It gives up when maxMs has passed, or as soon as the running step has waited stuckMs,
        // whichever comes first.
        if (left <= 0.0 || (held.on != Waits::nothing && held.forMs >= stuckMs))
        {
            guard.unlock();
            juce::Logger::writeToLog ("Devices: closing waits on a sound server or card, and is not waited for");
            return false;
        }
        // Wakes at least every 5 ms to check the step, since a stuck step sends no notification.
        wake.wait_for (guard, std::chrono::duration<double, std::milli> (juce::jmin (left, 5.0)));
    }
    return true;
}

//==============================================================================
DeviceThread::DeviceThread() : shared (new DeviceWorker())
{
}

DeviceThread::~DeviceThread()
{
    // Closed already when the window closed; otherwise (a test's devices) waited for in full.
    shared->finish (patientWaitMs, patientWaitMs);
}

} // namespace tezmo
