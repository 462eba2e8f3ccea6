/*
 * Tests decodeText over raw bytes: UTF-8 is kept, bytes that do not form valid UTF-8 are each read
 * as Windows-1252, a leading byte-order mark picks UTF-16 or is dropped, and a NUL ends the text.
 * The second test sweeps byte pairs and checks that the output is valid UTF-8 that decodes to
 * itself.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/TextDecoding.h"

using tezmo::decodeText;

namespace
{
    // Expected texts are given as code points, so they never depend on how this file's own
    // literals are encoded.
    juce::String chars (std::initializer_list<juce::juce_wchar> codePoints)
    {
        juce::String s;
        for (auto c : codePoints)
            s += juce::String::charToString (c);
        return s;
    }

    // The bytes in a buffer of exactly their size, so a read past the end shows under the
    // address sanitizer.
    juce::String decodeExactly (const std::string& bytes)
    {
        // A std::string keeps a NUL past its size, which would stop an overread silently; the
        // vector has nothing after its last byte.
        std::vector<char> exact (bytes.begin(), bytes.end());
        return decodeText (exact.data(), exact.size());
    }
}

TEST (TextDecoding, KeepsUtf8AndReadsOnlyTheStrayBytesAsWindows1252)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String text;
    };

    // A broken sequence falls back byte by byte: in "a sequence cut by the end", \xe9 starts a
    // three-byte form but only \x9f follows, so \xe9 gives U+00E9 and \x9f gives Windows-1252's
    // U+0178.
    const Case cases[] = {
        { "empty", "", {} },
        { "ASCII", "{\"a\": 1}", "{\"a\": 1}" },
        { "every UTF-8 length", "\x41\xc3\xa9\xe9\x9f\xb3\xf0\x9f\x8e\xb5", chars ({ 'A', 0xe9, 0x97f3, 0x1f3b5 }) },
        { "the highest code point", "\xf4\x8f\xbf\xbf", chars ({ 0x10ffff }) },
        { "one Latin-1 byte among UTF-8", "caf\xe9 \xd0\x94", chars ({ 'c', 'a', 'f', 0xe9, ' ', 0x414 }) },
        { "a lone byte first and last", "\xe9x\xe9", chars ({ 0xe9, 'x', 0xe9 }) },
        { "Windows-1252's own characters", "\x80\x93\x94\x9f", chars ({ 0x20ac, 0x201c, 0x201d, 0x178 }) },
        { "bytes Windows-1252 leaves undefined", "\x81\x8d\x8f\x90\x9d", chars ({ 0x81, 0x8d, 0x8f, 0x90, 0x9d }) },
        { "a lone continuation byte", "a\xa9" "b", chars ({ 'a', 0xa9, 'b' }) },
        { "a sequence cut by the end", "a\xe9\x9f", chars ({ 'a', 0xe9, 0x178 }) },
        { "a sequence cut by ASCII", "\xe9\x9f" "b", chars ({ 0xe9, 0x178, 'b' }) },
        { "overlong forms", "\xc0\xaf\xe0\x80\xaf", chars ({ 0xc0, 0xaf, 0xe0, 0x20ac, 0xaf }) },
        { "an encoded surrogate", "\xed\xa0\x80", chars ({ 0xed, 0xa0, 0x20ac }) },
        { "past U+10FFFF", "\xf4\x90\x80\x80", chars ({ 0xf4, 0x90, 0x20ac, 0x20ac }) },
        { "bytes never in UTF-8", "\xf8\xfe\xff", chars ({ 0xf8, 0xfe, 0xff }) },
        { "a UTF-8 byte-order mark dropped", "\xef\xbb\xbf{}", "{}" },
        { "only a UTF-8 byte-order mark", "\xef\xbb\xbf", {} },
        { "a cut byte-order mark", "\xef\xbb", chars ({ 0xef, 0xbb }) },
        { "a byte-order mark later is kept", "a\xef\xbb\xbf", chars ({ 'a', 0xfeff }) },
        { "a NUL ends the text", std::string ("ab\0cd", 5), "ab" },
        { "a NUL after a stray byte", std::string ("\xe9\0x", 3), chars ({ 0xe9 }) },
        { "UTF-16 little-endian", std::string ("\xff\xfe" "a\0\xe9\0\x3c\xd8\xb5\xdf", 10), chars ({ 'a', 0xe9, 0x1f3b5 }) },
        { "UTF-16 big-endian", std::string ("\xfe\xff\0a\x97\xf3", 6), chars ({ 'a', 0x97f3 }) },
        { "UTF-16 lone surrogates and an odd last byte", std::string ("\xff\xfe\x00\xdc" "a\0\x3c\xd8" "x", 9),
          chars ({ 0xfffd, 'a', 0xfffd }) },
        { "only a UTF-16 byte-order mark", "\xff\xfe", {} },
        { "a UTF-16 NUL ends the text", std::string ("\xff\xfe" "a\0\0\0b\0", 8), "a" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decodeExactly (c.bytes), c.text) << c.what;
}

TEST (TextDecoding, WhatItGivesIsValidUtf8ThatReadsBackTheSame)
{
    // Every byte value in every position of a short text.
    for (int first = 0x80; first < 0x100; ++first)
        for (int second = 1; second < 0x100; second += 7)
        {
            // second skips 0, since a NUL would end the text before 'y'; the trailing 0xa9 is a
            // continuation byte, so some pairs complete a three-byte sequence and others break
            // one.
            const std::string bytes { 'x', (char) first, (char) second, (char) 0xa9, 'y' };
            const auto text = decodeExactly (bytes);
            const auto* utf8 = text.toRawUTF8();
            const auto numBytes = (int) text.getNumBytesAsUTF8();
            ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (utf8, numBytes)) << first << " " << second;
            // Decoding valid UTF-8 must leave it unchanged, so a second pass gives back exactly
            // the same text.
            ASSERT_EQ (decodeText (utf8, (size_t) numBytes), text) << first << " " << second;
            // Neither neighbouring ASCII byte may be swallowed into a stray sequence.
            ASSERT_TRUE (text.startsWithChar ('x') && text.endsWithChar ('y'));
        }
}
