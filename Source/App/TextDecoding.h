#pragma once

#include <JuceHeader.h>

namespace tezmo
{

// The bytes of a text file as text, never reading outside [data, data + numBytes).
//
// UTF-8, with a leading byte-order mark dropped. Every valid UTF-8 sequence is kept as it is;
// a byte that does not begin a valid sequence (overlong forms, surrogates and code points past
// U+10FFFF are not valid) is read on its own as a Windows-1252 character. So one name written by
// an older editor reads as that editor meant it while every other name in the file stays exact:
// the framework's own decoder reads the whole file as Windows-1252 as soon as one byte is not
// UTF-8, which garbles every other non-ASCII character.
//
// A file starting with a UTF-16 byte-order mark (either byte order) is read as UTF-16: pairs of
// surrogates are joined, a lone surrogate becomes U+FFFD and an odd last byte is dropped.
//
// A NUL character ends the text, as it ends every framework string.
juce::String decodeText (const void* data, size_t numBytes);

inline juce::String decodeText (const juce::MemoryBlock& bytes)
{
    return decodeText (bytes.getData(), bytes.getSize());
}

} // namespace tezmo
