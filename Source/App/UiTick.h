#pragma once

#include <JuceHeader.h>
#include <functional>
#include <vector>

namespace tezmo
{

/** The main window's one periodic refresh: an ordered list of steps that the window's parts
    register as they are wired, run in that order on every tick of the message-thread timer. */
class UiTick : public juce::Timer
{
public:
    using Step = std::function<void()>;

    /** Appends a step; it runs after every step added before it. */
    void addStep (Step step) { steps.push_back (std::move (step)); }

    /** Runs every step once, in order. */
    void tick()
    {
        for (auto& step : steps)
            step();
    }

    /** Ticks hz times a second; below 1 stops. */
    void setRate (int hz)
    {
        if (hz < 1)
            stopTimer();
        else
            startTimer (1000 / hz);
    }

    void timerCallback() override { tick(); }

private:
    std::vector<Step> steps;
};

} // namespace tezmo
