#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "FreshWorkingDirectory.h"
#include "LoweredReaderLimits.h"
#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "Themes/RefusedFiles.h"

using tezmo::JsonRefusal;
using tezmo::SaveStore;

// What a refused save tells the user: what it keeps in the user's words (never the key the save
// file knows it by), the limit it passed, and that the value saved before is kept only when there
// is one.
namespace
{
    const JsonRefusal everyRefusal[] = { JsonRefusal::tooLarge, JsonRefusal::tooDeep, JsonRefusal::tooManyNames,
                                         JsonRefusal::tooManyMembers };

    // The limit as the text must name it.
    juce::String limitWords (JsonRefusal refusal, juce::int64 maxBytes = tezmo::maxSaveFileBytes)
    {
        switch (refusal)
        {
            case JsonRefusal::tooLarge:       return juce::String (maxBytes / (1024 * 1024)) + " MB";
            case JsonRefusal::tooDeep:        return juce::String (tezmo::maxJsonNesting) + " levels of nesting";
            case JsonRefusal::tooManyNames:   return juce::String (tezmo::maxJsonNames) + " different names";
            case JsonRefusal::tooManyMembers: return "past " + juce::String (tezmo::maxJsonNames) + " entries";
            case JsonRefusal::none:           break;
        }
        return {};
    }

    // A key of the save files written into a text: quoted, or as it is where it is no word of
    // English ("soundboardConfig", "rgb"); "theme" alone is a word the user's texts use too.
    juce::StringArray keysNamedIn (const juce::String& text)
    {
        juce::StringArray named;
        for (const auto& route : SaveStore::keyRoutes)
        {
            const juce::String key (route.key);
            const bool aWord = key.containsOnly ("abcdefghijklmnopqrstuvwxyz") && key != "rgb";
            if (text.contains ("\"" + key + "\"") || (! aWord && text.contains (key)))
                named.add (key);
        }
        return named;
    }

    bool saysTheSavedValueIsKept (const juce::String& text)
    {
        return text.contains ("The last save of the") || text.contains ("saved before are kept");
    }

    bool saysNothingWasSaved (const juce::String& text)
    {
        return text.contains ("not been saved yet") || text.contains ("have been saved yet");
    }

    // One refusal text and what it must say.
    struct Told
    {
        juce::String what, text;
        juce::String limit;                 // empty: no limit was passed (a failed write)
        std::optional<bool> savedBefore;    // empty: the text makes no claim of an earlier save
    };

    void expectToldInTheUsersWords (const Told& told)
    {
        SCOPED_TRACE (told.what.toStdString() + "\n" + told.text.toStdString());
        EXPECT_TRUE (keysNamedIn (told.text).isEmpty()) << keysNamedIn (told.text).joinIntoString (", ");
        if (told.limit.isNotEmpty())
        {
            EXPECT_TRUE (told.text.contains (told.limit)) << "names no limit: " << told.limit;
        }
        if (told.savedBefore.has_value())
        {
            EXPECT_EQ (saysTheSavedValueIsKept (told.text), *told.savedBefore);
            EXPECT_EQ (saysNothingWasSaved (told.text), ! *told.savedBefore);
        }
    }
}

TEST (RefusalWords, EveryRefusalOfEveryKeyNamesWhatItKeepsItsLimitAndOnlyATrueEarlierSave)
{
    for (const auto& route : SaveStore::keyRoutes)
    {
        const juce::String key (route.key);
        const juce::String fileName (SaveStore::fileNames[(size_t) route.fileIndex]);

        // Another key of the same file, that takes its room.
        juce::String other;
        for (const auto& r : SaveStore::keyRoutes)
            if (r.fileIndex == route.fileIndex && juce::String (r.key) != key)
                other = r.key;
        ASSERT_TRUE (other.isNotEmpty()) << key;

        std::vector<Told> told;
        for (const bool saved : { true, false })
        {
            const auto was = juce::String (saved ? ", saved before" : ", never saved");
            told.push_back ({ key + " too large" + was, SaveStore::tooLargeMessage (key, saved), limitWords (JsonRefusal::tooLarge), saved });
            told.push_back ({ key + " not written" + was, SaveStore::stagedNotWrittenMessage (key, juce::File ("/tmp/x.json"), saved), {}, saved });
            for (const auto refusal : everyRefusal)
            {
                told.push_back ({ key + " alone past " + limitWords (refusal) + was,
                                  SaveStore::pastLimitsMessage (key, fileName, refusal, saved), limitWords (refusal), saved });
                told.push_back ({ key + " in a file filled by " + other + was,
                                  SaveStore::pastLimitsMessage (key, fileName, refusal, saved, { other }), limitWords (refusal), saved });
            }
        }
        told.push_back ({ key + " too large to show", SaveStore::tooLargeToShowMessage (key, fileName),
                          limitWords (JsonRefusal::tooLarge, SaveStore::maxStagedBytesForKey (key)), {} });
        told.push_back ({ key + " held", SaveStore::heldKeyMessage (key, fileName),
                          limitWords (JsonRefusal::tooLarge, SaveStore::maxStagedBytesForKey (key)), {} });

        for (const auto& t : told)
            expectToldInTheUsersWords (t);
    }

    // The files the readers refuse say the limit too, alone and several together.
    for (const auto refusal : everyRefusal)
    {
        const auto limit = limitWords (refusal, tezmo::maxContentFileBytes);
        EXPECT_TRUE (tezmo::whyJsonFileIsRefused (refusal, tezmo::maxContentFileBytes).contains (limit)) << limit;
        const tezmo::RefusedFiles themes ("Theme", "Themes", "tezmo_refused_themes.txt");
        const auto several = themes.message ({ { juce::File ("/t/a.theme.json"), refusal }, { juce::File ("/t/b.theme.json"), JsonRefusal::tooDeep } });
        EXPECT_TRUE (several.fromFirstOccurrenceOf ("a.theme.json", false, false).upToFirstOccurrenceOf (";", false, false).contains (limit))
            << several;
    }
}

// The same, said by the store as it refuses saves: a value too large by itself (the boards filled
// near the cap, a slot loaded after another), one that fills its file, and staged copies past the
// limits, each with and without a value saved before. The save file stays as it was.
TEST (RefusalWords, TheStoreRefusingASaveSaysWhatItKeepsInTheUsersWords)
{
    tezmo::test::FreshWorkingDirectory work;
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles (1024 * 1024).names (200);

    // An object holding a text of that many bytes.
    const auto text = [] (int bytes)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("text", juce::String::repeatedString ("x", bytes));
        return juce::var (o);
    };
    const auto namesFrom = [] (const char* prefix, int count)
    {
        auto* o = new juce::DynamicObject();
        for (int i = 0; i < count; ++i)
            o->setProperty (prefix + juce::String (i), i);
        return juce::var (o);
    };
    juce::var tooDeep = juce::Array<juce::var>();
    for (int i = 0; i < tezmo::maxJsonNesting; ++i)
        tooDeep = juce::Array<juce::var> { tooDeep };

    struct Case
    {
        const char* what;
        const char* key;
        juce::var before;                                  // the key's value saved first, when not void
        std::function<bool (SaveStore&)> refused;          // the save that is refused
        JsonRefusal refusal;
        const char* otherKey = nullptr;                    // another key of its file, saved first
        juce::var other {};
    };
    const auto store = [] (const char* key, juce::var value) { return [=] (SaveStore& s) { return s.storeKey (key, value); }; };
    const auto commitStaged = [] (const char* key, juce::String staged)
    {
        return [=] (SaveStore& s) { return s.getStagedFile (key).replaceWithText (staged, false, false, nullptr) && s.commitKey (key); };
    };
    const Case cases[] = {
        { "the boards past the cap by themselves, saved before", "soundboardConfig", namesFrom ("b", 3),
          store ("soundboardConfig", text (1200 * 1024)), JsonRefusal::tooLarge },
        { "the boards past the cap by themselves, never saved", "soundboardConfig", {},
          store ("soundboardConfig", text (1200 * 1024)), JsonRefusal::tooLarge },
        { "the boards filling their file beside the deleted recordings, saved before", "soundboardConfig", namesFrom ("b", 3),
          store ("soundboardConfig", text (600 * 1024)), JsonRefusal::tooLarge, "deletedRecordings", text (600 * 1024) },
        { "a theme choice past the names, never saved", "theme", {}, store ("theme", namesFrom ("t", 201)), JsonRefusal::tooManyNames },
        { "a theme choice past the names, saved before", "theme", namesFrom ("theme", 1), store ("theme", namesFrom ("t", 201)),
          JsonRefusal::tooManyNames },
        { "a theme choice in preferences the language fills, never saved", "theme", {}, store ("theme", namesFrom ("t", 60)),
          JsonRefusal::tooManyNames, "language", namesFrom ("l", 150) },
        { "FX presets nested too deep, saved before", "fxPresets", namesFrom ("p", 2), store ("fxPresets", tooDeep),
          JsonRefusal::tooDeep },
        { "a staged copy of the songs larger than the cap, never saved", "arpSongs", {}, commitStaged ("arpSongs", juce::JSON::toString (text (1200 * 1024), true)),
          JsonRefusal::tooLarge },
        { "a staged copy of the background past the names, saved before", "background", namesFrom ("g", 2),
          commitStaged ("background", juce::JSON::toString (namesFrom ("h", 201), true)), JsonRefusal::tooManyNames },
    };

    for (const auto& c : cases)
    {
        for (const auto* name : SaveStore::fileNames)
            juce::File::getCurrentWorkingDirectory().getChildFile (name).deleteFile();

        juce::StringArray told;
        SaveStore s;
        s.onSaveRefused = [&] (const juce::String& message) { told.add (message); };
        if (! c.before.isVoid())
        {
            ASSERT_TRUE (s.storeKey (c.key, c.before)) << c.what;
        }
        if (c.otherKey != nullptr)
        {
            ASSERT_TRUE (s.storeKey (c.otherKey, c.other)) << c.what;
        }
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (SaveStore::fileNames[(size_t) SaveStore::fileIndexForKey (c.key)]);
        const auto onDisk = file.loadFileAsString();

        EXPECT_FALSE (c.refused (s)) << c.what;
        ASSERT_EQ (told.size(), 1) << c.what << "\n" << told.joinIntoString ("\n");
        expectToldInTheUsersWords ({ c.what, told[0], limitWords (c.refusal), ! c.before.isVoid() });
        EXPECT_EQ (file.loadFileAsString(), onDisk) << c.what;
    }
}
