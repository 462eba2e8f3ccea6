// A notice that names a few things and counts the rest ("and 37 more.") keeps that count on one
// line at every width, and, when the text is longer than a notice shows, keeps its ending whole
// and shortens what comes before it: the texts of every kind of notice that counts what it leaves
// out, as their builders make them.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Themes/RefusedFiles.h"
#include "UI/Toast.h"

namespace
{
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    std::vector<tezmo::RefusedFiles::Refused> refusedIn (const juce::String& folder, int count)
    {
        std::vector<tezmo::RefusedFiles::Refused> files;
        for (int i = 1; i <= count; ++i)
            files.push_back ({ juce::File (folder).getChildFile ("Neon Night " + juce::String (i).paddedLeft ('0', 2) + ".theme.json"),
                               tezmo::JsonRefusal::tooDeep });
        return files;
    }

    // A count and its words broken across two lines: "… and" | "5 more.", "… and 5" | "more.".
    juce::String brokenCount (const juce::StringArray& lines)
    {
        for (int i = 1; i < lines.size(); ++i)
        {
            const auto before = lines[i - 1].trimEnd(), after = lines[i].trimStart();
            if ((before.endsWith (" and") || before == "and" || before.endsWith (" And") || before == "And")
                && juce::CharacterFunctions::isDigit (after[0]))
                return before + " | " + after;
            if (juce::CharacterFunctions::isDigit (before.getLastCharacter()) && after.startsWith ("more"))
                return before + " | " + after;
        }
        return {};
    }
}

TEST (NoticeCountLines, ACountStaysOnOneLineAndTheEndingShowsWholeWhenTheTextIsCut)
{
    const auto longFolder = "/home/someone/" + juce::String::repeatedString ("a_rather_long_folder_name/", 14) + "themes";
    const tezmo::RefusedFiles themes ("Theme", "Themes", "tezmo_refused_themes.txt");
    const tezmo::RefusedFiles languages ("Language", "Languages", "tezmo_refused_languages.txt");
    const auto manyKeys = [] (int n)
    {
        juce::StringArray quoted;
        for (int i = 1; i <= n; ++i)
            quoted.add ("\"" + juce::String::repeatedString ("setting_with_a_long_name_", 4) + juce::String (i) + "\"");
        return quoted.joinIntoString (", ");
    };

    struct Case
    {
        const char* what;
        juce::String text;
        juce::String count;    // shown whole on one line
        juce::String ending;   // the text's end, shown whole on its last lines
        bool cut;              // longer than a notice shows at any width
        int endingFrom = 0;    // the narrowest notice that has room for the ending and the count
    };
    const Case cases[] = {
        { "refused themes", themes.notice (refusedIn ("/home/someone/tezmo/mods/themes", 40)), "and 37 more.", "and 37 more.", false },
        { "refused themes from a long folder", themes.notice (refusedIn (longFolder, 40)), "and 37 more.", "and 37 more.", true },
        { "refused languages from a long folder, told twice",
          languages.notice (refusedIn (longFolder, 9)) + juce::String::fromUTF8 (" (2\xc3\x97)"), "and 6 more.",
          juce::String::fromUTF8 ("and 6 more. (2\xc3\x97)"), true },
        // An app mod's settings refused: the count in the middle of the sentence, the rest after it.
        { "settings of a mod with long names",
          "App Mod \"Looper\" (looper.so): settings " + manyKeys (5) + " and 12 more not saved: with the settings another "
          "tezmo saved meanwhile, " + longFolder + "/looper.json would be larger than 8 MB or hold more than 10000 settings, "
          "more than tezmo reads.",
          "and 12 more", "more than tezmo reads.", true, 400 },
        { "notices past those that wait", "And 488 more notices, too many to show.", "And 488 more", "too many to show.", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.text.contains (c.count)) << c.text;
        // Every width a notice takes, from a narrow window's to the widest.
        for (int width = 160; width <= 560; width += 4)
        {
            const auto lines = tezmo::ui::Toast::linesFor (c.text, width);
            const auto shown = "at " + juce::String (width) + ": " + lines.joinIntoString (" | ");
            ASSERT_LE (lines.size(), tezmo::ui::Toast::maxLines) << shown;
            EXPECT_EQ (brokenCount (lines), juce::String()) << shown;
            EXPECT_TRUE (std::any_of (lines.begin(), lines.end(), [&] (const juce::String& l) { return l.contains (c.count); }))
                << shown;

            // The ending whole on the last lines; before it, the start of the text, shortened.
            if (width >= c.endingFrom)
            {
                EXPECT_TRUE (lines.joinIntoString (" ").endsWith (c.ending)) << shown;
            }
            EXPECT_TRUE (c.text.startsWith (lines[0].upToFirstOccurrenceOf (ellipsis, false, false))) << shown;
            if (c.cut)
            {
                EXPECT_TRUE (lines.joinIntoString (" ").contains (ellipsis)) << shown;
            }
        }
    }
}
