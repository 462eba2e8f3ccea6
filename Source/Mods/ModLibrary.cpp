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

    juce::String text;
    text.preallocateBytes (length * 2);
    for (size_t i = 0; i < length; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (unsigned char) field[i]);
    return text;
}

} // namespace tezmo
