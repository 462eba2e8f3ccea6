#include "Mods/ModLibrary.h"

#include "Platform/FileNames.h"
#include "Platform/RegularFiles.h"

namespace tezmo
{

bool ModLibrary::open (const juce::File& file)
{
    // The loader opens the path with a plain blocking open(): a FIFO named like a mod would hold
    // the scan thread (and the quit) forever.
    return platform::isReadableRegularFile (file) && library.open (file.getFullPathName());
}

juce::String modFileName (const juce::File& file)
{
    return platform::fileNameOf (file.getFullPathName());
}

juce::String readModText (const char* field, size_t fieldSize)
{
    size_t length = 0;
    while (length < fieldSize && field[length] != 0)
        ++length;

    // Built as UTF-8 in one buffer: appending to a String character by character measures the
    // whole string each time, which a setting of a few hundred KB would pay for quadratically.
    juce::MemoryOutputStream utf8 (length * 2 + 1);
    for (size_t i = 0; i < length; ++i)
        utf8.appendUTF8Char ((juce::juce_wchar) (unsigned char) field[i]);
    return utf8.toUTF8();
}

} // namespace tezmo
