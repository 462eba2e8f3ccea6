/*
 * Tests the shell's settings groups in three ways. The index tables turn a stored choice into a
 * buffer size or UI rate. Each group is read from JSON of any shape, with defaults for whatever is
 * absent. A group saved through SaveStore is read back by a new store from the file that owns its
 * key, with its properties written in a fixed order.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/SaveStore.h"
#include "App/ShellSettings.h"
#include "FreshWorkingDirectory.h"

using namespace tezmo;

// An index below zero reads as the first entry and one past the end as the last: -3 gives the same
// 0 samples as 0, and 9 the same 2048 as 6. The rate table does likewise, -1 giving 10 and 7
// giving 30.
TEST (ShellSettings, TablesClampTheirIndex)
{
    // The second loop reuses samples to hold the expected UI rate.
    struct Case { int index, samples; };
    for (const auto& c : { Case { -3, 0 }, Case { 0, 0 }, Case { 1, 64 }, Case { 2, 128 }, Case { 5, 1024 },
                           Case { 6, 2048 }, Case { 9, 2048 } })
        EXPECT_EQ (PerformanceSettings::bufferSizeFor (c.index), c.samples) << c.index;

    for (const auto& c : { Case { -1, 10 }, Case { 0, 10 }, Case { 1, 20 }, Case { 2, 30 }, Case { 7, 30 } })
        EXPECT_EQ (PerformanceSettings::uiRateFor (c.index), c.samples) << c.index;

    // The buffer item list has exactly numBufferSizes entries, one per table index, with index 0
    // the driver's own default.
    EXPECT_EQ (PerformanceSettings::bufferSizeItems().size(), PerformanceSettings::numBufferSizes);
    EXPECT_EQ (PerformanceSettings::bufferSizeItems()[0], "Auto (driver default)");
    EXPECT_EQ (PerformanceSettings::uiRateItems()[2], "High (30 Hz)");
}

TEST (ShellSettings, ReadingTakesWhatIsThereAndDefaultsTheRest)
{
    // A number far beyond int's range is kept as int max rather than replaced by a default, and a
    // string value is read as true; uiRateIndex is absent and takes its default of 1.
    const auto perf = PerformanceSettings::fromJson (juce::JSON::parse (R"({"bufferSizeIndex": 1e999, "reducedEffects": "yes"})"));
    EXPECT_EQ (perf.bufferSizeIndex, std::numeric_limits<int>::max()); // kept, clamped where applied
    EXPECT_TRUE (perf.reducedEffects);
    EXPECT_EQ (perf.uiRateIndex, 1);

    // Only the keys present are taken: lowLatency is read while the missing enabled stays false.
    const auto exp = ExperimentalSettings::fromJson (juce::JSON::parse (R"({"lowLatency": true})"));
    EXPECT_FALSE (exp.enabled);
    EXPECT_TRUE (exp.lowLatency);

    // Text that parses to no object (an array, null, a bare string or nothing) gives every group
    // its defaults, down to an empty mic name.
    for (const auto* text : { "[1, 2]", "null", "\"x\"", "" })
    {
        const auto json = juce::JSON::parse (text);
        EXPECT_EQ (PerformanceSettings::fromJson (json).uiRateIndex, 1) << text;
        EXPECT_FALSE (ExperimentalSettings::fromJson (json).enabled) << text;
        EXPECT_TRUE (DevicePrefs::fromJson (json).mic.isEmpty()) << text;
    }
}

TEST (ShellSettings, GroupsSurviveARestartInTheirSaveFile)
{
    // A fresh working directory makes SaveStore's files start absent, so what is read back can
    // only come from this test's saves.
    test::FreshWorkingDirectory work;
    {
        // Scoped so this store is gone before the files are read, as across a restart.
        SaveStore store;
        saveSettingsGroup (store, ExperimentalSettings { true, false, true, false });
        saveSettingsGroup (store, PerformanceSettings { 4, true, 2 });
        // A mic name built from UTF-8 bytes checks that the text comes back from the file exactly.
        saveSettingsGroup (store, DevicePrefs { juce::String (juce::CharPointer_UTF8 ("Mic \xc3\xa9")), "Out", "" });
    }

    // Properties in their fixed order, in the file that owns the key.
    const auto text = work.folder.getChildFile ("tezmo_behavior_prefs.json").loadFileAsString()
                    + work.folder.getChildFile ("tezmo_ui_prefs.json").loadFileAsString();
    // The two files are joined and positions compared, so each check holds only if the earlier key
    // is written first.
    EXPECT_LT (text.indexOf ("\"bufferSizeIndex\""), text.indexOf ("\"reducedEffects\""));
    EXPECT_LT (text.indexOf ("\"reducedEffects\""), text.indexOf ("\"uiRateIndex\""));
    EXPECT_LT (text.indexOf ("\"enabled\""), text.indexOf ("\"autoReclaimFocus\""));

    // A new store reads the saved files back; exportKey stages each key's stored data as a file
    // that loadSettingsGroup parses.
    SaveStore store;
    const auto exp = loadSettingsGroup<ExperimentalSettings> (store.exportKey (ExperimentalSettings::key));
    const auto perf = loadSettingsGroup<PerformanceSettings> (store.exportKey (PerformanceSettings::key));
    const auto dev = loadSettingsGroup<DevicePrefs> (store.exportKey (DevicePrefs::key));
    EXPECT_TRUE (exp.enabled && exp.lowLatency && ! exp.uncappedRgb && ! exp.autoReclaimFocus);
    EXPECT_EQ (perf.bufferSizeIndex, 4);
    EXPECT_TRUE (perf.reducedEffects);
    EXPECT_EQ (perf.uiRateIndex, 2);
    EXPECT_EQ (dev.mic, juce::String (juce::CharPointer_UTF8 ("Mic \xc3\xa9")));
    EXPECT_EQ (dev.out, "Out");

    // A missing staged file leaves the defaults.
    EXPECT_EQ (loadSettingsGroup<PerformanceSettings> (work.folder.getChildFile ("none.json")).uiRateIndex, 1);
}
