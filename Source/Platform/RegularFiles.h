#pragma once

#include <JuceHeader.h>
#include <optional>

namespace tezmo::platform
{

// Why a file could not be read with readRegularFile.
enum class FileReadProblem
{
    none,
    missing,        // nothing there, or no permission to open it
    notRegularFile, // a folder, a FIFO, a socket or a device (also through a symbolic link)
    tooLarge,       // larger than the cap for its kind
    unreadable      // a read failed or the file changed size while being read
};

// The whole content of a regular file no larger than maxBytes.
//
// The file is opened read-only and without blocking, and what it is gets checked on the opened
// descriptor (fstat), never by name: a FIFO named like a theme returns at once instead of waiting
// for a writer, and a link to /dev/zero is refused instead of being read until memory runs out.
// Only then is memory reserved, for exactly the size the descriptor reports.
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes,
                                                  FileReadProblem* problem = nullptr);

// True when the path names a regular file (following links) that this process can open for
// reading. Opens without blocking and checks the descriptor, for code that must hand a path to
// a reader of its own (audio decoders, the dynamic loader), which would block on a FIFO.
bool isReadableRegularFile (const juce::File& file);

} // namespace tezmo::platform
