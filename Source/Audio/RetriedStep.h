#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo
{

/** A device step (an open, a scan) that a server or a card may refuse for a passing reason: run at
    once, and while it fails, again after a pause, up to a number of attempts. The message loop
    runs between attempts, so the window stays responsive while a device is tried again. An
    attempt that took long (a card that did not start within the framework's own wait) is not
    repeated: it was no refusal of a moment, and a repeat would only hold the window again.
    Message thread only. */
class RetriedStep : private juce::Timer
{
public:
    /** One attempt; `last` tells the final one. Returns an error text, empty on success. */
    using Step = std::function<juce::String (bool last)>;
    /** Called once, with the last attempt's error (empty: it worked). */
    using Done = std::function<void (const juce::String& error)>;

    /** What is retried, in the log's words ("Audio device", "Monitor"...). */
    explicit RetriedStep (juce::String what);
    ~RetriedStep() override;

    /** Cancels a run still going, then makes the first attempt at once; `attempts` of 1 never
        repeats. Done may be called before this returns. */
    void run (Step step, Done done, int attempts);

    /** Drops a run still going: its Done is not called. */
    void cancel();

    /** True while an attempt is still to come. */
    bool isRunning() const noexcept { return step != nullptr; }

    static constexpr int longAttemptMs = 1500;

private:
    juce::String what;
    Step step;
    Done done;
    int attemptsLeft = 0;
    int generation = 0;   // moves on with every run and cancel

    void attempt();
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (RetriedStep)
};

} // namespace tezmo
