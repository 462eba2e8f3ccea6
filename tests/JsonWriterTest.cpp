#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "App/JsonFiles.h"
#include "App/JsonWriter.h"

using tezmo::JsonForm;
using tezmo::toJsonText;

namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    juce::var parseValue (const juce::String& text)
    {
        return juce::JSON::parse ("[" + text + "]")[0];
    }

    juce::uint64 bitsOf (double d)
    {
        juce::uint64 bits = 0;
        std::memcpy (&bits, &d, sizeof bits);
        return bits;
    }
}

TEST (JsonWriter, StringsAreUtf8WithOnlyWhatJsonAsksEscaped)
{
    struct Case
    {
        juce::String value;
        const char* written;
        juce::String readsBackAs;
    };
    const auto note = utf8 ("\xf0\x9f\x8e\xb5");
    const Case cases[] = {
        { "plain", R"("plain")", "plain" },
        { utf8 ("caf\xc3\xa9 \xd0\x97\xd0\xb2\xd1\x83\xd0\xba \xe9\x9f\xb3 \xf0\x9f\x8e\xb5"),
          "\"caf\xc3\xa9 \xd0\x97\xd0\xb2\xd1\x83\xd0\xba \xe9\x9f\xb3 \xf0\x9f\x8e\xb5\"",
          utf8 ("caf\xc3\xa9 \xd0\x97\xd0\xb2\xd1\x83\xd0\xba \xe9\x9f\xb3 \xf0\x9f\x8e\xb5") },
        { "\"\\/", R"("\"\\/")", "\"\\/" },
        { "a\b\f\n\r\tb", R"("a\b\f\n\r\tb")", "a\b\f\n\r\tb" },
        { juce::String::charToString (1) + juce::String::charToString (0x1f) + juce::String::charToString (0x7f),
          "\"\\u0001\\u001f\x7f\"",
          juce::String::charToString (1) + juce::String::charToString (0x1f) + juce::String::charToString (0x7f) },
        // The framework's parser leaves an escaped surrogate pair as two characters: written as the
        // one character they stand for.
        { parseValue (R"("\ud83c\udfb5")").toString(), "\"\xf0\x9f\x8e\xb5\"", note },
        // A lone surrogate has no UTF-8 form.
        { parseValue (R"("a\ud800b")").toString(), R"("a\ud800b")", parseValue (R"("a\ud800b")").toString() },
    };

    for (const auto& c : cases)
    {
        const auto written = toJsonText (c.value);
        EXPECT_EQ (written, utf8 (c.written)) << c.written;
        // And the framework's parser reads it back.
        EXPECT_EQ (parseValue (written).toString(), c.readsBackAs) << c.written;
    }
}

TEST (JsonWriter, NumbersAreTheShortestTextThatReadsBackTheSame)
{
    const std::pair<double, const char*> doubles[] = {
        { 0.0, "0.0" }, { -0.0, "-0.0" }, { 1.0, "1.0" }, { -2.5, "-2.5" }, { 0.3, "0.3" }, { 0.05, "0.05" },
        { 440.0, "440.0" }, { 12000.0, "1.2e4" }, { 1e21, "1e21" }, { 0.005, "5e-3" }, { 1.25e-7, "1.25e-7" }, { -0.0035539493017395316, "-3.5539493017395316e-3" },
        { (double) 0.3f, "0.30000001192092896" }, { 1.7976931348623157e308, "1.7976931348623157e308" },
        { 2.2250738585072014e-308, "2.2250738585072014e-308" },
        { std::numeric_limits<double>::infinity(), "null" }, { std::numeric_limits<double>::quiet_NaN(), "null" },
    };
    for (const auto& [value, expected] : doubles)
        EXPECT_EQ (toJsonText (value), expected) << expected;

    EXPECT_EQ (toJsonText (juce::var (-2147483647 - 1)), "-2147483648");
    EXPECT_EQ (toJsonText (juce::var ((juce::int64) 1 << 40)), "1099511627776");
    EXPECT_EQ (toJsonText (juce::var (true)), "true");
    EXPECT_EQ (toJsonText (juce::var()), "null");
    EXPECT_EQ (toJsonText (juce::var::undefined()), "null"); // the framework writes "undefined", which nothing reads

    // Any double (bar those below the smallest normal one, which the parser reads as 0) reads
    // back as the same double, and as a double.
    std::mt19937_64 random (58);
    for (int i = 0; i < 200000; ++i)
    {
        double d = 0.0;
        const auto bits = random();
        std::memcpy (&d, &bits, sizeof d);
        if (! std::isfinite (d) || std::abs (d) < std::numeric_limits<double>::min())
            continue;
        const auto text = toJsonText (d);
        const auto back = parseValue (text);
        ASSERT_TRUE (back.isDouble()) << text;
        ASSERT_EQ (bitsOf ((double) back), bitsOf (d)) << text;
    }
}

TEST (JsonWriter, WhatIsReadIsNeverWrittenLonger)
{
    // Texts another tool may write, each read by the framework's parser and written again.
    const char* texts[] = {
        "1e5", "1.0E+05", "100000.0", "0.5", "5E-1", "-0", "-0.0", "007", "12345678901234", "0.300000011920929",
        "1.7976931348623157e308", "3.141592653589793238462643383279", "1e-7", "0.0000001", "123.456e2",
        R"("\u00e9\u20ac")", R"("\ud83c\udfb5")", R"("\/")", "\"caf\xc3\xa9\"",
        R"({"a" : [1 , 2.0, {"b":null}], "c": true})", "[ ]", "{ }",
    };
    for (const auto* text : texts)
    {
        const auto value = parseValue (utf8 (text));
        const auto written = toJsonText (value);
        EXPECT_LE (written.getNumBytesAsUTF8(), std::strlen (text)) << text << " -> " << written;
        // The same value, of the same types: written again, the same text.
        EXPECT_EQ (toJsonText (parseValue (written)), written) << text;
    }

    // A float stored by its own short text reads back as that float.
    for (const float f : { 0.3f, 0.85f, 1.0f, 12000.0f, 1e-30f, 7.038531e-26f, 3.4028235e38f })
    {
        const auto back = parseValue (toJsonText (tezmo::jsonDoubleOfFloat (f)));
        EXPECT_EQ ((float) (double) back, f) << f;
        EXPECT_LE (toJsonText (tezmo::jsonDoubleOfFloat (f)).length(), toJsonText ((double) f).length()) << f;
    }
    EXPECT_EQ (toJsonText (tezmo::jsonDoubleOfFloat (0.3f)), "0.3");
}

TEST (JsonWriter, LayoutsAreTheFrameworksWithoutBlanksOnOneLine)
{
    // Text of ASCII and integers only, which both writers write alike apart from the blanks.
    auto* inner = new juce::DynamicObject();
    inner->setProperty ("list", juce::Array<juce::var> { 1, "two", juce::Array<juce::var>(), juce::var (new juce::DynamicObject()) });
    inner->setProperty ("flag", false);
    auto* root = new juce::DynamicObject();
    root->setProperty ("name", "x \"quoted\"");
    root->setProperty ("inner", juce::var (inner));
    root->setProperty ("none", juce::var());
    const juce::var value (root);

    EXPECT_EQ (toJsonText (value, JsonForm::multiLine), juce::JSON::toString (value, false));
    EXPECT_EQ (toJsonText (value), R"({"name":"x \"quoted\"","inner":{"list":[1,"two",[],{}],"flag":false},"none":null})");
    EXPECT_EQ (tezmo::jsonBytes (value), (juce::int64) toJsonText (value).getNumBytesAsUTF8());
    EXPECT_EQ (tezmo::jsonBytes (value, JsonForm::multiLine), (juce::int64) toJsonText (value, JsonForm::multiLine).getNumBytesAsUTF8());

    // A cap one byte short gives nothing; the exact size fits.
    const auto size = tezmo::jsonBytes (value);
    EXPECT_FALSE (tezmo::writeJson (value, JsonForm::oneLine, size - 1).has_value());
    EXPECT_EQ (tezmo::writeJson (value, JsonForm::oneLine, size), toJsonText (value));
    EXPECT_EQ (tezmo::writeJson (value, JsonForm::oneLine, size + 4, "// x"), "// x" + toJsonText (value));
}
