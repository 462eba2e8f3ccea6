#include "JsonFiles.h"
#include "JsonReader.h"

#include "Platform/RegularFiles.h"
#include "Platform/SafeFiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tezmo
{

static JsonRefusal findLimitPassedIn (const char* const start, const char* const end, const JsonLimits& limits)
{
    // Mirrors the parser's view of the text: strings open with either quote and a backslash
    // escapes the next character. All of these are ASCII, so the UTF-8 bytes can be scanned.
    // For each open bracket: its members so far when it is an object, -1 for an array.
    std::vector<juce::int64> open;
    std::unordered_set<std::string_view> names;
    juce::int64 work = 0;

    const auto close = [&]
    {
        if (open.back() > 0)
            work += open.back() * open.back();
        open.pop_back();
    };

    for (const char* p = start; p < end; ++p)
    {
        const char c = *p;
        if (c == '"' || c == '\'')
        {
            const char* const first = p + 1;
            for (++p; p < end && *p != c; ++p)
                if (*p == '\\' && p + 1 < end)
                    ++p;
            if (p >= end)
                break;

            // A string followed by a colon inside an object is a member's name.
            if (! open.empty() && open.back() >= 0)
            {
                const char* next = p + 1;
                while (next < end && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) *next))
                    ++next;
                if (next < end && *next == ':')
                {
                    ++open.back();
                    names.emplace (first, (size_t) (p - first));
                    if ((int) names.size() > limits.names)
                        return JsonRefusal::tooManyNames;
                }
            }
        }
        else if (c == '[' || c == '{')
        {
            open.push_back (c == '{' ? 0 : -1);
            if ((int) open.size() > limits.nesting)
                return JsonRefusal::tooDeep;
        }
        else if ((c == ']' || c == '}') && ! open.empty())
        {
            close();
        }

        if (work > limits.memberWork)
            return JsonRefusal::tooManyMembers;
    }

    while (! open.empty())
        close();
    return work <= limits.memberWork ? JsonRefusal::none : JsonRefusal::tooManyMembers;
}

JsonRefusal findJsonLimitPassed (const juce::String& text, const JsonLimits& limits)
{
    const auto* const start = text.toRawUTF8();
    return findLimitPassedIn (start, start + text.getNumBytesAsUTF8(), limits);
}

bool isJsonWithinLimits (const juce::String& text, const JsonLimits& limits)
{
    return findJsonLimitPassed (text, limits) == JsonRefusal::none;
}

juce::String describeJsonRefusal (JsonRefusal refusal, juce::int64 maxBytes)
{
    switch (refusal)
    {
        case JsonRefusal::tooLarge:       return "more than " + juce::String (maxBytes / (1024 * 1024)) + " MB";
        case JsonRefusal::tooDeep:        return "more than " + juce::String (maxJsonNesting) + " levels of nesting";
        case JsonRefusal::tooManyNames:   return "more than " + juce::String (maxJsonNames) + " different names";
        case JsonRefusal::tooManyMembers:
        {
            // The work limit is a list length squared: said as that length.
            const auto entries = juce::String ((juce::int64) std::sqrt ((double) maxJsonMemberWork));
            return "lists past " + entries + " entries: one list of more, or several long lists whose lengths squared add up "
                   "to more than " + entries + " squared";
        }
        case JsonRefusal::none:           break;
    }
    return {};
}

namespace
{
    // Walks a value as the limits see its text. Deeper than the nesting limit it goes no
    // further: such a value is refused whatever lies below, and a value built in code could
    // otherwise be deep enough to overflow the stack.
    struct ShareCounter
    {
        std::unordered_set<juce::String> names;
        juce::int64 members = 0;
        int deepest = 0;

        void count (const juce::var& value, int depth)
        {
            if (depth > maxJsonNesting)
                return;

            if (auto* object = value.getDynamicObject())
            {
                deepest = std::max (deepest, depth);
                const auto& properties = object->getProperties();
                members += (juce::int64) properties.size() * properties.size();
                for (const auto& property : properties)
                {
                    names.insert (property.name.toString());
                    count (property.value, depth + 1);
                }
            }
            else if (const auto* jsonMembers = dynamic_cast<const JsonMembers*> (value.getObject()))
            {
                deepest = std::max (deepest, depth);
                members += (juce::int64) jsonMembers->size() * jsonMembers->size();
                for (int i = 0; i < jsonMembers->size(); ++i)
                {
                    names.insert (jsonMembers->getName (i));
                    count (jsonMembers->getValue (i), depth + 1);
                }
            }
            else if (const auto* array = value.getArray())
            {
                deepest = std::max (deepest, depth);
                for (const auto& element : *array)
                    count (element, depth + 1);
            }
        }
    };
}

juce::int64 jsonShareOfLimit (const juce::var& value, JsonRefusal refusal)
{
    if (refusal == JsonRefusal::none)
        return 0;
    if (refusal == JsonRefusal::tooLarge)
        return jsonBytes (value);

    ShareCounter counter;
    counter.count (value, 1);
    switch (refusal)
    {
        case JsonRefusal::tooDeep:        return counter.deepest;
        case JsonRefusal::tooManyNames:   return (juce::int64) counter.names.size();
        case JsonRefusal::tooManyMembers: return counter.members;
        case JsonRefusal::tooLarge:
        case JsonRefusal::none:           break;
    }
    return 0;
}

juce::String whyJsonFileIsRefused (JsonRefusal refusal, juce::int64 maxBytes)
{
    if (refusal == JsonRefusal::none)
        return {};
    if (refusal == JsonRefusal::tooLarge)
        return "is larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB, more than tezmo reads";
    return "holds " + describeJsonRefusal (refusal) + ", more than tezmo reads";
}

juce::String whyNotAJsonObject (const juce::String& text)
{
    if (const auto passed = findJsonLimitPassed (text); passed != JsonRefusal::none)
        return whyJsonFileIsRefused (passed, 0);

    // The parser takes only an object or an array at the top; a lone number, string or null is
    // JSON all the same. Only the kind of value matters here, so no member is kept: the names of
    // a file that fails (cut short after thousands of them) never become identifiers.
    const juce::StringArray noNames;
    const auto parsed = readJsonText (text, &noNames);
    const auto asList = readJsonText ("[" + text + "]", &noNames);
    if (parsed.isVoid() && (! asList.isArray() || asList.size() != 1))
        return "is not complete JSON (cut short, or broken by an edit)";
    if (parsed.getDynamicObject() == nullptr)
        return "holds JSON that is not an object";
    return {};
}

bool isJsonNestingWithin (const juce::String& text, int limit)
{
    return isJsonWithinLimits (text, { limit, std::numeric_limits<int>::max(), std::numeric_limits<juce::int64>::max() });
}

juce::var parseJson (const juce::String& text)
{
    if (! isJsonWithinLimits (text))
        return {};
    return readJsonText (text);
}

juce::var parseJson (const juce::String& text, const juce::StringArray& keptNames)
{
    if (! isJsonWithinLimits (text))
        return {};
    return readJsonText (text, &keptNames);
}

JsonMembers::Ptr parseJsonMembers (const juce::String& text)
{
    if (! isJsonWithinLimits (text))
        return {};
    return readJsonMembers (text);
}

std::optional<juce::String> readTextFile (const juce::File& file, juce::int64 maxBytes)
{
    const auto data = platform::readRegularFile (file, maxBytes);
    if (! data)
        return std::nullopt;

    return decodeText (*data);
}

namespace
{
    std::optional<juce::var> readObjectFile (const juce::File& file, juce::int64 maxBytes, const juce::StringArray* keptNames,
                                             JsonRefusal* refusal)
    {
        if (refusal != nullptr)
            *refusal = JsonRefusal::none;

        auto problem = platform::FileReadProblem::none;
        const auto data = platform::readRegularFile (file, maxBytes, &problem);
        if (! data)
        {
            if (refusal != nullptr && problem == platform::FileReadProblem::tooLarge)
                *refusal = JsonRefusal::tooLarge;
            return std::nullopt;
        }

        const auto text = decodeText (*data);
        auto parsed = keptNames != nullptr ? parseJson (text, *keptNames) : parseJson (text);
        if (parsed.getDynamicObject() != nullptr)
            return parsed;

        // Only a file that failed is scanned again, to say why.
        if (refusal != nullptr && parsed.isVoid())
            *refusal = findJsonLimitPassed (text);
        return std::nullopt;
    }
}

std::optional<juce::var> readJsonObjectFile (const juce::File& file, juce::int64 maxBytes, JsonRefusal* refusal)
{
    return readObjectFile (file, maxBytes, nullptr, refusal);
}

std::optional<juce::var> readJsonObjectFile (const juce::File& file, juce::int64 maxBytes, const juce::StringArray& keptNames,
                                             JsonRefusal* refusal)
{
    return readObjectFile (file, maxBytes, &keptNames, refusal);
}

juce::var loadJsonObject (const juce::File& file, juce::int64 maxBytes)
{
    if (auto parsed = readJsonObjectFile (file, maxBytes))
        return std::move (*parsed);

    return juce::var (new juce::DynamicObject());
}

std::optional<juce::String> jsonValueAsText (const juce::var& value)
{
    if (value.isObject() || value.isArray() || value.isBinaryData() || value.isMethod())
        return std::nullopt;
    return value.toString();
}

juce::String withCrLfLineEnds (const juce::String& text)
{
    // Line ends are single bytes in UTF-8, so the bytes can be scanned directly.
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();

    juce::MemoryOutputStream out (numBytes + 64);
    char previous = 0;
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (bytes[i] == '\n' && previous != '\r')
            out.writeByte ('\r');
        out.writeByte (bytes[i]);
        previous = bytes[i];
    }

    return out.toUTF8();
}

bool writeTextToFreshFile (const juce::File& file, const juce::String& text)
{
    if (file == juce::File())
        return false;

    const auto numBytes = text.getNumBytesAsUTF8();
    bool ok = false;
    {
        juce::FileOutputStream out (file, 16384);

        // A fresh temporary file must start empty; anything else means we are not writing
        // where we think we are.
        ok = out.openedOk() && out.getPosition() == 0;
        ok = ok && out.write (text.toRawUTF8(), numBytes);

        if (ok)
        {
            out.flush();
            ok = out.getStatus().wasOk();
        }
    }

    // A short write (full disk, file-size limit) can leave the stream's status OK, so the
    // size on disk is the final word.
    return ok && file.getSize() == (juce::int64) numBytes;
}

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    platform::OwnedTempFile temp (file);
    return writeTextToFreshFile (temp.getFile(), text) && temp.replaceTarget();
}

std::optional<juce::String> jsonFileText (const juce::var& value, juce::int64 maxBytes, const juce::String& firstLine,
                                          JsonLayout layout, JsonRefusal* refusal)
{
    const auto prefix = firstLine.isNotEmpty() ? firstLine + "\r\n" : juce::String();

    auto text = layout != JsonLayout::oneLine ? writeJson (value, JsonForm::multiLine, maxBytes, prefix) : std::nullopt;
    if (! text.has_value() && layout != JsonLayout::multiLine)
        text = writeJson (value, JsonForm::oneLine, maxBytes, prefix);

    // The reader checks the limits on the text it parses, the first line (a comment) aside; the
    // layout changes none of them.
    auto why = JsonRefusal::tooLarge;
    if (text.has_value())
    {
        const auto* const start = text->toRawUTF8();
        why = findLimitPassedIn (start + prefix.getNumBytesAsUTF8(), start + text->getNumBytesAsUTF8(), {});
    }
    if (refusal != nullptr)
        *refusal = why;
    if (why != JsonRefusal::none)
        return std::nullopt;
    return text;
}

bool isOnOneLine (const juce::String& jsonText)
{
    // Line ends are single bytes in UTF-8, and a JSON string never holds a raw one.
    const auto* bytes = jsonText.toRawUTF8();
    const auto* end = bytes + jsonText.getNumBytesAsUTF8();
    while (end > bytes && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) end[-1]))
        --end;
    return std::find_if (bytes, end, [] (char c) { return c == '\n' || c == '\r'; }) == end;
}

bool saveJsonFile (const juce::File& file, const juce::var& value, juce::int64 maxBytes)
{
    const auto text = jsonFileText (value, maxBytes);
    return text.has_value() && replaceFileWithText (file, *text);
}

} // namespace tezmo
