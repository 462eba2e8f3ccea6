/*
 * Reads JSON by recursive descent over a null-terminated character pointer. parseAny dispatches on
 * the first character, and objects and arrays recurse through it. Any syntax error throws Failure
 * from deep in the recursion, and the two entry functions catch it and return an empty result. A
 * build flag passed down decides whether values are assembled or only checked, keptNames decides
 * it per member, and asMembers chooses JsonMembers or DynamicObjects.
 */
#include "JsonReader.h"

namespace tezmo
{

namespace
{
    // Follows the framework's parser step by step, so every text reads as it would there: strings
    // in either quote, the same escapes, numbers as int, int64 or double the same way, no check
    // of what follows the top-level value. A value whose member is left out is still read in full
    // (a syntax error anywhere fails the whole text) but builds nothing.
    class Reader
    {
    public:
        // location points into the characters of text, and keptNames is only borrowed, so both
        // must outlive the Reader.
        Reader (const juce::String& text, const juce::StringArray* names, bool objectsAsMembers = false)
            : location (text.getCharPointer()), keptNames (names), asMembers (objectsAsMembers) {}

        // Text that is empty or only whitespace gives void without failing; any other first
        // character but a brace or bracket fails. The opening character is consumed before
        // parseObject or parseArray is called.
        juce::var parseObjectOrArray()
        {
            skipWhitespace();
            if (matchIf ('{')) return parseObject (true);
            if (matchIf ('[')) return parseArray (true);
            if (! isEOF())
                fail();
            return {};
        }

        struct Failure {};

    private:
        juce::String::CharPointerType location;
        const juce::StringArray* keptNames; // every name when null
        const bool asMembers;                // objects as JsonMembers rather than DynamicObjects

        [[noreturn]] static void fail() { throw Failure {}; }

        void skipWhitespace()        { location = location.findEndOfWhitespace(); }
        juce::juce_wchar readChar()  { return location.getAndAdvance(); }
        juce::juce_wchar peekChar() const { return *location; }
        bool isEOF() const           { return peekChar() == 0; }

        bool matchIf (char c)
        {
            if (peekChar() != (juce::juce_wchar) c)
                return false;
            ++location;
            return true;
        }

        bool matchString (const char* t)
        {
            while (*t != 0)
                if (! matchIf (*t++))
                    return false;
            return true;
        }

        juce::String parseString (juce::juce_wchar quote)
        {
            juce::MemoryOutputStream buffer (256);
            for (;;)
            {
                auto c = readChar();
                if (c == quote)
                    break;

                if (c == '\\')
                {
                    c = readChar();
                    switch (c)
                    {
                        case 'a': c = '\a'; break;
                        case 'b': c = '\b'; break;
                        case 'f': c = '\f'; break;
                        case 'n': c = '\n'; break;
                        case 'r': c = '\r'; break;
                        case 't': c = '\t'; break;
                        case 'u':
                        {
                            c = 0;
                            for (int i = 4; --i >= 0;)
                            {
                                const auto digit = juce::CharacterFunctions::getHexDigitValue (readChar());
                                if (digit < 0)
                                    fail();
                                c = (juce::juce_wchar) ((c << 4) + (juce::juce_wchar) digit);
                            }
                            break;
                        }
                        default: break; // the character itself: quotes, backslash, slash and any other
                    }
                }

                if (c == 0)
                    fail();
                buffer.appendUTF8Char (c);
            }
            return buffer.toUTF8();
        }

        juce::var parseAny (bool build)
        {
            skipWhitespace();
            const auto start = location;
            switch (readChar())
            {
                case '{':  return parseObject (build);
                case '[':  return parseArray (build);
                case '"':  return parseString ('"');
                case '\'': return parseString ('\'');
                // Whitespace may sit between the sign and the digits, so "- 5" reads as -5;
                // parseNumber reads from after the sign and applies it at the end.
                case '-':
                    skipWhitespace();
                    return parseNumber (true);
                case '0': case '1': case '2': case '3': case '4':
                case '5': case '6': case '7': case '8': case '9':
                    location = start;
                    return parseNumber (false);
                case 't': if (matchString ("rue"))  return juce::var (true);  break;
                case 'f': if (matchString ("alse")) return juce::var (false); break;
                case 'n': if (matchString ("ull"))  return {};                break;
                default: break;
            }
            fail();
        }

        juce::var parseNumber (bool isNegative)
        {
            const auto start = location;
            juce::int64 intValue = readChar() - '0';
            // The framework's parser reads on after a '-' that no digit follows, past the end of a
            // text that ends there.
            if (intValue < 0 || intValue > 9)
                fail();

            // A '.', 'e' or 'E' rewinds to the first digit and rereads the whole number as a
            // double. A terminator rewinds one character so the caller sees it: "12," gives 12
            // with location on the comma. Anything else, as in "12x", fails; "012" reads as 12.
            for (;;)
            {
                const auto last = location;
                const auto c = readChar();
                const auto digit = (int) c - '0';
                if (juce::isPositiveAndBelow (digit, 10))
                {
                    // Wraps as the framework's does, without the undefined signed overflow.
                    intValue = (juce::int64) ((juce::uint64) intValue * 10u + (juce::uint64) digit);
                    continue;
                }
                if (c == 'e' || c == 'E' || c == '.')
                {
                    location = start;
                    const auto asDouble = readDouble();
                    return juce::var (isNegative ? -asDouble : asDouble);
                }
                if (juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0)
                {
                    location = last;
                    break;
                }
                fail();
            }

            // Negation goes through unsigned arithmetic: 9223372036854775808 wraps intValue to the
            // lowest int64, and negating that gives the lowest int64 again rather than
            // overflowing.
            const auto value = isNegative ? (juce::int64) (0u - (juce::uint64) intValue) : intValue;
            // The int form is chosen from the magnitude before the sign: only 0 to 2147483647 fit,
            // so -2147483648, whose magnitude has bit 31 set, becomes an int64, as does any
            // wrapped negative magnitude.
            return (intValue >> 31) != 0 ? juce::var (value) : juce::var ((int) value);
        }

        // The framework's double reader at the location, but an exponent of nine digits or more
        // (leading zeros aside), on which its int would overflow, is read as 100000000: past any
        // double either way, as the exponent was.
        double readDouble()
        {
            // Scans a copy of the pointer, leaving location at the number's first digit, to find
            // and count the exponent's digits.
            auto p = location;
            while (p.isDigit())
                ++p;
            if (*p == '.')
                for (++p; p.isDigit(); ++p) {}

            if (*p == 'e' || *p == 'E')
            {
                ++p;
                if (*p == '+' || *p == '-')
                    ++p;
                // The place after the exponent's sign and before its leading zeros, where the
                // replacement digits go.
                const auto digitsStart = p;
                while (*p == '0')
                    ++p;
                int significant = 0;
                for (auto q = p; q.isDigit(); ++q)
                    ++significant;

                // For "1e-0001234567890" the leading zeros are skipped and ten significant digits
                // remain, so the copy "1e-100000000" is read instead, and location then moves past
                // every original exponent digit.
                if (significant >= 9)
                {
                    auto end = p;
                    while (end.isDigit())
                        ++end;
                    auto capped = juce::String (location, digitsStart) + "100000000";
                    auto cappedLocation = capped.getCharPointer();
                    const auto value = juce::CharacterFunctions::readDoubleValue (cappedLocation);
                    location = end;
                    return value;
                }
            }

            return juce::CharacterFunctions::readDoubleValue (location);
        }

        // Called with the opening brace consumed; neither container is allocated when build is
        // false. A trailing comma is accepted, as in {"a":1,}, while a comma with no member before
        // it fails.
        juce::var parseObject (bool build)
        {
            juce::DynamicObject::Ptr object (build && ! asMembers ? new juce::DynamicObject() : nullptr);
            JsonMembers::Ptr members (build && asMembers ? new JsonMembers() : nullptr);
            for (;;)
            {
                skipWhitespace();
                const auto c = readChar();
                if (c == '}')
                    break;
                if (c != '"')
                    fail(); // also the end of the text

                const auto name = parseString ('"');
                if (name.isEmpty())
                    fail(); // no identifier can be empty

                skipWhitespace();
                if (readChar() != ':')
                    fail();

                // A member left out is still parsed with build false, so nothing under it is built
                // and none of its nested names becomes an identifier; kept members pass the same
                // list down to their own objects.
                const bool keep = build && (keptNames == nullptr || keptNames->contains (name));
                auto value = parseAny (keep);
                // A repeated name replaces the earlier value; in JsonMembers the member keeps the
                // position where it first appeared.
                if (keep && members != nullptr)
                    members->set (name, std::move (value));
                else if (keep)
                    object->getProperties().set (juce::Identifier (name), std::move (value));

                skipWhitespace();
                if (matchIf (','))
                    continue;
                if (matchIf ('}'))
                    break;
                fail();
            }
            return members != nullptr ? juce::var (members.get()) : juce::var (object.get());
        }

        // As in parseObject, "[1,]" is accepted and "[,1]" fails, in parseAny; an unbuilt array
        // returns void.
        juce::var parseArray (bool build)
        {
            juce::Array<juce::var> items;
            for (;;)
            {
                skipWhitespace();
                if (matchIf (']'))
                    break;
                if (isEOF())
                    fail();

                auto item = parseAny (build);
                if (build)
                    items.add (std::move (item));

                skipWhitespace();
                if (matchIf (','))
                    continue;
                if (matchIf (']'))
                    break;
                fail();
            }
            return build ? juce::var (std::move (items)) : juce::var();
        }
    };
}

juce::var readJsonText (const juce::String& text, const juce::StringArray* keptNames)
{
    try
    {
        return Reader (text, keptNames).parseObjectOrArray();
    }
    catch (const Reader::Failure&)
    {
        return {};
    }
}

JsonMembers::Ptr readJsonMembers (const juce::String& text)
{
    try
    {
        const auto parsed = Reader (text, nullptr, true).parseObjectOrArray();
        // Null when the top value is an array or the text is empty, since neither holds a
        // JsonMembers.
        return dynamic_cast<JsonMembers*> (parsed.getObject());
    }
    catch (const Reader::Failure&)
    {
        return {};
    }
}

} // namespace tezmo
