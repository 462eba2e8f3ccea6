#include "Soundboard/SoundboardWorker.h"

namespace tezmo
{

SoundboardWorker::~SoundboardWorker()
{
    close();
}

void SoundboardWorker::run (Job job, std::optional<juce::uint32> forBoard)
{
    queue (std::move (job), forBoard, false);
}

void SoundboardWorker::runWhenIdle (Job job)
{
    queue (std::move (job), std::nullopt, true);
}

void SoundboardWorker::queue (Job job, std::optional<juce::uint32> board, bool whenIdle)
{
    std::lock_guard<std::mutex> guard (lock);
    if (closed)
        return;
    ++unfinished;
    (whenIdle ? idleJobs : soundJobs).push_back ({ std::move (job), board, std::make_shared<std::atomic<bool>> (false) });
    if (! thread.joinable())
        thread = std::thread ([this] { threadLoop(); });
    wake.notify_one();
}

void SoundboardWorker::boardChanged (juce::uint32 liveBoard)
{
    std::lock_guard<std::mutex> guard (lock);
    const auto stopIfOther = [liveBoard] (Entry& e)
    {
        if (e.board.has_value() && *e.board != liveBoard)
            e.stop->store (true);
    };
    for (auto& e : soundJobs)
        stopIfOther (e);
    if (current != nullptr)
        stopIfOther (*current);
}

void SoundboardWorker::deliver (std::function<void()> onMessageThread)
{
    juce::MessageManager::callAsync ([isOpen = open, fn = std::move (onMessageThread)]
                                     {
                                         if (*isOpen)
                                             fn();
                                     });
}

void SoundboardWorker::threadLoop()
{
    for (;;)
    {
        Entry entry;
        {
            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this] { return closed || ! soundJobs.empty() || ! idleJobs.empty(); });
            if (closed)
                return;
            auto& from = soundJobs.empty() ? idleJobs : soundJobs;
            entry = std::move (from.front());
            from.pop_front();
            current = &entry;
        }

        // A job stopped before it began (its board went, or the worker closes) does nothing.
        if (! entry.stop->load())
            entry.job (*entry.stop);

        {
            std::lock_guard<std::mutex> guard (lock);
            current = nullptr;
        }
        entry.job = nullptr; // whatever the job captured goes here, on this thread
        // After the job's last delivery: isBusy() stays true until every result has arrived.
        deliver ([this] { --unfinished; });
    }
}

void SoundboardWorker::close()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        closed = true;
        if (current != nullptr)
            current->stop->store (true);
        // Every job checks its flag between pieces of work (a file's block, a decoded block), so
        // the wait below is short.
        soundJobs.clear();
        idleJobs.clear();
        wake.notify_all();
    }
    // Results already posted find the worker closed and are dropped.
    *open = false;
    if (thread.joinable())
        thread.join();
    // The dropped jobs never report their end: nothing is left to do.
    unfinished = 0;
}

} // namespace tezmo
