#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo::ui
{

// A short notice over the main window. It owns its timer, so a toast that goes away early (with
// its window) takes the timer with it instead of leaving it pending.
class Toast : public juce::Label, private juce::Timer
{
public:
    // Starts the countdown at once; onExpired is called once, after durationMs, and may delete
    // the toast.
    Toast (const juce::String& text, int durationMs, std::function<void (Toast&)> onExpired);

    using juce::Timer::isTimerRunning;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    std::function<void (Toast&)> expired;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};

} // namespace tezmo::ui
