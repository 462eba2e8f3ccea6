#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "Mods/AudioMods.h"
#include "TestPaths.h"

namespace tezmo::test
{

/** A mods folder of its own under the working directory, filled with copies of the test mods
    built from tests/mods, and the log every test mod appends its calls to ("<name> <call> args").

    The mods write to the file that TEZMO_TEST_MOD_LOG names, set once when the test process starts
    (see TestMain.cpp): the environment is never written while the program's threads may read it,
    since setenv can free the table a reading thread walks. That name is a link which the folder
    points at its own log while logging; without the link the mods log nothing. For the same
    reason the App Mods take what a test hands them (setArg) from files in the folder that
    TEZMO_TEST_MOD_ARGS names, which the folder empties as it starts and ends. */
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
        clearArgs();
    }

    ~TestModFolder()
    {
        stopLogging();
        clearArgs();
    }

    /** Hands the App Mods a named value for their calls from now on (see tests/mods/test_appmod.c),
        in place of the one before. */
    static void setArg (const juce::String& name, const juce::String& value)
    {
        const auto folder = argsFolder();
        ASSERT_NE (folder, juce::File()) << "TEZMO_TEST_MOD_ARGS is not set";
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (value, false, false, "\n")) << name;
    }

    /** The App Mods find no value of that name. */
    static void clearArg (const juce::String& name)
    {
        if (const auto folder = argsFolder(); folder != juce::File())
            folder.getChildFile (name).deleteFile();
    }

    static void clearArgs()
    {
        for (const auto& file : argsFolder().findChildFiles (juce::File::findFiles, false))
            file.deleteFile();
    }

    /** Points the mods' log at this folder's log, which keeps what it holds. The link is replaced
        in one step, so a mod logging meanwhile finds either log. Off while allocations are counted. */
    void startLogging() const
    {
        const auto link = logLink();
        ASSERT_NE (link, juce::File()) << "TEZMO_TEST_MOD_LOG is not set";
        ASSERT_TRUE (logFile.create());
        const auto next = link.getSiblingFile (link.getFileName() + ".next");
        ::unlink (next.getFullPathName().toRawUTF8());
        ASSERT_EQ (::symlink (logFile.getFullPathName().toRawUTF8(), next.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::rename (next.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    }

    static void stopLogging() { ::unlink (logLink().getFullPathName().toRawUTF8()); }

    /** The one name the mods log to, for the whole test process. */
    static juce::File logLink()
    {
        const char* path = std::getenv ("TEZMO_TEST_MOD_LOG");
        return path != nullptr && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    static juce::File argsFolder()
    {
        const char* path = std::getenv ("TEZMO_TEST_MOD_ARGS");
        return path != nullptr && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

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
