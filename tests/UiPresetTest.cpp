/*
 * Checks the UI preset manager against seven named styles: each preset's exact field values, the
 * alphabetical list of names, the rule that unknown names change nothing, reading a selection out
 * of a JSON file, and saving and restoring the selection through a SaveStore across two manager
 * lifetimes. The fixture runs each test in a fresh temporary directory that it makes the working
 * directory, so anything written by relative path lands there and is deleted in TearDown. Tests
 * read and write the process-wide UiStyle::current directly, with the StyleGuard base set up first
 * and torn down last around that shared state.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/SaveStore.h"
#include "PainterTestUtil.h"
#include "Themes/UiPresetManager.h"

using namespace painter_test;
using tezmo::UiPresetManager;
using tezmo::UiStyle;

namespace
{
    class UiPresets : public StyleGuard
    {
    protected:
        void SetUp() override
        {
            StyleGuard::SetUp();
            previousDir = juce::File::getCurrentWorkingDirectory();
            // getNonexistentChildFile picks a name not yet taken, so a leftover directory from an
            // earlier run cannot collide with this one.
            dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("uipreset", "", false);
            // ASSERT inside SetUp stops the test before any file work if the directory could not
            // be made.
            ASSERT_TRUE (dir.createDirectory().wasOk());
            dir.setAsCurrentWorkingDirectory();
        }

        void TearDown() override
        {
            // The old working directory is restored before the temporary one is deleted, so the
            // process never sits in a removed directory.
            previousDir.setAsCurrentWorkingDirectory();
            dir.deleteRecursively();
            StyleGuard::TearDown();
        }

        juce::File previousDir, dir;
    };

    // Arguments follow the field order of the assignments below; for example the "Default" row
    // sets cornerRadius 10, borderWidth 1, gradients on, glow 1, font scale 1, glass off with
    // opacity 0.55, angle 90, and every other effect off or zero.
    UiStyle make (float radius, float border, bool gradients, float glow, float font, bool glass, float glassOpacity,
                  float angle, bool pills, float shadow, bool scanlines, float grain, bool ring, float vignette)
    {
        UiStyle s;
        s.cornerRadius = radius; s.borderWidth = border; s.gradientFills = gradients; s.glowStrength = glow;
        s.fontScale = font; s.glassPanels = glass; s.glassOpacity = glassOpacity; s.gradientAngle = angle;
        s.pillShapes = pills; s.shadowStrength = shadow; s.scanlines = scanlines; s.grainAmount = grain;
        s.outerRing = ring; s.vignette = vignette;
        return s;
    }
}

TEST_F (UiPresets, SevenPresetsWithTheirValues)
{
    const std::pair<const char*, UiStyle> expected[] = {
        { "Default",       make (10, 1, true, 1, 1, false, 0.55f, 90, false, 0, false, 0, false, 0) },
        { "Blueprint",     make (4, 1.5f, false, 0.3f, 1, false, 0.55f, 90, false, 0, false, 0, false, 0) },
        { "Holotech",      make (18, 1, true, 2, 1.05f, false, 0.55f, 120, false, 0.5f, false, 0, true, 0) },
        { "Vapor Deck",    make (20, 1.4f, true, 1.6f, 1, true, 0.45f, 60, true, 0.4f, false, 0, false, 0) },
        { "Obsidian",      make (8, 1, false, 0, 1, false, 0.55f, 90, false, 1.1f, false, 0, false, 0) },
        { "Arcade Cab",    make (1, 2, false, 1, 1, false, 0.55f, 90, false, 0.3f, true, 0.45f, false, 0.65f) },
        { "Paper Console", make (12, 1, false, 0, 1, false, 0.55f, 90, false, 0.2f, false, 0.2f, false, 0) },
    };

    UiPresetManager manager;
    EXPECT_EQ (manager.getCurrentName(), "Default");
    // The names are expected in alphabetical order, not table order, which puts "Default" third.
    EXPECT_EQ (manager.getPresetNames(),
               juce::StringArray ({ "Arcade Cab", "Blueprint", "Default", "Holotech", "Obsidian", "Paper Console", "Vapor Deck" }));

    // A style made without values, and the initial process-wide style, are "Default".
    EXPECT_TRUE (UiStyle() == expected[0].second);

    // Each preset is compared whole through UiStyle's operator==, so any single field that differs
    // fails, and the name is streamed into the failure message.
    for (const auto& [name, style] : expected)
    {
        ASSERT_TRUE (manager.applyPreset (name)) << name;
        EXPECT_TRUE (UiStyle::current == style) << name;
        EXPECT_EQ (manager.getCurrentName(), name);
    }

    // Applying replaces the style whole: back from the one with every effect on.
    ASSERT_TRUE (manager.applyPreset ("Arcade Cab"));
    // Going from the preset with scanlines, grain and vignette to Default proves those fields are
    // reset rather than left over.
    ASSERT_TRUE (manager.applyPreset ("Default"));
    EXPECT_TRUE (UiStyle::current == expected[0].second);
}

TEST_F (UiPresets, UnknownNamesChangeNothing)
{
    UiPresetManager manager;
    ASSERT_TRUE (manager.applyPreset ("Obsidian"));
    const auto before = UiStyle::current;

    // The names cover a case mismatch, an unknown name, the empty string and a trailing space, so
    // matching must be exact.
    for (const char* name : { "default", "Nope", "", "obsidian " })
    {
        EXPECT_FALSE (manager.applyPreset (name)) << name;
        EXPECT_TRUE (UiStyle::current == before) << name;
        EXPECT_EQ (manager.getCurrentName(), "Obsidian") << name;
    }
}

TEST_F (UiPresets, ReadSelection)
{
    const auto file = dir.getChildFile ("uiPreset.json");
    // Only a top-level object whose "uiPreset" member is a string yields a name; another key, an
    // array, text that does not parse and a non-string value all read as the empty string.
    const std::pair<const char*, const char*> cases[] = {
        { "{\"uiPreset\": \"Holotech\"}", "Holotech" },
        { "{\"other\": \"Holotech\"}", "" },
        { "[\"Holotech\"]", "" },
        { "not json", "" },
        { "{\"uiPreset\": {\"x\": 1}}", "" },
    };
    for (const auto& [text, name] : cases)
    {
        file.replaceWithText (text);
        EXPECT_EQ (UiPresetManager::readSelection (file), name) << text;
    }

    // A missing file, a directory and a default-constructed File also read as empty rather than
    // failing.
    EXPECT_EQ (UiPresetManager::readSelection (dir.getChildFile ("missing.json")), "");
    EXPECT_EQ (UiPresetManager::readSelection (dir), "");
    EXPECT_EQ (UiPresetManager::readSelection (juce::File()), "");
}

TEST_F (UiPresets, SelectionSurvivesARestart)
{
    {
        // First start: nothing saved, so "Default".
        tezmo::SaveStore store;
        UiPresetManager manager;
        // cornerRadius is spoiled first so that restoring with nothing saved must visibly put back
        // the UiStyle() values.
        UiStyle::current.cornerRadius = 99;
        manager.restoreSelection (store);
        EXPECT_TRUE (UiStyle::current == UiStyle());

        ASSERT_TRUE (manager.applyPreset ("Vapor Deck"));
        ASSERT_TRUE (manager.saveSelection (store));
    }

    // The shared style is reset between the two starts, so the second block's expectations can
    // only be met by restoreSelection.
    UiStyle::current = UiStyle();
    {
        // A new store and manager model a restart: the selection must come from what saveSelection
        // stored.
        tezmo::SaveStore store;
        UiPresetManager manager;
        manager.restoreSelection (store);
        EXPECT_EQ (manager.getCurrentName(), "Vapor Deck");
        EXPECT_TRUE (UiStyle::current.glassPanels);
        EXPECT_TRUE (UiStyle::current.pillShapes);
    }

    // A saved name that no longer exists leaves the Default values.
    tezmo::SaveStore store;
    // The stored document has the same shape readSelection accepts, under key "uiPreset", but
    // names a preset that does not exist.
    ASSERT_TRUE (store.storeKey ("uiPreset", juce::JSON::parse ("{\"uiPreset\": \"Gone\"}")));
    UiStyle::current = UiStyle();
    UiPresetManager manager;
    manager.restoreSelection (store);
    EXPECT_EQ (manager.getCurrentName(), "Default");
    EXPECT_TRUE (UiStyle::current == UiStyle());
}
