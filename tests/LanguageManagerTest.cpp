/*
 * Checks the language manager end to end: the built-in English table, user language files loaded
 * from a folder, the choice of the language in force, the small selection document, and the
 * reporting of files refused for the JSON limits. Each test writes its files into a freshly
 * emptied folder under the working directory, builds its own manager, loads or reloads that folder
 * and then checks names and translations. Tests that share a folder name rely on freshFolder
 * wiping it first, so files from an earlier test never show up in a later one.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Themes/LanguageManager.h"

using tezmo::LanguageManager;

namespace
{
    // Deletes whatever is already there before recreating the folder, so each test sees only the
    // files it writes itself.
    juce::File freshFolder (const juce::String& name)
    {
        auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        folder.deleteRecursively();
        folder.createDirectory();
        return folder;
    }

    // As a gtest fatal assertion inside a void helper, a failed write returns only from this
    // helper; the calling test carries on and fails on its later expectations.
    void write (const juce::File& folder, const juce::String& fileName, const juce::String& text)
    {
        ASSERT_TRUE (folder.getChildFile (fileName).replaceWithText (text));
    }
}

TEST (LanguageManager, EnglishIsBuiltInAndUnknownIdsShowThemselves)
{
    LanguageManager languages;
    // A manager with no folder loaded lists English alone and has it selected.
    EXPECT_EQ (languages.getLanguageNames(), juce::StringArray ("English"));
    EXPECT_EQ (languages.getCurrentLanguageName(), "English");

    // The last two cases show that an id with no text, even an empty one, comes back unchanged as
    // its own label.
    const std::pair<const char*, const char*> cases[] =
    {
        { "boardTab", "Board" }, { "themeCreatorTab", "Themes" }, { "support", "Support / Discord" },
        { "fxSavePreset", "Save Preset..." }, { "loadBackground", "Load Background Image/GIF" },
        { "stopTts", "Stop TTS" }, { "noSuchButton", "noSuchButton" }, { "", "" },
    };
    for (const auto& [id, text] : cases)
        EXPECT_EQ (languages.translate (id), text) << id;

    // Every labelled button has an English text of its own.
    for (const auto& id : LanguageManager::getElementIds())
        EXPECT_NE (languages.translate (id), id) << id;
    // Pins the order of the element ids: boardTab comes first and ttsTab is eighth.
    EXPECT_EQ (LanguageManager::getElementIds()[0], "boardTab");
    EXPECT_EQ (LanguageManager::getElementIds()[7], "ttsTab");
}

TEST (LanguageManager, LanguageFileRelabelsAndFallsBackToEnglish)
{
    const auto folder = freshFolder ("languages");
    // With no "name" key the listed name is the file name less its last extension, here
    // "Deutsch.lang". Empty, number, boolean and null values fall back to English, a repeated key
    // keeps its later value, and unknown ids are simply not used.
    write (folder, "Deutsch.lang.json", R"({ "strings": {
        "boardTab": "Brett", "fxRackTab": "", "settingsTab": 5, "modsTab": true, "synthTab": null,
        "speak": "Sprich", "speak": "Sprechen", "notAButton": "x" } })");
    // Shows that an upper-case extension is still picked up and that the "name" key, with its JSON
    // escape, gives the listed name.
    write (folder, "FRENCH.LANG.JSON", R"({ "name": "Fran\u00e7ais", "strings": { "boardTab": "Tableau" } })");
    // An empty name falls back to the file name, and "strings" given as an array yields no
    // translations.
    write (folder, "Empty.lang.json", R"({ "name": "", "strings": [ "boardTab", "x" ] })");
    // Truncated JSON, a top-level array, a file without the .lang.json ending and a directory with
    // that ending are all passed over; none of them appears in the names below.
    write (folder, "broken.lang.json", R"({ "name": "Broken", "strings": { "boardTab": )");
    write (folder, "array.lang.json", R"([ { "name": "Array" } ])");
    write (folder, "notes.json", R"({ "name": "Notes" })");
    folder.getChildFile ("folder.lang.json").createDirectory();

    LanguageManager languages;
    languages.loadUserLanguages (folder);

    // English stays first, followed by the three usable files in the order expected here.
    EXPECT_EQ (languages.getLanguageNames(),
               juce::StringArray ("English", "Deutsch.lang", "Empty.lang", juce::String (juce::CharPointer_UTF8 ("Fran\xc3\xa7" "ais"))));

    ASSERT_TRUE (languages.setLanguage ("Deutsch.lang"));
    EXPECT_EQ (languages.getCurrentLanguageName(), "Deutsch.lang");

    const std::pair<const char*, const char*> cases[] =
    {
        { "boardTab", "Brett" },          // translated
        { "fxRackTab", "FX Rack" },       // empty text
        { "settingsTab", "Settings" },    // number
        { "modsTab", "Mods" },            // boolean
        { "synthTab", "Synth" },          // null
        { "speak", "Sprechen" },          // the later of two equal keys
        { "stopTts", "Stop TTS" },        // not in the file
        { "unknownId", "unknownId" },
    };
    for (const auto& [id, text] : cases)
        EXPECT_EQ (languages.translate (id), text) << id;

    // Empty.lang has no usable strings, so every id shows its English text.
    ASSERT_TRUE (languages.setLanguage ("Empty.lang"));
    EXPECT_EQ (languages.translate ("boardTab"), "Board");

    ASSERT_TRUE (languages.setLanguage (juce::String (juce::CharPointer_UTF8 ("Fran\xc3\xa7" "ais"))));
    EXPECT_EQ (languages.translate ("boardTab"), "Tableau");
}

// setLanguage matches names exactly, so a different case, an unknown name or an empty one returns
// false and leaves the current table selected.
TEST (LanguageManager, UnknownOrMiscasedNameLeavesTheLanguageInForce)
{
    const auto folder = freshFolder ("languages");
    write (folder, "pirate.lang.json", R"({ "name": "Pirate", "strings": { "boardTab": "Plank" } })");

    LanguageManager languages;
    languages.loadUserLanguages (folder);
    ASSERT_TRUE (languages.setLanguage ("Pirate"));

    for (const auto* name : { "pirate", "Klingon", "" })
        EXPECT_FALSE (languages.setLanguage (name)) << name;

    EXPECT_EQ (languages.getCurrentLanguageName(), "Pirate");
    EXPECT_EQ (languages.translate ("boardTab"), "Plank");

    // Loading a folder that does not exist adds nothing and removes nothing already loaded.
    languages.loadUserLanguages (folder.getChildFile ("missing"));
    EXPECT_EQ (languages.getLanguageNames(), juce::StringArray ("English", "Pirate"));
}

// Two files claiming the same name in different folders: the later load replaces the earlier table
// whole. A user file named English is listed, yet never takes the place of the built-in texts.
TEST (LanguageManager, SameNameReplacesWholeTableAndEnglishNameNeverShadowsBuiltIn)
{
    const auto first = freshFolder ("first");
    write (first, "a.lang.json", R"({ "name": "Pirate", "strings": { "boardTab": "Plank", "speak": "Arr" } })");
    write (first, "fake.lang.json", R"({ "name": "English", "strings": { "boardTab": "Fake" } })");
    const auto second = freshFolder ("second");
    write (second, "b.lang.json", R"({ "name": "Pirate", "strings": { "fxRackTab": "Cannons" } })");

    LanguageManager languages;
    languages.loadUserLanguages (first);
    languages.loadUserLanguages (second);

    // English appears twice, once built in and once for fake.lang.json, while Pirate is listed
    // once because the second folder replaced it.
    EXPECT_EQ (languages.getLanguageNames(), juce::StringArray ("English", "English", "Pirate"));

    ASSERT_TRUE (languages.setLanguage ("Pirate"));
    EXPECT_EQ (languages.translate ("fxRackTab"), "Cannons");
    EXPECT_EQ (languages.translate ("boardTab"), "Board");   // not merged with the earlier table

    ASSERT_TRUE (languages.setLanguage ("English"));
    EXPECT_EQ (languages.translate ("boardTab"), "Board");
}

// A reload parses the folder again, keeps the selected language if a file still offers its name,
// and otherwise falls back to English.
TEST (LanguageManager, ReloadKeepsTheLanguageOrFallsBackToEnglish)
{
    const auto folder = freshFolder ("languages");
    write (folder, "pirate.lang.json", R"({ "name": "Pirate", "strings": { "boardTab": "Plank" } })");
    write (folder, "other.lang.json", R"({ "name": "Other" })");

    LanguageManager languages;
    languages.loadUserLanguages (folder);
    ASSERT_TRUE (languages.setLanguage ("Pirate"));

    write (folder, "pirate.lang.json", R"({ "name": "Pirate", "strings": { "boardTab": "Deck" } })");
    languages.reloadUserLanguages (folder);
    EXPECT_EQ (languages.getCurrentLanguageName(), "Pirate");
    EXPECT_EQ (languages.translate ("boardTab"), "Deck");

    ASSERT_TRUE (folder.getChildFile ("pirate.lang.json").deleteFile());
    languages.reloadUserLanguages (folder);
    EXPECT_EQ (languages.getCurrentLanguageName(), "English");
    EXPECT_EQ (languages.translate ("boardTab"), "Board");
    // The deleted file's name is gone, while Other stays listed even though it has no strings.
    EXPECT_EQ (languages.getLanguageNames(), juce::StringArray ("English", "Other"));
}

TEST (LanguageManager, SelectionDocument)
{
    const auto work = juce::File::getCurrentWorkingDirectory();
    const auto file = work.getChildFile ("language.json");

    ASSERT_TRUE (LanguageManager::writeSelection (file, "Pirate"));
    EXPECT_EQ (LanguageManager::readSelection (file), "Pirate");
    // The stored document is a single "language" key, laid out with CRLF line ends and a two-space
    // indent.
    EXPECT_EQ (file.loadFileAsString(), "{\r\n  \"language\": \"Pirate\"\r\n}");

    ASSERT_TRUE (LanguageManager::writeSelection (file, "X"));   // replaced, not appended to
    EXPECT_EQ (LanguageManager::readSelection (file), "X");

    // For each of these, readSelection returns an empty string: broken JSON, a non-object, a
    // missing key, a non-string value and an empty file.
    const std::pair<const char*, const char*> unreadable[] =
    {
        { "corrupt.json", "{ \"language\": " },
        { "array.json", "[ \"Pirate\" ]" },
        { "nokey.json", "{ \"theme\": \"Pirate\" }" },
        { "object.json", "{ \"language\": { \"name\": \"Pirate\" } }" },
        { "list.json", "{ \"language\": [ \"Pirate\" ] }" },
        { "empty.json", "" },
    };
    for (const auto& [name, text] : unreadable)
    {
        const auto f = work.getChildFile (name);
        ASSERT_TRUE (f.replaceWithText (text));
        EXPECT_EQ (LanguageManager::readSelection (f), "") << name;
    }

    // A missing file, a directory and a default File all read as an empty selection too.
    EXPECT_EQ (LanguageManager::readSelection (work.getChildFile ("missing.json")), "");
    EXPECT_EQ (LanguageManager::readSelection (work), "");
    EXPECT_EQ (LanguageManager::readSelection (juce::File()), "");
}

// A language file past the JSON limits is told with its path, once: a reload that finds it
// refused again is quiet.
TEST (LanguageManager, LanguageFilesRefusedForTheLimitsAreToldOnce)
{
    const auto folder = freshFolder ("languages");
    juce::MemoryOutputStream manyNames;
    // Along with name, strings and boardTab, the loop adds maxJsonNames more keys, so the file
    // holds more distinct names than the limit allows.
    manyNames << R"({ "name": "Many", "strings": { "boardTab": "Brett" })";
    for (int i = 0; i < tezmo::maxJsonNames; ++i)
        manyNames << ", \"n" << i << "\": 0";
    write (folder, "many.lang.json", manyNames.toString() + "}");
    write (folder, "pirate.lang.json", R"({ "name": "Pirate" })");

    LanguageManager languages;
    juce::StringArray told;
    // Collects only the message; the second argument is not checked here.
    languages.onFilesRefused = [&] (const juce::String& message, const juce::String&) { told.add (message); };
    languages.loadUserLanguages (folder);
    ASSERT_EQ (told.size(), 1);
    // The message passed to the callback is exactly the one refusedFilesMessage builds for this
    // single file and refusal kind.
    EXPECT_EQ (told[0], LanguageManager::refusedFilesMessage ({ { folder.getChildFile ("many.lang.json"), tezmo::JsonRefusal::tooManyNames } }));
    EXPECT_TRUE (told[0].contains (folder.getChildFile ("many.lang.json").getFullPathName())) << told[0];
    EXPECT_TRUE (told[0].contains ("more than 16384 different names")) << told[0];
    // The refused file is not listed, while the other file in the same folder still loads.
    EXPECT_EQ (languages.getLanguageNames(), juce::StringArray ("English", "Pirate"));

    // The reload refuses the same file again, but no second message is sent.
    languages.reloadUserLanguages (folder);
    EXPECT_EQ (told.size(), 1);
}
