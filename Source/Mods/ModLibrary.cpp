#include "Mods/ModLibrary.h"

#include "Platform/FileNames.h"

namespace tezmo
{

bool ModLibrary::open (const juce::File& file)
{
    return library.open (file.getFullPathName());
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
