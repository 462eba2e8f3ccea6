/*
 * Tests the FX preset store over a SaveStore in the process's working folder: trimmed names on
 * save, getNames sorted without regard to case, replacement in place, partial loads, recovery from
 * a bad or deleted staged file, and removal by exact name. SetUp deletes every SaveStore file
 * before it builds a Program. restart() destroys the Program and makes a new one, so the store
 * after it sees only what the earlier one left on disk. One default params block serves all saves
 * in a test unless the test changes it.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>

#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "Audio/FxParams.h"
#include "Audio/FxPresets.h"

using tezmo::FxParams;
using tezmo::FxPresetStore;
using tezmo::SaveStore;

namespace
{
    // A save store over this test process's own working folder, and the preset store on the
    // key's staged file, as the main component makes them at start.
    struct Program
    {
        // Declared before presets: members are built in declaration order, and the presets
        // initialiser calls into saveStore.
        SaveStore saveStore;
        FxPresetStore presets { saveStore, saveStore.exportKey (FxPresetStore::key) };
    };

    class FxPresetsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Clears files left by earlier tests or runs so each test starts with no presets.
            for (const auto* name : SaveStore::fileNames)
                juce::File::getCurrentWorkingDirectory().getChildFile (name).deleteFile();
            program = std::make_unique<Program>();
        }

        void restart()
        {
            // The old Program is destroyed before the new one is made, so two stores are never
            // open over the same files at once.
            program.reset();
            program = std::make_unique<Program>();
        }

        FxPresetStore& presets() { return program->presets; }

        // Reads the document's member order as stored, unlike getNames, which sorts.
        juce::StringArray documentOrder()
        {
            juce::StringArray names;
            const auto document = presets().readDocument();
            for (const auto& p : document.getDynamicObject()->getProperties())
                names.add (p.name.toString());
            return names;
        }

        std::unique_ptr<Program> program;
        FxParams params;
    };
}

TEST_F (FxPresetsTest, NamesAreSortedIgnoringCaseAndTrimmedOnSave)
{
    // save returns the name it stored under; these names need no trimming, so each comes back
    // unchanged.
    for (auto* name : { "b", "A", "a", "C" })
        EXPECT_EQ (presets().save (name, params), name);

    const auto names = presets().getNames();
    ASSERT_EQ (names.size(), 4);
    // "A" and "a" compare equal without case, so either order is accepted.
    EXPECT_TRUE ((names[0] == "A" && names[1] == "a") || (names[0] == "a" && names[1] == "A")) << names.joinIntoString (",");
    EXPECT_EQ (names[2], "b");
    EXPECT_EQ (names[3], "C");

    // Surrounding white space goes; a blank name stores nothing.
    EXPECT_EQ (presets().save ("  Deep one \t", params), "Deep one");
    // A blank name returns an empty string and stores nothing; the count of 5 below confirms it.
    EXPECT_EQ (presets().save ("   ", params), juce::String());
    EXPECT_EQ (presets().save ({}, params), juce::String());
    EXPECT_EQ (presets().getNames().size(), 5);
    EXPECT_TRUE (presets().getNames().contains ("Deep one"));
}

TEST_F (FxPresetsTest, SavingUnderAnExistingNameReplacesItInPlace)
{
    params.pitch.store (3.0f);
    presets().save ("first", params);
    presets().save ("second", params);

    params.pitch.store (-7.0f);
    presets().save ("first", params);

    // Saving "first" again keeps its place ahead of "second" and does not append a new member.
    EXPECT_EQ (documentOrder(), juce::StringArray ({ "first", "second" }));

    FxParams loaded;
    ASSERT_TRUE (presets().load ("first", loaded));
    EXPECT_FLOAT_EQ (loaded.pitch.load(), -7.0f);

    // Every keyed field is stored.
    const auto stored = presets().readDocument().getProperty ("second", {});
    // A stored preset holds one member per key, 131 in all.
    EXPECT_EQ (stored.getDynamicObject()->getProperties().size(), FxParams::keys().size());
}

TEST_F (FxPresetsTest, LoadAppliesOnlyTheKeysPresentAndIgnoresEntriesThatAreNotObjects)
{
    // Written straight to the staged file, so the store must cope with entries it did not write
    // itself.
    ASSERT_TRUE (tezmo::saveJsonFile (presets().getFile(), juce::JSON::parse (
        R"({ "partial": { "pitch": 5 }, "broken": [ 1, 2 ], "number": 4, "loud": { "bitcrush": 40 } })")));

    params.reverbMix.store (0.7f);
    params.bitcrush.store (2.0f);
    ASSERT_TRUE (presets().load ("partial", params));
    EXPECT_FLOAT_EQ (params.pitch.load(), 5.0f);
    EXPECT_FLOAT_EQ (params.reverbMix.load(), 0.7f);
    EXPECT_FLOAT_EQ (params.bitcrush.load(), 2.0f);

    // Non-object entries, an absent name and the empty name all return false and leave pitch at
    // the 5 loaded above.
    for (auto* name : { "broken", "number", "missing", "" })
    {
        EXPECT_FALSE (presets().load (name, params)) << name;
        EXPECT_FLOAT_EQ (params.pitch.load(), 5.0f) << name;
    }

    // Out-of-range values are stored as they are; the rack decides what its slider shows.
    ASSERT_TRUE (presets().load ("loud", params));
    EXPECT_FLOAT_EQ (params.bitcrush.load(), 40.0f);
}

TEST_F (FxPresetsTest, AStagedFileThatIsNoObjectReadsEmptyAndIsReplacedByTheNextSave)
{
    presets().save ("old", params);

    // An array, text that is not JSON and an empty file each read as no presets.
    for (const char* text : { "[1,2]", "not json", "" })
    {
        ASSERT_TRUE (tezmo::replaceFileWithText (presets().getFile(), text));
        EXPECT_TRUE (presets().getNames().isEmpty()) << text;
    }

    presets().save ("new", params);
    EXPECT_EQ (presets().getNames(), juce::StringArray ({ "new" }));

    // After the restart only "new" is left: the save replaced the bad file, and "old" did not come
    // back.
    restart();
    EXPECT_EQ (presets().getNames(), juce::StringArray ({ "new" }));
}

TEST_F (FxPresetsTest, PresetsSurviveARestartAndADeletedStagedFile)
{
    params.pitch.store (4.0f);
    presets().save ("keep", params);
    presets().save ("other", params);

    restart();
    EXPECT_EQ (presets().getNames(), juce::StringArray ({ "keep", "other" }));

    // A temp-folder cleaner took the staged file: the saved presets come back, and a change
    // made now keeps every other preset.
    ASSERT_TRUE (presets().getFile().deleteFile());
    EXPECT_EQ (presets().getNames(), juce::StringArray ({ "keep", "other" }));

    // The file is deleted before a save and again before a remove; after the restart both changes
    // are present and "keep" is intact.
    ASSERT_TRUE (presets().getFile().deleteFile());
    presets().save ("third", params);
    ASSERT_TRUE (presets().getFile().deleteFile());
    presets().remove ("other");

    restart();
    EXPECT_EQ (presets().getNames(), juce::StringArray ({ "keep", "third" }));

    FxParams loaded;
    ASSERT_TRUE (presets().load ("keep", loaded));
    EXPECT_FLOAT_EQ (loaded.pitch.load(), 4.0f);
}

TEST_F (FxPresetsTest, RemoveTakesOnlyTheExactName)
{
    for (auto* name : { "Robot", "robot", "Radio" })
        presets().save (name, params);

    // Removal compares names exactly: "ROBOT" and the empty name match nothing.
    presets().remove ("ROBOT");
    presets().remove ("");
    EXPECT_EQ (presets().getNames().size(), 3);

    presets().remove ("robot");
    // Removing one entry keeps the others in their stored order.
    EXPECT_EQ (documentOrder(), juce::StringArray ({ "Robot", "Radio" }));
}
