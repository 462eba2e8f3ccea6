#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

namespace tezmo::test
{

/** The framework reads its X connection only when the connection's socket has data. Events that
    one of its own round trips (a repaint's bookkeeping, a focus or pointer query) took off the
    socket wait in the connection's queue until the next arrival: on a desktop that comes soon,
    from a test's display perhaps never. When events wait there this sends the framework a message
    it ignores, so the loop hands them out. Nothing happens without a display. */
void wakeForQueuedWindowEvents();

/** Pumps the message loop until the condition holds or the time-out passes; false on time-out.
    The bound is for a loaded machine: it returns as soon as the condition holds. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 30000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        wakeForQueuedWindowEvents();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Runs the message loop until every message posted before the call has been delivered (the
    queue is first in, first out), e.g. before checking that a late notice changed nothing. */
inline bool deliverPosted()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpUntil ([delivered] { return *delivered; });
}

} // namespace tezmo::test
