#pragma once

// Shared by the fuzz targets: every reader under test takes files, so each input is written to a
// file in a private folder of this process first.

#include <JuceHeader.h>

#include "../tests/SystemTempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tezmo::fuzz
{

/** This process's own folder (mode 0700, random name) in the system temp folder ($TMPDIR when it
    names one), removed at exit; also its TMPDIR. The working directory stays where the fuzzer was
    started, which is where it writes its findings. */
inline const juce::File& folder()
{
    static std::string pattern;
    static const juce::File dir = [] {
        pattern = tezmo::test::systemTempFolder() + "/tezmo-fuzz-XXXXXX";
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();
        ::setenv ("TMPDIR", pattern.c_str(), 1);
        std::atexit ([] { juce::File (pattern).deleteRecursively(); });
        return juce::File (pattern);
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
