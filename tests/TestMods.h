#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Mods/AudioMods.h"

namespace tezmo::test
{

/** A mods folder of its own under the working directory, filled with copies of the test mods
    built from tests/mods, and the log every test mod appends its calls to ("<name> <call> args"). */
class TestModFolder
{
public:
    explicit TestModFolder (const juce::String& name)
        : root (juce::File::getCurrentWorkingDirectory().getChildFile (name)),
          folder (root.getChildFile ("dll")),
          logFile (root.getChildFile ("calls.log"))
    {
        root.deleteRecursively();
        folder.createDirectory();
        startLogging();
    }

    ~TestModFolder() { stopLogging(); }

    /** The mods' logging opens files, which allocates: off while allocations are counted. */
    void startLogging() const { ::setenv ("TEZMO_TEST_MOD_LOG", logFile.getFullPathName().toRawUTF8(), 1); }
    static void stopLogging() { ::unsetenv ("TEZMO_TEST_MOD_LOG"); }

    /** Copies the built test mod into the folder under the given file name (its own by default). */
    juce::File addMod (const juce::String& mod, juce::String asName = {}) const
    {
        if (asName.isEmpty())
            asName = mod + ".so";
        const auto target = folder.getChildFile (asName);
        const auto built = juce::File (TEZMO_TEST_MODS_DIR).getChildFile (mod + ".so");
        EXPECT_TRUE (built.copyFileTo (target)) << built.getFullPathName();
        return target;
    }

    /** Loads a copy of the test mod, expecting no load error. */
    std::unique_ptr<AudioMod> load (const juce::String& mod) const
    {
        juce::String error;
        auto loaded = loadAudioMod (addMod (mod), 44100.0, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return loaded;
    }

    juce::StringArray calls() const
    {
        juce::StringArray lines;
        lines.addLines (logFile.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    int countCalls (const juce::String& line) const
    {
        int n = 0;
        for (const auto& l : calls())
            n += l == line ? 1 : 0;
        return n;
    }

    bool anyCallStartsWith (const juce::String& prefix) const
    {
        for (const auto& l : calls())
            if (l.startsWith (prefix))
                return true;
        return false;
    }

    const juce::File root, folder, logFile;
};

} // namespace tezmo::test
