#include "FilePatterns.h"

namespace tezmo::platform
{

juce::Array<juce::File> findFilesMatching (const juce::File& folder, const juce::String& pattern)
{
    juce::Array<juce::File> result;

    if (! folder.isDirectory())
        return result;

    // The framework's own wildcard filter is case-sensitive here, so list everything and match.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (file.getFileName().matchesWildcard (pattern, true))
            result.add (file);
    }

    return result;
}

} // namespace tezmo::platform
