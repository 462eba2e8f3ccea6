/*
 * Logs each key's line once, refuses everything after the hundredth key, and marks the hundredth
 * line as the last one.
 */
#include "App/CappedLog.h"

namespace tezmo
{

bool CappedLog::write (const juce::String& key, const juce::String& line)
{
    if (keys.size() >= maxLines || keys.contains (key))
        return false;

    keys.add (key);
    juce::Logger::writeToLog (keys.size() < maxLines ? line : line + " (Further lines like this are not logged.)");
    return true;
}

} // namespace tezmo
