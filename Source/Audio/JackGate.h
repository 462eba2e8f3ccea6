#pragma once

#include <JuceHeader.h>
#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/JackServer.h"

namespace tezmo
{

/** Lets device work on the message thread wait for the JACK server's answer without holding the
    window: every call into the JACK library can wait on the server for as long as it has stopped
    running, so the server is asked on a thread of its own first (JackServerCheck). Work whose
    answer comes within a moment runs at once; otherwise it runs when the answer comes, and the
    window goes on meanwhile. Once a server answers, the program's view of its graph is opened
    (JackGraph). Message thread only. */
class JackGate : private juce::Timer
{
public:
    JackGate();
    ~JackGate() override;

    /** How long the window waits for the answer before going on without it, and how long the
        server may take before it counts as not answering. */
    static constexpr int quickAnswerMs = 500;
    static constexpr int silentMs = 3000;

    using Job = std::function<void()>;

    /** Runs job once the server has answered (whatever the answer: no server is an answer too),
        at once when it answers within waitMs. A job of a kind replaces one of that kind still
        waiting; replacingAll drops every job still waiting (a refresh does all of them). */
    void whenAnswered (int kind, Job job, bool replacingAll = false, int waitMs = quickAnswerMs);

    /** True while jobs wait for an answer. */
    bool isWaiting() const noexcept { return ! waiting.empty(); }

    /** True once jobs have waited silentMs or longer. */
    bool isSilent() const;

    /** The last answer jobs ran with. */
    const platform::JackServerAnswer& lastAnswer() const noexcept { return answer; }
    bool serverAnswers() const noexcept { return answer.kind == platform::JackServerAnswer::Kind::answers; }

    /** The managers whose devices the jobs may close. When the server is gone, jobs run only
        once each of their JACK devices has heard so (see awaitJackServerGone). */
    void closesDevicesOf (juce::AudioDeviceManager& manager);

    /** True when every JACK client of the program's gates has heard that its server went away
        (or none is open); false while one may still be connected. Whoever else in the process
        opens a JACK client after a server went away waits for this, and for the messages posted
        before it, first: the JACK library frees the clients it told at that open. */
    static bool everyClientHeardServerGone();
    static bool hasDevices() { return ! allManagersOfGates().empty(); }

    /** How long one answer waits for the devices to hear that the server went away; jobs wait
        on after that, asked again shortly. */
    static constexpr int serverGoneWaitMs = 1000;

    /** Called when jobs start waiting, and after waiting jobs ran. */
    std::function<void()> onWaitingChanged;

    juce::SharedResourcePointer<platform::JackGraph> graph;

private:
    platform::JackServerCheck check;
    platform::JackServerAnswer answer;
    std::vector<std::pair<int, Job>> waiting;
    std::vector<juce::AudioDeviceManager*> managers;
    double waitingSinceMs = 0.0;

    void run (const platform::JackServerAnswer& newAnswer);
    bool devicesLetGo();
    bool someClientNewlyToldServerGone();
    void timerCallback() override;
    static std::vector<juce::AudioDeviceManager*>& allManagersOfGates();

    JUCE_DECLARE_NON_COPYABLE (JackGate)
};

/** When to put a device's lost JACK connections back without being asked: once programs came
    (a program that restarts comes back with new ports), and then for a few seconds while a route
    the graph has is still unconnected (a program's ports take connections only once it is active).
    A connection that the user removed in a patchbay changes nothing else, and stays removed. */
class RouteRetry
{
public:
    static constexpr double windowMs = 3000.0;

    /** True when connections should be made now. */
    bool isDue (std::uint32_t arrivals, double nowMs)
    {
        if (arrivals != seenArrivals)
        {
            seenArrivals = arrivals;
            retryUntilMs = nowMs + windowMs;
            return true;
        }
        return nowMs < retryUntilMs;
    }

    /** Every route there is connected: nothing more to try. */
    void settle() noexcept { retryUntilMs = 0.0; }

    static bool isComplete (const platform::JackGraph::RouteState& routes)
    {
        return ! routes.known
               || ((! routes.inputPresent || routes.inputReached) && (! routes.outputPresent || routes.outputReached));
    }

private:
    std::uint32_t seenArrivals = 0;
    double retryUntilMs = 0.0;
};

} // namespace tezmo
