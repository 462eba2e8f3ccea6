#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo::test
{

/** Pumps the message loop until the condition holds or 10 s pass; false on timeout. */
inline bool pumpUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

} // namespace tezmo::test
