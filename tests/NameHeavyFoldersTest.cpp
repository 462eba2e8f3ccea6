#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "FreshWorkingDirectory.h"
#include "Mods/AppModHost.h"
#include "NameHeavyFiles.h"
#include "TestMods.h"
#include "Synth/SongLibrary.h"
#include "Themes/LanguageManager.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"

using tezmo::test::nameHeavyFileBytes;
using tezmo::test::nameHeavyFileCount;
using tezmo::test::nameHeavyJson;

// A dozen files of each kind a user is handed, each full of names no other file has: what each
// file means still reads, however many names around it. (Their time is in the benchmarks.)
TEST (NameHeavyFolders, ThemesLanguagesAndSongsReadTheirKeysAmongThousandsOfOtherNames)
{
    const tezmo::test::FreshWorkingDirectory work;
    const auto themesFolder = work.folder.getChildFile ("themes");
    const auto languagesFolder = work.folder.getChildFile ("languages");
    const auto songsFolder = work.folder.getChildFile ("songs");
    for (const auto& folder : { themesFolder, languagesFolder, songsFolder })
        ASSERT_TRUE (folder.createDirectory().wasOk());

    for (int i = 0; i < nameHeavyFileCount; ++i)
    {
        const auto n = juce::String (i);
        ASSERT_TRUE (themesFolder.getChildFile ("Heavy " + n + ".theme.json").replaceWithText (nameHeavyJson (
            i, nameHeavyFileBytes, "\"name\":\"Heavy " + n + "\",\"accent\":\"#ff1234" + juce::String::toHexString (i).paddedLeft ('0', 2)
                                       + "\",\"cursorStyle\":\"hand\",\"cursorSize\":40")));
        ASSERT_TRUE (languagesFolder.getChildFile ("Heavy " + n + ".lang.json").replaceWithText (nameHeavyJson (
            100 + i, nameHeavyFileBytes, "\"name\":\"Lang " + n + "\",\"strings\":" + nameHeavyJson (200 + i, 20000, "\"boardTab\":\"Brett " + n + "\""))));
        ASSERT_TRUE (songsFolder.getChildFile ("song " + n + ".json").replaceWithText (nameHeavyJson (
            300 + i, nameHeavyFileBytes, "\"loop\":false,\"steps\":[{\"note\":\"A" + n + "\",\"vel\":0.5}," + nameHeavyJson (400 + i, 1000, {}) + "]")));
    }

    tezmo::ui::LookAndFeel lookAndFeel;
    tezmo::ThemeManager themes (lookAndFeel);
    themes.loadUserThemes (themesFolder);
    tezmo::LanguageManager languages;
    languages.loadUserLanguages (languagesFolder);
    const auto songs = tezmo::loadSongLibrary (work.folder.getChildFile ("no songs document.json"), songsFolder);

    ASSERT_EQ (themes.getThemeNames().size(), 14 + nameHeavyFileCount);
    ASSERT_EQ (languages.getLanguageNames().size(), 1 + nameHeavyFileCount);
    for (int i = 0; i < nameHeavyFileCount; ++i)
    {
        const auto n = juce::String (i);
        tezmo::ThemePalette palette;
        ASSERT_TRUE (themes.getTheme ("Heavy " + n, palette));
        EXPECT_EQ (palette.accent, 0xff123400u + (juce::uint32) i);
        EXPECT_EQ (palette.accent2, palette.accent);
        EXPECT_EQ (palette.cursorStyle, "hand");
        EXPECT_EQ (palette.cursorSize, 40);

        ASSERT_TRUE (languages.setLanguage ("Lang " + n));
        EXPECT_EQ (languages.translate ("boardTab"), "Brett " + n);
        EXPECT_EQ (languages.translate ("speak"), "Speak");

        const auto& song = songs.at ("song " + n);
        EXPECT_FALSE (song.loop);
        ASSERT_EQ (song.steps.size(), 2u);
        EXPECT_EQ (song.steps[0].note, "A" + n);
        EXPECT_EQ (song.steps[0].vel, 0.5f);
        EXPECT_EQ (song.steps[1].note, "C4"); // an object of other names is a step of defaults
    }
}

// A dozen App Mods, each reading a setting as it starts from a settings file full of names no other
// file has (at the top and in an object inside). A mod may ask for any of them, so all are read:
// every mod gets its value, and what it sets is written back with every other name of the file, in
// its place and in the bytes it had.
TEST (NameHeavyFolders, AppModSettingsReadAndWriteBackAmongThousandsOfOtherNames)
{
    const tezmo::test::FreshWorkingDirectory work;
    const tezmo::test::TestModFolder mods ("name-heavy-appmods");
    const auto settingsFolder = mods.folder.getChildFile (".moddata");
    ASSERT_TRUE (settingsFolder.createDirectory().wasOk());

    juce::StringArray written;
    for (int i = 0; i < nameHeavyFileCount; ++i)
    {
        const auto name = "Mod " + juce::String (i) + ".so";
        mods.addMod ("AppReadsAtInit", name);
        written.add (nameHeavyJson (500 + i, nameHeavyFileBytes,
                                    "\"greeting\":\"hello " + juce::String (i) + "\",\"more\":" + nameHeavyJson (600 + i, 8000, {})));
        ASSERT_TRUE (settingsFolder.getChildFile (name + ".json").replaceWithText (written[i]));
    }

    tezmo::AppModHost host;
    host.loadAll (mods.folder, nullptr);
    ASSERT_EQ (host.mods.size(), (size_t) nameHeavyFileCount);
    for (int i = 0; i < nameHeavyFileCount; ++i)
        EXPECT_EQ (mods.countCalls ("AppReadsAtInit init get_setting 1 hello " + juce::String (i)), 1) << i;

    for (auto& mod : host.mods)
    {
        const auto i = mod->fileName.fromFirstOccurrenceOf ("Mod ", false, false).getIntValue();
        host.runAction (*mod, 1, 0); // a new key: "city"
        ASSERT_TRUE (host.setSetting (*mod, "greeting", "hi"));
        ASSERT_TRUE (host.writePendingSettings (0));
        const auto expected = written[i].replace ("\"hello " + juce::String (i) + "\"", "\"hi\"").dropLastCharacters (1)
                              + ",\"city\":\"Oslo\"}";
        EXPECT_TRUE (settingsFolder.getChildFile (mod->fileName + ".json").loadFileAsString() == expected) << mod->fileName;
    }
}
