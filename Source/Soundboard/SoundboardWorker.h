#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <functional>
#include <memory>

namespace tezmo
{

/** One worker thread for the soundboard's slow file work (unpacking archives, decoding sounds),
    so that the window never waits for it.

    Jobs run one at a time in the order they were given. A job hands its results to the message
    thread through deliver(); they arrive in the order they were delivered, and only while the
    worker still exists. Destroying the worker (message thread) cancels the running job, which
    sees isCancelled() and stops within one piece of work, and waits for it. */
class SoundboardWorker
{
public:
    SoundboardWorker();
    ~SoundboardWorker();

    /** Message thread: queues a job for the worker thread. */
    void run (std::function<void()> job);

    /** Worker thread: calls the function on the message thread unless the worker is gone by then. */
    void deliver (std::function<void()> onMessageThread);

    bool isCancelled() const noexcept { return cancelled.load(); }
    const std::atomic<bool>* cancelFlag() const noexcept { return &cancelled; }

    /** Message thread: a job is queued or running, or its results are still on their way. */
    bool isBusy() const noexcept { return unfinished.load() > 0; }

private:
    std::atomic<bool> cancelled { false };
    std::atomic<int> unfinished { 0 };
    std::shared_ptr<bool> alive { std::make_shared<bool> (true) };   // read and cleared on the message thread only
    juce::ThreadPool pool { 1 };

    JUCE_DECLARE_NON_COPYABLE (SoundboardWorker)
};

} // namespace tezmo
