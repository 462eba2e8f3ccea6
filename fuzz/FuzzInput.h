#pragma once

// Shared by the fuzz targets: every reader under test takes files, so each input is written to a
// file in a private folder of this process first.

#include <JuceHeader.h>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace tezmo::fuzz
{

/** This process's own folder (mode 0700, random name), removed at exit. It is also made the
    working directory, where the save files are read from. */
inline const juce::File& folder()
{
    static const juce::File dir = [] {
        char pattern[] = "/tmp/tezmo-fuzz-XXXXXX";
        const char* made = ::mkdtemp (pattern);
        if (made == nullptr)
            std::abort();
        const juce::File f (made);
        f.setAsCurrentWorkingDirectory();
        ::setenv ("TMPDIR", made, 1);
        std::atexit ([] { juce::File (juce::File::getCurrentWorkingDirectory()).deleteRecursively(); });
        return f;
    }();
    return dir;
}

/** Writes the input to the named file in the folder (replacing what was there) and returns it. */
inline juce::File writeInput (const juce::String& relativePath, const uint8_t* data, size_t size)
{
    const auto file = folder().getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
    return file;
}

} // namespace tezmo::fuzz
