#include "Mods/ModScan.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tezmo
{

ScanResults::~ScanResults()
{
    shutDownAndRelease (audioMods);
    shutDownAndRelease (visualizerMods);
}

namespace
{
    // The scanning threads still running, so that the exit can wait for them.
    std::mutex runningLock;
    std::condition_variable runningChanged;
    int running = 0;

    void runJob (ModScanJob& job)
    {
        auto* stop = job.stop.get();
        const auto reporter = [&job] (const char* stage)
        {
            return [&job, stage] (int done, int total)
            {
                if (job.progress)
                    job.progress (stage, done, total);
            };
        };

        auto results = std::make_shared<ScanResults>();
        results->audioMods = scanAudioMods (job.audioFolder, job.sampleRate, reporter ("Loading mods"), job.pauseMs, stop);
        results->visualizerMods = scanVisualizerMods (job.visualizerFolder, reporter ("Loading visualizer mods"),
                                                      job.pauseMs, stop);

        // Stopped: nothing is handed on, and the mods loaded so far are shut down here, now.
        if (stop != nullptr && stop->isRequested())
            results = std::make_shared<ScanResults>();

        if (job.finished)
            job.finished (std::move (results));
    }
}

void startModScanThread (ModScanJob job)
{
    {
        const std::lock_guard<std::mutex> guard (runningLock);
        ++running;
    }

    std::thread ([job = std::move (job)]() mutable
    {
        runJob (job);
        job = {}; // the callbacks and whatever they hold go before the thread counts as ended

        const std::lock_guard<std::mutex> guard (runningLock);
        --running;
        runningChanged.notify_all();
    }).detach();
}

void waitForModScanThreads()
{
    std::unique_lock<std::mutex> guard (runningLock);
    runningChanged.wait (guard, [] { return running == 0; });
}

} // namespace tezmo
