#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "FreshWorkingDirectory.h"
#include "NameHeavyFiles.h"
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
