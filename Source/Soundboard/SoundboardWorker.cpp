#include "Soundboard/SoundboardWorker.h"

namespace tezmo
{

SoundboardWorker::SoundboardWorker() = default;

SoundboardWorker::~SoundboardWorker()
{
    cancelled = true;
    *alive = false;
    // Every job checks the flag between pieces of work (a file's block, a decoded block), so the
    // wait is short; results already posted find the worker gone and are dropped.
    pool.removeAllJobs (true, -1);
}

void SoundboardWorker::run (std::function<void()> job)
{
    ++unfinished;
    pool.addJob ([this, job = std::move (job)]
                 {
                     if (! cancelled)
                         job();
                     // The job's last delivery is already queued: marking it done there keeps
                     // isBusy() true until every result has arrived.
                     deliver ([this] { --unfinished; });
                 });
}

void SoundboardWorker::deliver (std::function<void()> onMessageThread)
{
    juce::MessageManager::callAsync ([alive = alive, fn = std::move (onMessageThread)]
                                     {
                                         if (*alive)
                                             fn();
                                     });
}

} // namespace tezmo
