#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tezmo
{

/** The one worker thread of the soundboard's slow file work: decoding sounds (at start, after a
    board switch, from the file choosers), unpacking archives and decoding the board pictures, so
    that the window never waits for any of it.

    Jobs run one at a time: every queued sound job (run) before any picture job (runWhenIdle), so
    a board switch is never kept waiting behind a thousand pictures; each kind runs in the order it
    was given. A job hands its results to the message thread through deliver(); they arrive in the
    order they were delivered, after those of every job queued before it, and only while the
    worker is open.

    A job gets its stop flag, which it checks between pieces of work and hands to the decoders. It
    is set when the job's board (a board generation, see SoundboardEngine) is no longer the live
    one (boardChanged), and for every job at close(). close() (message thread) stops the running
    job, drops the queued ones and waits for the thread; it is idempotent, and every object whose
    jobs use its own members closes the worker before it goes. The thread starts with the first
    job, never at construction. */
class SoundboardWorker
{
public:
    using Job = std::function<void (const std::atomic<bool>& stop)>;

    SoundboardWorker() = default;
    ~SoundboardWorker();

    /** Message thread: queues a sound job; with a board generation, it stops once another board is live. */
    void run (Job job, std::optional<juce::uint32> forBoard = std::nullopt);

    /** Message thread: queues a job that runs only when no sound job waits. */
    void runWhenIdle (Job job);

    /** Message thread: another board is live; the jobs of every other board stop. */
    void boardChanged (juce::uint32 liveBoard);

    /** Worker thread: calls the function on the message thread unless the worker is closed by then. */
    void deliver (std::function<void()> onMessageThread);

    /** Message thread: stops and drops every job and waits for the thread to end. */
    void close();

    bool isClosed() const noexcept { return closed.load(); }

    /** Message thread: a job is queued or running, or its results are still on their way. */
    bool isBusy() const noexcept { return unfinished.load() > 0; }

private:
    struct Entry
    {
        Job job;
        std::optional<juce::uint32> board;
        std::shared_ptr<std::atomic<bool>> stop;
    };

    void queue (Job job, std::optional<juce::uint32> board, bool whenIdle);
    void threadLoop();

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Entry> soundJobs, idleJobs;   // guarded by lock
    Entry* current = nullptr;                // the running job, guarded by lock
    std::atomic<bool> closed { false };
    std::atomic<int> unfinished { 0 };
    std::shared_ptr<bool> open { std::make_shared<bool> (true) };   // read and cleared on the message thread only
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (SoundboardWorker)
};

} // namespace tezmo
