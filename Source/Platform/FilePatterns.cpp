/*
 * Matches file names against semicolon-separated wildcard lists, ignoring case, and lists the
 * matching files of one folder or a whole tree. fileNameMatches is the test shared by both
 * listings. The recursive walk uses lstat, so links are neither followed nor returned.
 * chooserPatternsIgnoringCase builds a chooser pattern by adding upper-case copies of each
 * wildcard.
 */
#include "FilePatterns.h"

#include "Platform/FolderListing.h"

#include <sys/stat.h>

namespace tezmo::platform
{

bool fileNameMatches (const juce::String& fileName, const juce::String& pattern)
{
    // Blank tokens from ";;" or spaces are skipped. The second argument makes matching
    // case-insensitive, so "*.wav; *.aif" matches "A.WAV".
    for (const auto& wildcard : juce::StringArray::fromTokens (pattern, ";", {}))
    {
        const auto w = wildcard.trim();
        if (w.isNotEmpty() && fileName.matchesWildcard (w, true))
            return true;
    }
    return false;
}

juce::String chooserPatternsIgnoringCase (const juce::String& pattern)
{
    juce::StringArray wildcards;
    for (const auto& wildcard : juce::StringArray::fromTokens (pattern, ";", {}))
        if (wildcard.trim().isNotEmpty())
            wildcards.add (wildcard.trim());
    // The count is taken before the loop, so the added copies are not visited again: "*.wav"
    // becomes "*.wav;*.WAV", and "*.WAV" stays as it is.
    const auto count = wildcards.size();
    for (int i = 0; i < count; ++i)
        wildcards.addIfNotAlreadyThere (wildcards[i].toUpperCase());
    return wildcards.joinIntoString (";");
}

juce::Array<juce::File> findFilesMatching (const juce::File& folder, const juce::String& pattern)
{
    juce::Array<juce::File> result;

    // The framework's own wildcard filter is case-sensitive here, so list everything and match.
    for (const auto& file : listFolder (folder, FolderEntries::files))
        if (fileNameMatches (file.getFileName(), pattern))
            result.add (file);

    return result;
}

namespace
{
    enum class EntryKind { regularFile, folder, other };

    // lstat, so a link is seen as the link itself, never as what it points at.
    EntryKind kindOf (const juce::File& file)
    {
        struct stat info {};
        // An entry that cannot be stat'ed, such as one removed since the listing, counts as other
        // and is skipped.
        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return EntryKind::other;
        if (S_ISREG (info.st_mode))
            return EntryKind::regularFile;
        if (S_ISDIR (info.st_mode))
            return EntryKind::folder;
        return EntryKind::other;
    }

    void collectMatching (const juce::File& folder, const juce::String& pattern, juce::Array<juce::File>& result)
    {
        juce::Array<juce::File> subfolders;
        // A link to a folder is other, not folder, so it is never descended into, and a looping
        // link cannot recurse.
        for (const auto& file : listFolder (folder, FolderEntries::filesAndFolders))
        {
            const auto kind = kindOf (file);
            if (kind == EntryKind::folder)
                subfolders.add (file);
            else if (kind == EntryKind::regularFile && fileNameMatches (file.getFileName(), pattern))
                result.add (file);
        }

        // Subfolders are descended only after this folder's entries are done, so a folder's own
        // files come before those of its subfolders.
        for (const auto& sub : subfolders)
            collectMatching (sub, pattern, result);
    }
}

juce::Array<juce::File> findFilesMatchingRecursively (const juce::File& folder, const juce::String& pattern)
{
    juce::Array<juce::File> result;
    // The root itself must be a real folder: a missing path or a link to a folder gives an empty
    // result.
    if (kindOf (folder) == EntryKind::folder)
        collectMatching (folder, pattern, result);
    return result;
}

} // namespace tezmo::platform
