#pragma once

// What the program writes to its log while one of these lives: the framework's current logger
// for that time.

#include <JuceHeader.h>

namespace tezmo::test
{

// The program logs from the device thread too: the lines are kept under a lock, and read through
// a copy.
struct CapturedLog : juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        kept.add (message);
    }

    /** Whether a line holds both texts. */
    bool anyContains (const juce::String& a, const juce::String& b = {}) const
    {
        for (const auto& line : lines())
            if (line.contains (a) && line.contains (b))
                return true;
        return false;
    }

    juce::StringArray lines() const
    {
        const juce::ScopedLock sl (lock);
        return kept;
    }

private:
    juce::CriticalSection lock;
    juce::StringArray kept;
};

} // namespace tezmo::test
