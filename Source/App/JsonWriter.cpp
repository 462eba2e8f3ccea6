/*
 * Writes var trees as JSON text through functions templated on a sink. TextSink keeps the bytes up
 * to a cap and throws Full past it, while CountingSink only counts, so jsonBytes measures the same
 * traversal without building text. writeValue dispatches on the var's type and recurses through
 * writeObject and arrays; writeString escapes and re-encodes text, and doubleText picks the
 * shortest form that reads back. writeJson turns a Full into nullopt.
 */
#include "App/JsonWriter.h"
#include "App/JsonMembers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace tezmo
{

namespace
{
    // Where the text goes: kept (up to a cap) or only counted.
    class TextSink
    {
    public:
        struct Full {};

        explicit TextSink (juce::int64 maxBytes) : limit (maxBytes) {}

        // Compared by subtraction, so a limit as large as the int64 maximum cannot overflow; a
        // piece that would cross the limit is not written at all: with limit 10 and 8 bytes held,
        // appending 3 more throws.
        void append (const char* data, size_t numBytes)
        {
            if ((juce::int64) numBytes > limit - (juce::int64) text.size())
                throw Full();
            text.append (data, numBytes);
        }

        void append (char c) { append (&c, 1); }
        void append (const char* data) { append (data, std::strlen (data)); }

        juce::int64 size() const { return (juce::int64) text.size(); }
        std::string text;

    private:
        juce::int64 limit;
    };

    // Has the same append overloads as TextSink, so every templated writer takes either.
    class CountingSink
    {
    public:
        void append (const char*, size_t numBytes) { count += (juce::int64) numBytes; }
        void append (char) { ++count; }
        void append (const char* data) { count += (juce::int64) std::strlen (data); }

        juce::int64 count = 0;
    };

    bool isHighSurrogate (juce::juce_wchar c) { return c >= 0xd800 && c <= 0xdbff; }
    bool isLowSurrogate (juce::juce_wchar c) { return c >= 0xdc00 && c <= 0xdfff; }

    template <typename Sink>
    void writeEscapedUnit (Sink& out, juce::juce_wchar c)
    {
        static const char hex[] = "0123456789abcdef";
        const char text[] = { '\\', 'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15] };
        out.append (text, sizeof (text));
    }

    template <typename Sink>
    void writeString (Sink& out, const juce::String& s)
    {
        out.append ('"');

        const auto* bytes = s.toRawUTF8();
        const auto* const end = bytes + s.getNumBytesAsUTF8();
        // run marks the start of the bytes still to be written unchanged; each escape first
        // flushes them.
        const char* run = bytes; // plain ASCII written in one piece

        const auto flushRun = [&] (const char* upTo)
        {
            if (upTo > run)
                out.append (run, (size_t) (upTo - run));
        };

        for (const char* p = bytes; p < end;)
        {
            const auto b = (unsigned char) *p;
            if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\')
            {
                ++p;
                continue;
            }

            flushRun (p);

            if (b < 0x80)
            {
                switch (b)
                {
                    case '"':  out.append ("\\\"", 2); break;
                    case '\\': out.append ("\\\\", 2); break;
                    case '\b': out.append ("\\b", 2); break;
                    case '\f': out.append ("\\f", 2); break;
                    case '\n': out.append ("\\n", 2); break;
                    case '\r': out.append ("\\r", 2); break;
                    case '\t': out.append ("\\t", 2); break;
                    default:   writeEscapedUnit (out, b); break;
                }
                ++p;
            }
            else
            {
                // Decoded and encoded again rather than copied, so that what is written is valid
                // UTF-8 whatever the text held, and the parser reads back the same characters.
                juce::CharPointer_UTF8 pointer (p);
                auto c = pointer.getAndAdvance();
                // Clamped so that p never passes the end, even where decoding a malformed sequence
                // advanced beyond it.
                const auto* next = juce::jmin (end, reinterpret_cast<const char*> (pointer.getAddress()));

                // A high surrogate followed by a low one, each encoded on its own, is joined into
                // one character: 0xd83d then 0xde00 gives 0x10000 + (0x3d << 10) + 0x200 =
                // 0x1f600.
                if (isHighSurrogate (c) && next < end)
                {
                    juce::CharPointer_UTF8 following (next);
                    const auto low = following.getAndAdvance();
                    if (isLowSurrogate (low))
                    {
                        c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                        next = juce::jmin (end, reinterpret_cast<const char*> (following.getAddress()));
                    }
                }

                // A surrogate left unpaired has no valid UTF-8 form, so it is written as an
                // escape.
                if (isHighSurrogate (c) || isLowSurrogate (c))
                {
                    writeEscapedUnit (out, c);
                }
                else
                {
                    if (c > 0x10ffff)
                        c = 0xfffd; // no character: nothing a reader could take
                    // Room for the encoding of any value up to 0x10ffff, which takes at most four
                    // bytes.
                    char encoded[8];
                    juce::CharPointer_UTF8 writer (encoded);
                    writer.write (c);
                    out.append (encoded, (size_t) (writer.getAddress() - encoded));
                }
                p = next;
            }
            run = p;
        }

        flushRun (end);
        out.append ('"');
    }

    struct ShortestDigits
    {
        char digits[24] {};
        int numDigits = 0;
        int exponent = 0; // the value is d.ddd x 10^exponent
        bool negative = false;
    };

    ShortestDigits shortestDigitsOf (double value)
    {
        // The scientific form without a precision is the shortest one that reads back exactly.
        char text[64];
        // For 1234.5 the text is "1.2345e+03": the digits 12345, five of them, and exponent 3.
        const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::scientific);
        ShortestDigits d;
        const char* p = text;
        if (*p == '-')
        {
            d.negative = true;
            ++p;
        }
        for (; p < result.ptr && *p != 'e'; ++p)
            if (*p != '.')
                d.digits[d.numDigits++] = *p;
        if (p < result.ptr)
        {
            const char* e = p + 1;
            if (*e == '+')
                ++e;
            // The '+' is skipped because from_chars takes a leading '-' but not a '+'.
            std::from_chars (e, result.ptr, d.exponent);
        }
        return d;
    }

    std::string doubleText (double value)
    {
        if (! std::isfinite (value))
            return "null";

        const auto d = shortestDigitsOf (value);
        const std::string digits (d.digits, (size_t) d.numDigits);
        const int n = d.numDigits, e = d.exponent;

        // Fixed: always with a decimal point, so it reads back as a double.
        std::string fixed;
        // For 0.00125 (digits 125, exponent -3) it gives "0.", two zeros, then 125; for 1500
        // (digits 15, exponent 3) it gives 1500.0; 1234.5 splits as 1234 and 5. Zero comes as
        // digit 0, exponent 0, and gives 0.0.
        if (e < 0)
            fixed = "0." + std::string ((size_t) (-e - 1), '0') + digits;
        else if (n - 1 <= e)
            fixed = digits + std::string ((size_t) (e - (n - 1)), '0') + ".0";
        else
            fixed = digits.substr (0, (size_t) e + 1) + "." + digits.substr ((size_t) e + 1);

        // With an exponent: no '+' and no leading zeros in it.
        std::string scientific = digits.substr (0, 1);
        if (n > 1)
            scientific += "." + digits.substr (1);
        scientific += "e" + std::to_string (e);

        // The framework's parser keeps 18 digits after a decimal point, leading zeros included, so
        // a small number with many digits is written with an exponent even where fixed is as short.
        const bool fixedReadsBack = e >= 0 || (-e - 1) + n <= 18;
        // Ties go to fixed; 1500 is written 1.5e3, five characters against six, and 1e21 stays
        // 1e21.
        const auto& shorter = fixedReadsBack && fixed.size() <= scientific.size() ? fixed : scientific;
        return d.negative ? "-" + shorter : shorter;
    }

    template <typename Sink>
    void writeInteger (Sink& out, juce::int64 value)
    {
        char text[32];
        const auto result = std::to_chars (text, text + sizeof (text), value);
        out.append (text, (size_t) (result.ptr - text));
    }

    template <typename Sink>
    void writeNewLineAndIndent (Sink& out, int indent)
    {
        out.append ("\r\n", 2);
        for (int i = 0; i < indent; ++i)
            out.append (' ');
    }

    constexpr int indentStep = 2;

    template <typename Sink>
    void writeValue (Sink& out, const juce::var& v, JsonForm form, int indent);

    // As the framework writes an object: an empty one on two lines too.
    template <typename Sink, typename NameAt, typename ValueAt>
    void writeObject (Sink& out, int size, NameAt nameAt, ValueAt valueAt, JsonForm form, int indent)
    {
        // Names and values come through the two accessors, so DynamicObjects and JsonMembers share
        // this layout; members sit one step past the object's own indent, and the closing brace
        // returns to it.
        const bool oneLine = form == JsonForm::oneLine;
        out.append ('{');
        for (int i = 0; i < size; ++i)
        {
            if (i > 0)
                out.append (',');
            if (! oneLine)
                writeNewLineAndIndent (out, indent + indentStep);
            writeString (out, nameAt (i));
            if (oneLine)
                out.append (':');
            else
                out.append (": ", 2);
            writeValue (out, valueAt (i), form, indent + indentStep);
        }
        if (! oneLine)
            writeNewLineAndIndent (out, indent);
        out.append ('}');
    }

    template <typename Sink>
    void writeValue (Sink& out, const juce::var& v, JsonForm form, int indent)
    {
        const bool oneLine = form == JsonForm::oneLine;

        // Bool is tested before the integer kinds, and int and int64 both go through the same
        // 64-bit integer text.
        if (v.isString())
        {
            writeString (out, v.toString());
        }
        else if (v.isBool())
        {
            out.append (static_cast<bool> (v) ? "true" : "false");
        }
        else if (v.isInt() || v.isInt64())
        {
            writeInteger (out, static_cast<juce::int64> (v));
        }
        else if (v.isDouble())
        {
            const auto text = doubleText (static_cast<double> (v));
            out.append (text.data(), text.size());
        }
        else if (const auto* array = v.getArray())
        {
            out.append ('[');
            for (int i = 0; i < array->size(); ++i)
            {
                if (i > 0)
                    out.append (',');
                if (! oneLine)
                    writeNewLineAndIndent (out, indent + indentStep);
                writeValue (out, array->getReference (i), form, indent + indentStep);
            }
            // An empty array stays [] on one line, unlike an empty object.
            if (! oneLine && ! array->isEmpty())
                writeNewLineAndIndent (out, indent);
            out.append (']');
        }
        else if (auto* object = v.getDynamicObject())
        {
            const auto& properties = object->getProperties();
            // Identifier names are turned into Strings for writeString, one member at a time.
            writeObject (out, properties.size(), [&] (int i) { return properties.getName (i).toString(); },
                         [&] (int i) -> const juce::var& { return properties.getValueAt (i); }, form, indent);
        }
        else if (const auto* members = dynamic_cast<const JsonMembers*> (v.getObject()))
        {
            // Reached only for objects that are not DynamicObjects, found by a dynamic cast.
            writeObject (out, members->size(), [&] (int i) -> const juce::String& { return members->getName (i); },
                         [&] (int i) -> const juce::var& { return members->getValue (i); }, form, indent);
        }
        else
        {
            // Void, undefined, and what JSON cannot hold (methods, binary data): null, so the file
            // stays readable.
            out.append ("null", 4);
        }
    }
} // namespace

// The prefix counts toward maxBytes and is written before the value; nullopt means the whole text
// would have exceeded the cap, and nothing partial is returned.
std::optional<juce::String> writeJson (const juce::var& value, JsonForm form, juce::int64 maxBytes, const juce::String& prefix)
{
    TextSink out (maxBytes);
    try
    {
        out.append (prefix.toRawUTF8(), prefix.getNumBytesAsUTF8());
        writeValue (out, value, form, 0);
    }
    catch (const TextSink::Full&)
    {
        return std::nullopt;
    }
    return juce::String::fromUTF8 (out.text.data(), (int) out.text.size());
}

juce::String toJsonText (const juce::var& value, JsonForm form)
{
    // At the int64 maximum the cap is taken as never reached, so the optional is dereferenced
    // without a check.
    return *writeJson (value, form, std::numeric_limits<juce::int64>::max());
}

juce::int64 jsonBytes (const juce::var& value, JsonForm form)
{
    // Walks the value exactly as writeJson does, without a prefix, so the count is the byte length
    // of that text as UTF-8.
    CountingSink counter;
    writeValue (counter, value, form, 0);
    return counter.count;
}

juce::String jsonNumberText (double value)
{
    // The same text a double gets inside a file, "null" for a non-finite value included.
    const auto text = doubleText (value);
    return juce::String (text.data(), text.size());
}

double jsonDoubleOfFloat (float value)
{
    if (! std::isfinite (value))
        return (double) value;

    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value);
    double d = 0.0;
    std::from_chars (text, result.ptr, d);

    // Rounded twice, to a double and then to a float, a text can land on the neighbouring float
    // (of all finite floats, only +-7.038531e-26 do): those keep their exact value.
    return (float) d == value ? d : (double) value;
}

} // namespace tezmo
