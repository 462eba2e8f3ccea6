#include "Audio/JackGate.h"
#include "Platform/AudioDeviceSetup.h"

#include <algorithm>
#include <set>

namespace tezmo
{

namespace
{

    // The devices (and watching clients) told that their server went away whose messages have
    // been let run before the next client open.
    std::set<const void*>& settledClients()
    {
        static std::set<const void*> settled;
        return settled;
    }

    bool isToldJackDevice (juce::AudioIODevice* device)
    {
        return device != nullptr && device->getTypeName() == "JACK" && ! device->isOpen();
    }
}

JackGate::JackGate()
{
    check.onLateAnswer = [this] (const platform::JackServerAnswer& late)
    {
        run (late);
        if (onWaitingChanged)
            onWaitingChanged();
    };
}

// Every gate's managers: a client open through any gate lets the JACK library free the clients
// of all of them (see whenAnswered).
std::vector<juce::AudioDeviceManager*>& JackGate::allManagersOfGates()
{
    static std::vector<juce::AudioDeviceManager*> managers;
    return managers;
}

bool JackGate::everyClientHeardServerGone()
{
    if (allManagersOfGates().empty())
        return true;
    for (auto* manager : allManagersOfGates())
        if (! platform::awaitJackServerGone (*manager, 0))
            return false;
    const juce::SharedResourcePointer<platform::JackGraph> graph;
    return ! graph->isWatching();
}

JackGate::~JackGate()
{
    auto& all = allManagersOfGates();
    for (auto* manager : managers)
        all.erase (std::remove (all.begin(), all.end(), manager), all.end());
}

void JackGate::closesDevicesOf (juce::AudioDeviceManager& manager)
{
    managers.push_back (&manager);
    allManagersOfGates().push_back (&manager);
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

    // Once the server went away, the JACK library's next client open frees every client it told
    // so, with their ports. Each of the program's clients must have heard it by then (the
    // framework's device forgets its client only when told, and closing a freed one crashes),
    // and the port updates they sent the message thread before must have run: the check is
    // asked from a timer, whose message comes after theirs.
    if (someClientNewlyToldServerGone())
    {
        devicesLetGo();
        graph->awaitToldServerGone (serverGoneWaitMs);
        startTimer (1);
        if (onWaitingChanged)
            onWaitingChanged();
        return;
    }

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
    {
        settledClients().clear();   // a server runs: clients told later are of its going
        graph->watch();
    }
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

bool JackGate::someClientNewlyToldServerGone()
{
    const auto& settled = settledClients();
    for (auto* manager : allManagersOfGates())
        if (auto* device = manager->getCurrentAudioDevice(); isToldJackDevice (device) && settled.count (device) == 0)
            return true;
    return graph->wasToldServerGone() && settled.count (&graph.get()) == 0;
}

bool JackGate::devicesLetGo()
{
    for (auto* manager : allManagersOfGates())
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
    // What the told clients sent before has run by now.
    for (auto* manager : allManagersOfGates())
        if (isToldJackDevice (manager->getCurrentAudioDevice()))
            settledClients().insert (manager->getCurrentAudioDevice());
    if (graph->wasToldServerGone())
        settledClients().insert (&graph.get());
    if (waiting.empty())
        return;
    if (const auto quick = check.ask (0))
        run (*quick);
}

} // namespace tezmo
