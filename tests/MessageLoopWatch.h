#pragma once

// Watches the message thread from a thread of its own, for tests that must show the window never
// waits on a server: the longest stretch during which a message posted to it went unanswered
// while the thread slept (waiting on something other than its own messages). A thread that only
// waits for a core on a busy machine is runnable, not asleep, and does not count: the watch
// measures waits, not the machine's load.

#include <JuceHeader.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tezmo::test
{

class MessageLoopWatch
{
public:
    /** Made on the message thread, which it then watches until it goes. */
    MessageLoopWatch() : messageThread ((pid_t) ::syscall (SYS_gettid)), sampler ([this] { run(); }) {}

    ~MessageLoopWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        sampler.join();
    }

    /** The longest stretch so far, in milliseconds. */
    double longestBlockedMs() const { return longest.load(); }

private:
    struct Ping
    {
        std::atomic<bool> answered { false };
    };

    // A stretch counts only when it was looked at at least this often: a sampler that itself
    // waited for a core saw too little to tell a wait from a busy machine.
    static constexpr double maxSampleGapMs = 5.0;

    char stateOfMessageThread() const
    {
        std::ifstream stat ("/proc/self/task/" + std::to_string (messageThread) + "/stat");
        std::string text;
        std::getline (stat, text);
        // "pid (name) S ...": the state follows the last closing parenthesis.
        const auto close = text.rfind (')');
        return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
    }

    void run()
    {
        std::shared_ptr<Ping> ping;
        double sentMs = 0.0, asleepSinceMs = -1.0, lastSampleMs = 0.0;
        std::unique_lock<std::mutex> lock (mutex);
        while (! stopping)
        {
            lock.unlock();
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (ping == nullptr || ping->answered.load())
            {
                ping = std::make_shared<Ping>();
                sentMs = now;
                asleepSinceMs = -1.0;
                juce::MessageManager::callAsync ([p = ping] { p->answered.store (true); });
            }
            else
            {
                const char state = stateOfMessageThread();
                const bool asleep = state == 'S' || state == 'D';
                if (! asleep || now - lastSampleMs > maxSampleGapMs)
                    asleepSinceMs = asleep ? now : -1.0;
                else if (asleepSinceMs < 0.0)
                    asleepSinceMs = now;
                if (asleepSinceMs >= 0.0 && asleepSinceMs >= sentMs)
                    longest.store (std::max (longest.load(), now - asleepSinceMs));
            }
            lastSampleMs = now;
            lock.lock();
            wake.wait_for (lock, std::chrono::milliseconds (1));
        }
    }

    const pid_t messageThread;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<double> longest { 0.0 };
    std::thread sampler;
};

} // namespace tezmo::test
