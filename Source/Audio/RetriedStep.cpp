#include "Audio/RetriedStep.h"

#include "Platform/AudioDeviceSetup.h"

namespace tezmo
{

RetriedStep::RetriedStep (juce::String whatIsTried) : what (std::move (whatIsTried)) {}

RetriedStep::~RetriedStep()
{
    stopTimer();
}

void RetriedStep::run (Step newStep, Done newDone, int attempts)
{
    cancel();
    step = std::move (newStep);
    done = std::move (newDone);
    attemptsLeft = juce::jmax (1, attempts);
    attempt();
}

void RetriedStep::cancel()
{
    ++generation;
    stopTimer();
    step = nullptr;
    done = nullptr;
}

void RetriedStep::attempt()
{
    --attemptsLeft;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Held here: the step may cancel this run, or start another.
    const auto current = step;
    const int run = generation;
    const auto error = current (attemptsLeft <= 0);
    if (generation != run)
        return;

    const bool tookLong = juce::Time::getMillisecondCounterHiRes() - started > longAttemptMs;
    if (error.isEmpty() || attemptsLeft <= 0 || tookLong)
    {
        auto finished = std::move (done);
        step = nullptr;
        done = nullptr;
        if (finished)
            finished (error);
        return;
    }

    // A server that listed the device moments ago can refuse a client for a passing reason.
    juce::Logger::writeToLog (what + " failed (" + error.upToFirstOccurrenceOf ("\n", false, false) + "), trying again");
    startTimer (platform::deviceOpenRetryMs);
}

void RetriedStep::timerCallback()
{
    stopTimer();
    if (step)
        attempt();
}

} // namespace tezmo
