#pragma once

// Shared by the fuzz targets: every reader under test takes files, so each input is written to a
// file in a private folder of this process first.

#include <JuceHeader.h>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace tezmo::fuzz
{

/** This process's own folder (mode 0700, random name), removed at exit; also its TMPDIR. The
    working directory stays where the fuzzer was started, which is where it writes its findings. */
inline const juce::File& folder()
{
    static char pattern[] = "/tmp/tezmo-fuzz-XXXXXX";
    static const juce::File dir = [] {
        const char* made = ::mkdtemp (pattern);
        if (made == nullptr)
            std::abort();
        ::setenv ("TMPDIR", made, 1);
        std::atexit ([] { juce::File (pattern).deleteRecursively(); });
        return juce::File (made);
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
