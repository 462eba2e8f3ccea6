#include "TextDecoding.h"

#include <string>

namespace tezmo
{

namespace
{
    using Byte = unsigned char;

    // Windows-1252 rather than Latin-1: the stray bytes come from editors and tools of Windows,
    // whose 0x80..0x9F are printable (the euro sign, curly quotes, dashes); Latin-1 would make
    // them invisible control characters. The five bytes Windows-1252 leaves undefined keep their
    // Latin-1 code point, so no two bytes read as the same character.
    constexpr char16_t windows1252High[32] = {
        0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
        0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
        0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
        0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178
    };

    juce::juce_wchar fromWindows1252 (Byte b)
    {
        return b >= 0x80 && b < 0xa0 ? (juce::juce_wchar) windows1252High[b - 0x80] : (juce::juce_wchar) b;
    }

    void appendUtf8 (std::string& out, juce::juce_wchar c)
    {
        const auto u = (juce::uint32) c;
        if (u < 0x80)
        {
            out += (char) u;
        }
        else if (u < 0x800)
        {
            out += (char) (0xc0 | (u >> 6));
            out += (char) (0x80 | (u & 0x3f));
        }
        else if (u < 0x10000)
        {
            out += (char) (0xe0 | (u >> 12));
            out += (char) (0x80 | ((u >> 6) & 0x3f));
            out += (char) (0x80 | (u & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (u >> 18));
            out += (char) (0x80 | ((u >> 12) & 0x3f));
            out += (char) (0x80 | ((u >> 6) & 0x3f));
            out += (char) (0x80 | (u & 0x3f));
        }
    }

    bool isContinuation (Byte b) { return (b & 0xc0) == 0x80; }

    // The length of the valid UTF-8 sequence at p (the bounds of its second byte are what rule
    // out overlong forms, surrogates and code points past U+10FFFF), or 0 when there is none.
    int validSequenceLength (const Byte* p, const Byte* end)
    {
        const auto lead = p[0];
        const auto available = end - p;

        int length = 0;
        Byte low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
        else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
        else if (lead == 0xed)                  { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  length = 3;
        else if (lead == 0xf0)                  { length = 4; low = 0x90; }
        else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3)  length = 4;
        else                                    return 0;

        if (available < length || p[1] < low || p[1] > high)
            return 0;
        for (int i = 2; i < length; ++i)
            if (! isContinuation (p[i]))
                return 0;
        return length;
    }

    juce::String decodeUtf16 (const Byte* p, const Byte* end, bool bigEndian)
    {
        std::string out;
        out.reserve ((size_t) (end - p) * 3 / 2);

        const auto unitAt = [bigEndian] (const Byte* q)
        {
            return (juce::uint32) (bigEndian ? (q[0] << 8) | q[1] : (q[1] << 8) | q[0]);
        };

        for (; end - p >= 2; p += 2)
        {
            auto unit = unitAt (p);
            if (unit == 0)
                break;

            if (unit >= 0xd800 && unit <= 0xdbff && end - p >= 4)
            {
                const auto next = unitAt (p + 2);
                if (next >= 0xdc00 && next <= 0xdfff)
                {
                    appendUtf8 (out, (juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (next - 0xdc00)));
                    p += 2;
                    continue;
                }
            }

            if (unit >= 0xd800 && unit <= 0xdfff)
                unit = 0xfffd;
            appendUtf8 (out, (juce::juce_wchar) unit);
        }

        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }
}

juce::String decodeText (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    auto* p = static_cast<const Byte*> (data);
    const auto* const end = p + numBytes;

    if (numBytes >= 2 && ((p[0] == 0xff && p[1] == 0xfe) || (p[0] == 0xfe && p[1] == 0xff)))
        return decodeUtf16 (p + 2, end, p[0] == 0xfe);

    if (numBytes >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
        p += 3;

    // Most files are plain UTF-8 and are taken over as they are; the copy below starts at the
    // first byte that needs it.
    const auto* const start = p;
    while (p < end && *p != 0)
    {
        if (*p < 0x80)
        {
            ++p;
            continue;
        }
        const auto length = validSequenceLength (p, end);
        if (length == 0)
            break;
        p += length;
    }

    if (p == end || *p == 0)
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (start), (int) (p - start));

    std::string out (reinterpret_cast<const char*> (start), (size_t) (p - start));
    out.reserve ((size_t) (end - start) + (size_t) (end - start) / 2);

    while (p < end && *p != 0)
    {
        if (*p < 0x80)
        {
            out += (char) *p++;
            continue;
        }
        if (const auto length = validSequenceLength (p, end); length > 0)
        {
            out.append (reinterpret_cast<const char*> (p), (size_t) length);
            p += length;
            continue;
        }
        appendUtf8 (out, fromWindows1252 (*p++));
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

} // namespace tezmo
