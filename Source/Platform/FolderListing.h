#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

enum class FolderEntries
{
    files,
    folders,
    filesAndFolders
};

// The entries directly inside the folder, in the order the file system lists them, without
// "." and "..". A symbolic link counts as what it points to; a dangling one is left out, and so
// are FIFOs, sockets and devices (a "file" here is always a regular file).
// Names that are not valid UTF-8 are skipped: no path made from them could be opened again
// reliably, and the framework's own iterator mishandles them. A missing folder gives nothing.
// Every folder scan of the program goes through here.
juce::Array<juce::File> listFolder (const juce::File& folder, FolderEntries what);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept;

} // namespace tezmo::platform
