/*
 * Takes path text apart into file names and compares files by identity. fileNameOf cuts after the
 * last separator of either kind, the extension helper cuts at the last dot, and isSameFile
 * compares stat's device and inode numbers.
 */
#include "FileNames.h"

#include <sys/stat.h>

namespace tezmo::platform
{

juce::String fileNameOf (const juce::String& path)
{
    // lastIndexOfChar gives -1 when the separator is absent, so +1 keeps the whole text.
    return path.substring (juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1);
}

juce::String fileNameWithoutLastExtension (const juce::String& path)
{
    const auto name = fileNameOf (path);
    // A name without a dot comes back whole; ".hidden" gives an empty name.
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat sa {}, sb {};
    if (::stat (a.getFullPathName().toRawUTF8(), &sa) != 0 || ::stat (b.getFullPathName().toRawUTF8(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace tezmo::platform
