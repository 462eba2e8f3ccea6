// Files the user (or anything else) put in the program's folders that are not what they should
// be: JSON nested deep enough to exhaust the parser's stack, and names that are not UTF-8.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "Platform/FileNames.h"
#include "Platform/FilePatterns.h"
#include "Platform/FolderListing.h"
#include "Synth/SongLibrary.h"
#include "Themes/LanguageManager.h"
#include "Themes/RgbSettings.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"

using namespace tezmo;

namespace
{
    // Far deeper than the stack of any thread could parse recursively.
    std::string deeplyNested (const char* open = "[", int levels = 200000)
    {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += open;
        return text;
    }

    juce::File freshFolder (const juce::String& name)
    {
        auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        folder.deleteRecursively();
        EXPECT_TRUE (folder.createDirectory().wasOk());
        return folder;
    }

    // Creates a file whose name is the raw bytes given (which the framework cannot represent).
    void createRawNamedFile (const juce::File& folder, const std::string& rawName, const std::string& content)
    {
        const auto path = folder.getFullPathName().toStdString() + "/" + rawName;
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0) << path;
        ASSERT_EQ (::write (fd, content.data(), content.size()), (ssize_t) content.size());
        ::close (fd);
    }

    juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
}

TEST (JsonNesting, DepthIsCountedOutsideStringsOnly)
{
    struct Case { std::string text; int limit; bool within; };
    const Case cases[] = {
        { "[[[]]]", 3, true },
        { "[[[[]]]]", 3, false },
        { "{\"a\": {\"b\": [1, {\"c\": 2}]}}", 4, true },
        { "{\"a\": {\"b\": [1, {\"c\": 2}]}}", 3, false },
        { "[[], [], [], []]", 2, true },                   // siblings do not add up
        { "[\"[[[[[[\"]", 1, true },                        // brackets inside strings are text
        { "['[[[[[[']", 1, true },                          // so are those in single-quoted ones
        { "[\"\\\"[[[[\"]", 1, true },                      // an escaped quote does not end a string
        { "[\"\\\\\", [[[]]]]", 2, false },                 // an escaped backslash does
        { "]]]]][[", 1, false },                            // stray closers never lower the count
        { "", 0, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isJsonNestingWithin (juce::String::fromUTF8 (c.text.c_str()), c.limit), c.within) << c.text;

    // parseJson reads everything up to the limit and nothing beyond it.
    const auto atLimit = deeplyNested ("[", maxJsonNesting) + std::string ((size_t) maxJsonNesting, ']');
    EXPECT_TRUE (parseJson (atLimit).isArray());
    const auto beyond = deeplyNested ("[", maxJsonNesting + 1) + std::string ((size_t) maxJsonNesting + 1, ']');
    EXPECT_TRUE (parseJson (beyond).isVoid());
    EXPECT_TRUE (parseJson (deeplyNested ("{\"a\":")).isVoid());
    EXPECT_TRUE (parseJson (deeplyNested()).isVoid());
}

TEST (JsonLimits, NamesAndMembersAreCountedAsTheParserWouldMeetThem)
{
    struct Case { std::string text; int names; juce::int64 memberWork; bool within; };
    const Case cases[] = {
        { R"({"a": 1, "b": 2, "c": 3})", 3, 9, true },
        { R"({"a": 1, "b": 2, "c": 3})", 2, 9, false },              // three names
        { R"({"a": 1, "b": 2, "c": 3})", 3, 8, false },              // three members: 9
        { R"([{"a": 1, "b": 2}, {"a": 3, "b": 4}])", 2, 8, true },   // names met again count once
        { R"({"a": {"b": 1}, "c": {"b": 2}})", 3, 6, true },         // 2 * 2 + 1 + 1
        { R"({"a": {"b": 1}, "c": {"b": 2}})", 3, 5, false },
        { R"(["a", "b", "c", "d"])", 0, 0, true },                   // strings in arrays are values
        { R"({"a": "x:y", "b": 'c:d'})", 2, 4, true },               // colons inside strings are text
        { R"({"a":b": 1})", 1, 1, true },                           // an escaped quote does not end a name
        { R"({"a" : 1, "b"	:2})", 2, 4, true },                      // blanks before the colon
        { R"({"a": 1, "b": 2)", 2, 3, false },                       // an object left open still counts
        { "", 0, 0, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tezmo::isJsonWithinLimits (juce::String::fromUTF8 (c.text.c_str()), { maxJsonNesting, c.names, c.memberWork }),
                   c.within) << c.text;

    // Past the limits the parser is never reached (each would take it minutes): one object of too
    // many names, and objects of few names repeated until their members add up.
    juce::MemoryOutputStream manyNames, manyMembers;
    manyNames << "{";
    for (int i = 0; i <= tezmo::maxJsonNames; ++i)
        manyNames << (i > 0 ? "," : "") << "\"k" << i << "\":0";
    manyNames << "}";
    manyMembers << "[";
    for (int o = 0; o < 40; ++o)
    {
        manyMembers << (o > 0 ? "," : "") << "{";
        for (int i = 0; i < 6000; ++i)
            manyMembers << (i > 0 ? "," : "") << "\"k" << i << "\":0";
        manyMembers << "}";
    }
    manyMembers << "]";
    EXPECT_TRUE (parseJson (manyNames.toString()).isVoid());
    EXPECT_TRUE (parseJson (manyMembers.toString()).isVoid());
    EXPECT_TRUE (parseJson (R"([{"a": 1}, {"a": 2}])").isArray());
}

// At the program's own limits (other tests lower them): an object of 16384 different names is all
// the member work allowed, 16384 squared, and is read; one member more, of a name met already,
// passes the member work alone and is not.
TEST (JsonLimits, AtTheProgramsOwnLimitsTheMostNamesAndMembersAreReadAndOneMemberMoreIsNot)
{
    ASSERT_EQ (maxJsonNames, 16384);
    ASSERT_EQ (maxJsonMemberWork, (juce::int64) 16384 * 16384);
    juce::MemoryOutputStream object;
    object << "{";
    for (int i = 0; i < maxJsonNames; ++i)
        object << (i > 0 ? "," : "") << "\"k" << i << "\":0";
    object << "}";
    const auto atTheLimits = "[" + object.toString() + "]";
    const auto oneMore = "[" + object.toString() + ",{\"k0\":0}]";

    EXPECT_EQ (findJsonLimitPassed (atTheLimits), JsonRefusal::none);
    EXPECT_EQ (findJsonLimitPassed (oneMore), JsonRefusal::tooManyMembers);
    const auto read = parseJson (atTheLimits);
    ASSERT_TRUE (read.isArray());
    ASSERT_NE (read[0].getDynamicObject(), nullptr);
    EXPECT_EQ (read[0].getDynamicObject()->getProperties().size(), maxJsonNames);
    EXPECT_TRUE (parseJson (oneMore).isVoid());
}

TEST (JsonNesting, DeepFilesAreUnreadableNotFatal)
{
    const auto work = juce::File::getCurrentWorkingDirectory();
    const auto deep = juce::String (deeplyNested());

    // A save file: read as empty, and kept aside (not overwritten) at the next save.
    const auto saveFile = work.getChildFile (SaveStore::fileNames[0]);
    ASSERT_TRUE (saveFile.replaceWithText (juce::String (SaveStore::headerLine) + "\r\n{\"theme\": " + deep));
    {
        SaveStore store;
        EXPECT_FALSE (store.exportKey ("theme").exists());
        auto* doc = new juce::DynamicObject();
        doc->setProperty ("language", "English");
        ASSERT_TRUE (store.storeKey ("language", juce::var (doc)));
    }
    EXPECT_TRUE (work.getChildFile (juce::String (SaveStore::fileNames[0]) + ".unreadable").existsAsFile());
    EXPECT_TRUE (SaveStore::parseSaveText (saveFile.loadFileAsString()) != nullptr);

    // A staged file committed with deep content is refused, never stored as null over the saved
    // value: the owner is handed that value again.
    {
        SaveStore store;
        juce::StringArray told;
        store.onSaveRefused = [&] (const juce::String& message) { told.add (message); };
        auto* rgb = new juce::DynamicObject();
        rgb->setProperty ("mode", 2);
        ASSERT_TRUE (store.storeKey ("rgb", juce::var (rgb)));
        ASSERT_TRUE (store.getStagedFile ("rgb").replaceWithText (deep));
        EXPECT_FALSE (store.commitKey ("rgb"));
        EXPECT_EQ ((int) juce::JSON::parse (store.getStagedFile ("rgb").loadFileAsString())["mode"], 2);
        EXPECT_EQ ((int) SaveStore::parseSaveText (saveFile.loadFileAsString())->getProperty ("rgb")["mode"], 2);
        ASSERT_EQ (told.size(), 1);
        EXPECT_TRUE (told[0].contains ("512 levels")) << told[0];
    }

    // A language file is skipped; the others still load.
    const auto languages = freshFolder ("languages");
    ASSERT_TRUE (languages.getChildFile ("Deep.lang.json").replaceWithText ("{\"name\": \"Deep\", \"strings\": " + deep));
    ASSERT_TRUE (languages.getChildFile ("Pirate.lang.json").replaceWithText ("{\"strings\": {\"boardTab\": \"Deck\"}}"));
    LanguageManager manager;
    manager.loadUserLanguages (languages);
    EXPECT_EQ (manager.getLanguageNames(), juce::StringArray ("English", "Pirate.lang"));

    // A song file, or the songs document, is skipped.
    const auto songs = freshFolder ("songs");
    ASSERT_TRUE (songs.getChildFile ("deep.json").replaceWithText ("{\"steps\": " + deep));
    ASSERT_TRUE (songs.getChildFile ("fine.json").replaceWithText ("{\"steps\": [{\"note\": \"A4\"}]}"));
    const auto document = work.getChildFile ("arpSongs.json");
    ASSERT_TRUE (document.replaceWithText ("{\"Deep\": " + deep));
    const auto library = loadSongLibrary (document, songs);
    EXPECT_EQ (library.count ("deep"), 0u);
    EXPECT_EQ (library.count ("Deep"), 0u);
    EXPECT_EQ (library.count ("fine"), 1u);

    // A theme file is skipped; the colour-cycling document reads as none saved.
    const auto themes = freshFolder ("themes");
    ASSERT_TRUE (themes.getChildFile ("Deep.theme.json").replaceWithText ("{\"name\": \"Deep\", \"bg\": " + deep));
    ASSERT_TRUE (themes.getChildFile ("Fine.theme.json").replaceWithText ("{\"name\": \"Fine\"}"));
    ui::LookAndFeel lookAndFeel;
    ThemeManager themeManager (lookAndFeel);
    themeManager.loadUserThemes (themes);
    EXPECT_TRUE (themeManager.getThemeNames().contains ("Fine"));
    EXPECT_FALSE (themeManager.getThemeNames().contains ("Deep"));

    const auto rgb = work.getChildFile ("rgb.json");
    ASSERT_TRUE (rgb.replaceWithText ("{\"mode\": 2, \"stops\": " + deep));
    EXPECT_FALSE (RgbSettings::readFile (rgb).has_value());
}

TEST (FolderListing, SkipsNamesThatAreNotUtf8AndKeepsTheRest)
{
    const auto folder = freshFolder ("listing");
    createRawNamedFile (folder, "bad\xff\xfe.lang.json", "{\"name\": \"Bad\"}");
    createRawNamedFile (folder, "overlong\xc0\xaf.json", "{}");
    createRawNamedFile (folder, "surrogate\xed\xa0\x80.json", "{}");
    createRawNamedFile (folder, "cut\xe2\x82.json", "{}");
    createRawNamedFile (folder, "Fran\xc3\xa7" "ais.lang.json", "{\"strings\": {\"boardTab\": \"Tableau\"}}");
    createRawNamedFile (folder, "~home.json", "{}");
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("nowhere").createSymbolicLink (folder.getChildFile ("dangling"), true));
    ASSERT_TRUE (folder.getChildFile ("sub").createSymbolicLink (folder.getChildFile ("linked"), true));

    using platform::FolderEntries;
    const auto files = platform::listFolder (folder, FolderEntries::files);
    EXPECT_EQ (namesOf (files), juce::StringArray (juce::String::fromUTF8 ("Fran\xc3\xa7" "ais.lang.json"), "~home.json"));
    for (const auto& f : files)
        EXPECT_TRUE (f.isAChildOf (folder)) << f.getFullPathName(); // "~" is a name here, not the home folder
    EXPECT_EQ (namesOf (platform::listFolder (folder, FolderEntries::folders)), juce::StringArray ("linked", "sub"));
    EXPECT_EQ (platform::listFolder (folder, FolderEntries::filesAndFolders).size(), 4);
    EXPECT_TRUE (platform::listFolder (folder.getChildFile ("missing"), FolderEntries::filesAndFolders).isEmpty());
    EXPECT_TRUE (platform::listFolder (juce::File(), FolderEntries::filesAndFolders).isEmpty());

    // The folder scans go through it: the language in the badly named file is not loaded, the
    // others are, and the songs scan does the same.
    LanguageManager languages;
    languages.loadUserLanguages (folder);
    EXPECT_EQ (languages.getLanguageNames(), juce::StringArray ("English", juce::String::fromUTF8 ("Fran\xc3\xa7" "ais.lang")));

    const auto library = loadSongLibrary ({}, folder);
    EXPECT_EQ (library.count ("~home"), 1u);
    EXPECT_EQ (library.size(), 8u + 2u); // the built-ins, "~home" and the language file
}

TEST (FolderListing, Utf8Validation)
{
    const std::pair<std::string, bool> cases[] = {
        { "plain", true }, { "caf\xc3\xa9", true }, { "\xe2\x82\xac", true }, { "\xf0\x9f\x8e\xb5", true },
        { "\xf4\x8f\xbf\xbf", true },                          // U+10FFFF, the last code point
        { "\xff", false }, { "\x80", false }, { "\xc3", false }, { "\xe2\x82", false },
        { "\xc0\x80", false }, { "\xe0\x80\xaf", false },      // overlong forms
        { "\xed\xa0\x80", false },                             // a surrogate
        { "\xf4\x90\x80\x80", false },                         // past U+10FFFF
        { "\xc3\x28", false },                                 // a continuation byte missing
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ (platform::isValidUtf8 (bytes.data(), bytes.size()), valid) << testing::PrintToString (bytes);
}

TEST (FileNames, TextAfterTheLastSeparatorOfEitherKind)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // path, file name, without the last extension
        { "C:\\Users\\me\\Music\\horn.wav", "horn.wav", "horn" },
        { "/home/me/Deutsch.lang.json", "Deutsch.lang.json", "Deutsch.lang" },
        { "mods/songs\\riff.live.json", "riff.live.json", "riff.live" },
        { "plain", "plain", "plain" },
        { "dir/.json", ".json", "" },
        { "dir/", "", "" },
        { "", "", "" },
    };
    for (const auto& [path, name, stem] : cases)
    {
        EXPECT_EQ (platform::fileNameOf (path), name) << path;
        EXPECT_EQ (platform::fileNameWithoutLastExtension (path), stem) << path;
    }
}
