#pragma once

#include <JuceHeader.h>

namespace tezmo
{

// For log lines that could repeat without end (a slider dragged over a setting whose save is
// refused, a mod that sets a new key on every tick): each key's line is written once, and at most
// maxLines lines in all; the last one written says that further ones are not.
class CappedLog
{
public:
    static constexpr int maxLines = 100;

    // Writes the line to the log unless a line of the same key was written or the cap is reached.
    // True when it was written.
    bool write (const juce::String& key, const juce::String& line);

    bool hasWritten (const juce::String& key) const { return keys.contains (key); }
    bool isEmpty() const noexcept { return keys.isEmpty(); }

private:
    juce::StringArray keys;
};

} // namespace tezmo
