#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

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

/** The toasts shown over one component. Each goes when it expires; those still up when the stack
    goes (with its component) are freed with it, timer and all. */
class ToastStack
{
public:
    explicit ToastStack (juce::Component& owner) : owner (owner) {}

    /** Shows text centred over the owner, at most maxWidth wide, in front of its other children. */
    void show (const juce::String& text, int maxWidth, int durationMs);

    std::vector<std::unique_ptr<Toast>> shown;

private:
    juce::Component& owner;
};

} // namespace tezmo::ui
