/*
 * Checks tezmo::readJsonText against juce::JSON::parse over one shared set of valid and broken
 * texts, using a comparison that also tells ints, 64-bit ints and doubles apart and requires
 * object members in the same order. Separate tests pin down where the two readers differ: a minus
 * sign with no number after it fails the whole text, and exponents too large for an int saturate
 * to infinity or zero instead of overflowing. Another test checks that a list of kept names
 * filters members at every depth while the skipped text is still fully checked for errors. The
 * last test checks that readJsonMembers gives the same objects and the same written bytes as the
 * var reader, keeps insertion order through set and remove, and is bounded by maxJsonNesting
 * through parseJsonMembers.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <limits>

#include "App/JsonFiles.h"
#include "App/JsonReader.h"

using tezmo::readJsonText;
using tezmo::toJsonText;

namespace
{
    // Same types (int, int64 and double told apart) and same values, members in the same order.
    bool sameValue (const juce::var& a, const juce::var& b)
    {
        // Every type flag must match first, so an int 1 and a double 1.0 count as different even
        // though var's == may treat them as equal.
        if (a.isInt() != b.isInt() || a.isInt64() != b.isInt64() || a.isDouble() != b.isDouble()
            || a.isString() != b.isString() || a.isBool() != b.isBool() || a.isVoid() != b.isVoid()
            || a.isArray() != b.isArray() || a.isObject() != b.isObject())
            return false;

        if (const auto* list = a.getArray())
        {
            // The type flags already matched, so b is an array too and other is not null here.
            const auto* other = b.getArray();
            if (list->size() != other->size())
                return false;
            for (int i = 0; i < list->size(); ++i)
                if (! sameValue (list->getReference (i), other->getReference (i)))
                    return false;
            return true;
        }

        if (auto* object = a.getDynamicObject())
        {
            const auto& mine = object->getProperties();
            // Names are compared index by index, so the same members in a different order count as
            // different.
            const auto& theirs = b.getDynamicObject()->getProperties();
            if (mine.size() != theirs.size())
                return false;
            for (int i = 0; i < mine.size(); ++i)
                if (mine.getName (i) != theirs.getName (i) || ! sameValue (*mine.getVarPointerAt (i), *theirs.getVarPointerAt (i)))
                    return false;
            return true;
        }

        if (a.isDouble())
            return std::isnan ((double) a) ? std::isnan ((double) b) : (double) a == (double) b;
        return a == b;
    }
}

namespace
{
    // Shared by the framework comparison and the members test: these are valid texts, texts with
    // trailing garbage, trailing or leading commas, malformed numbers, escapes, strings and
    // keywords, unfinished texts, duplicate keys, and top-level scalars.
    const char* const texts[] = {
        "{}", "[]", "", "   ", "  {\"a\":1}  trailing words", "[1,]", "{\"a\":1,}", "[,1]",
        R"({"int":7,"big":2147483648,"neg":-2147483649,"huge":99999999999999999999,"d":1.5,"e":1e3,"inf":1e999,"minus":- 4})",
        R"({"s":"a\"b\\c\/d\a\b\f\n\r\t\q","u":"\u00e9\u97f3\ud83c\udfb5","single":'it"s'})",
        R"(["x\u12", "\u0000"])", R"({"a":1,"a":2,"b":{"a":3},"c":[true,false,null,{"d":[]}]})",
        R"({"":1})", R"({'a':1})", R"({"a" 1})", R"({"a":1 "b":2})", R"({"a":tru})", R"({"a":nul})",
        R"({"a":01.5x})", R"([1 2])", "[\"open", "{\"a\":", "[{\"a\":[1,{\"b\":\"c\"}]}]", "7", "\"text\"",
    };
}

TEST (JsonReader, ReadsEveryTextAsTheFrameworksParserDoes)
{

    for (const auto* text : texts)
    {
        const auto framework = juce::JSON::parse (juce::String (text));
        const auto ours = readJsonText (juce::String (text));
        EXPECT_TRUE (sameValue (ours, framework)) << text << "\n  ours: " << juce::JSON::toString (ours, true)
                                                  << "\n  framework: " << juce::JSON::toString (framework, true);
    }
}

TEST (JsonReader, WhereTheFrameworksParserGoesWrongItFailsOrSaturates)
{
    // The framework's parser reads past the end of "[-" and makes a number of "-x".
    for (const char* text : { "[-", "[-x]", "{\"a\":-}", "[- ]" })
        EXPECT_TRUE (readJsonText (juce::String (text)).isVoid()) << text;
    // Blanks between the minus sign and its digits are accepted, so "[- 4]" reads as -4.
    EXPECT_EQ ((int) readJsonText ("[- 4]")[0], -4);

    // Its double reader overflows an int on an exponent of ten digits.
    const auto inf = std::numeric_limits<double>::infinity();
    // An exponent's leading zeros do not count towards its size: "1.5e000000000000003" reads as
    // 1.5e3, which is 1500.
    const std::pair<const char*, double> numbers[] = {
        { "[1e1234567890]", inf }, { "[-2.5E+99999999999999]", -inf }, { "[1e-1234567890]", 0.0 },
        { "[0e123456789012]", inf }, { "[1.5e000000000000003]", 1500.0 }, { "[1e99999999]", inf },
    };
    for (const auto& [text, value] : numbers)
    {
        const auto read = readJsonText (juce::String (text));
        ASSERT_TRUE (read.isArray()) << text;
        EXPECT_EQ ((double) read[0], value) << text;
    }
    // A saturated exponent is still followed by normal parsing, so trailing garbage after it fails
    // the whole text.
    EXPECT_TRUE (readJsonText ("[1e1234567890x]").isVoid());
}

TEST (JsonReader, KeepsOnlyTheNamedMembersAtEveryDepthAndStillChecksTheRest)
{
    const juce::StringArray kept { "name", "list", "inner" };
    // "skip" is dropped along with its inner "name"; inside the kept list only "name" survives in
    // each object, and a kept "inner" nested inside "inner" stays but loses its unkept "z".
    const auto read = readJsonText (R"({"name":"A","skip":{"name":"deep","x":[1,2]},"list":[{"name":"B","y":2}],"inner":{"inner":{"z":1}}})", &kept);
    EXPECT_EQ (juce::JSON::toString (read, true),
               R"({"name": "A", "list": [{"name": "B"}], "inner": {"inner": {}}})");

    // A skipped member is read all the same: its errors fail the text as they would anywhere.
    for (const char* text : { R"({"name":"A","skip":[1 2]})", R"({"name":"A","skip":{"":1}})", R"({"name":"A","skip":"\u12"})" })
        EXPECT_TRUE (readJsonText (juce::String (text), &kept).isVoid()) << text;

    // Through the limits, as every reader of files takes it.
    EXPECT_EQ (tezmo::parseJson (R"({"name":"A","other":1})", kept).getDynamicObject()->getProperties().size(), 1);
    // One bracket more than maxJsonNesting makes parseJson give void, even when the text has kept
    // names.
    EXPECT_TRUE (tezmo::parseJson (juce::String::repeatedString ("[", tezmo::maxJsonNesting + 1), kept).isVoid());
}

TEST (JsonReader, MembersHoldEveryObjectAsTheFrameworksDoesAndAreWrittenInTheSameBytes)
{
    for (const auto* text : texts)
    {
        const auto framework = readJsonText (juce::String (text));
        const auto members = tezmo::readJsonMembers (juce::String (text));
        // readJsonMembers gives an object exactly when the var reader gives an object, so
        // top-level arrays, scalars and failures all give null.
        ASSERT_EQ (members != nullptr, framework.getDynamicObject() != nullptr) << text;
        if (members != nullptr)
            for (const auto form : { tezmo::JsonForm::oneLine, tezmo::JsonForm::multiLine })
                EXPECT_EQ (toJsonText (juce::var (members.get()), form), toJsonText (framework, form)) << text;
    }

    // A name set again keeps its place, a new one goes last, and one removed leaves the others
    // in order and still found.
    const auto members = tezmo::readJsonMembers (R"({"a":1,"b":{"a":2},"c":3,"d":4})");
    ASSERT_NE (members, nullptr);
    // Setting an existing name keeps its place (c stays third), while a new name (e) goes last.
    members->set ("c", "x");
    members->set ("e", 5);
    members->remove ("b");
    // Removing an absent name changes nothing.
    members->remove ("none");
    EXPECT_EQ (toJsonText (juce::var (members.get())), R"({"a":1,"c":"x","d":4,"e":5})");
    // After "b" is removed, find still locates members that were behind it or added later, so
    // lookups do not depend on the old positions.
    EXPECT_EQ ((int) *members->find ("d"), 4);
    EXPECT_EQ ((int) *members->find ("e"), 5);
    EXPECT_EQ (members->find ("b"), nullptr);

    // Through the limits, as every reader of files takes it.
    EXPECT_EQ (tezmo::parseJsonMembers (juce::String::repeatedString ("{\"a\":", tezmo::maxJsonNesting + 1) + "1"), nullptr);
}
