#include "Audio/JackGate.h"
#include "Platform/AudioDeviceSetup.h"

namespace tezmo
{

JackGate::JackGate()
{
    check.onLateAnswer = [this] (const platform::JackServerAnswer& late)
    {
        run (late);
        if (onWaitingChanged)
            onWaitingChanged();
    };
}

bool JackGate::isSilent() const
{
    return isWaiting() && juce::Time::getMillisecondCounterHiRes() - waitingSinceMs >= silentMs;
}

void JackGate::whenAnswered (int kind, Job job, bool replacingAll, int waitMs)
{
    for (auto it = waiting.begin(); it != waiting.end();)
        it = (replacingAll || it->first == kind) ? waiting.erase (it) : it + 1;
    if (waiting.empty() && ! check.isWaiting())
        waitingSinceMs = juce::Time::getMillisecondCounterHiRes();
    waiting.emplace_back (kind, std::move (job));

    // A check already out is waiting for a server that hangs: the window does not wait again.
    if (const auto quick = check.ask (check.isWaiting() ? 0 : waitMs))
        run (*quick);
    else if (onWaitingChanged)
        onWaitingChanged();
}

void JackGate::run (const platform::JackServerAnswer& newAnswer)
{
    answer = newAnswer;
    if (answer.kind == platform::JackServerAnswer::Kind::answers)
        graph->watch();
    else if (answer.kind == platform::JackServerAnswer::Kind::refused)
        juce::Logger::writeToLog ("JACK: the server refused a client: " + answer.reason);

    if (answer.kind == platform::JackServerAnswer::Kind::none && ! devicesLetGo())
    {
        // Not told yet: closing such a device now would crash. Asked again in a moment.
        startTimer (250);
        if (onWaitingChanged)
            onWaitingChanged();
        return;
    }

    // Jobs may ask for more work, which then waits for a check of its own.
    const auto jobs = std::exchange (waiting, {});
    for (const auto& entry : jobs)
        entry.second();
}

bool JackGate::devicesLetGo()
{
    for (auto* manager : managers)
        if (! platform::awaitJackServerGone (*manager, serverGoneWaitMs))
        {
            juce::Logger::writeToLog ("JACK: the server went away, and the JACK library has not told tezmo's device yet");
            return false;
        }
    return true;
}

void JackGate::timerCallback()
{
    stopTimer();
    if (waiting.empty())
        return;
    if (const auto quick = check.ask (0))
        run (*quick);
}

} // namespace tezmo
