#include "JsonFiles.h"

#include "Platform/RegularFiles.h"
#include "Platform/SafeFiles.h"

namespace tezmo
{

bool isJsonNestingWithin (const juce::String& text, int limit)
{
    // Mirrors the parser's view of the text: strings open with either quote and a backslash
    // escapes the next character. All of these are ASCII, so the UTF-8 bytes can be scanned.
    const auto* bytes = text.toRawUTF8();
    char quote = 0;
    int depth = 0;

    for (; *bytes != 0; ++bytes)
    {
        const char c = *bytes;
        if (quote != 0)
        {
            if (c == '\\')
            {
                if (bytes[1] == 0)
                    break;
                ++bytes;
            }
            else if (c == quote)
            {
                quote = 0;
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            --depth;
        }
    }

    return true;
}

juce::var parseJson (const juce::String& text)
{
    if (! isJsonNestingWithin (text, maxJsonNesting))
        return {};
    return juce::JSON::parse (text);
}

std::optional<juce::String> readTextFile (const juce::File& file, juce::int64 maxBytes)
{
    const auto data = platform::readRegularFile (file, maxBytes);
    if (! data)
        return std::nullopt;

    return juce::String::createStringFromData (data->getData(), (int) data->getSize());
}

std::optional<juce::var> readJsonObjectFile (const juce::File& file, juce::int64 maxBytes)
{
    if (const auto text = readTextFile (file, maxBytes))
    {
        auto parsed = parseJson (*text);
        if (parsed.getDynamicObject() != nullptr)
            return parsed;
    }

    return std::nullopt;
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

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    const auto numBytes = text.getNumBytesAsUTF8();
    platform::OwnedTempFile temp (file);
    if (temp.getFile() == juce::File())
        return false;

    bool ok = false;
    {
        juce::FileOutputStream out (temp.getFile(), 16384);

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
    ok = ok && temp.getFile().getSize() == (juce::int64) numBytes;
    return ok && temp.replaceTarget();
}

namespace
{
    // Collects what the JSON writer writes, up to a size; one byte more ends the writing.
    class CappedTextStream final : public juce::OutputStream
    {
    public:
        struct Full {};

        explicit CappedTextStream (juce::int64 maxBytes) : limit (maxBytes) {}

        bool write (const void* data, size_t numBytes) override
        {
            if ((juce::int64) numBytes > limit - (juce::int64) out.getDataSize())
                throw Full();
            return out.write (data, numBytes);
        }

        juce::int64 getPosition() override { return (juce::int64) out.getDataSize(); }
        bool setPosition (juce::int64) override { return false; }
        void flush() override {}

        juce::String text() const { return out.toUTF8(); }

    private:
        juce::int64 limit;
        juce::MemoryOutputStream out;
    };

    std::optional<juce::String> cappedJsonText (const juce::var& value, juce::int64 maxBytes, const juce::String& firstLine,
                                                bool oneLine)
    {
        // The writer ends every line with the stream's new-line text, CR LF unless changed; strings
        // never hold a raw line feed (they are escaped), so no other line end can appear.
        CappedTextStream out (maxBytes);
        try
        {
            if (firstLine.isNotEmpty())
                out << firstLine << "\r\n";
            juce::JSON::writeToStream (out, value, oneLine);
        }
        catch (const CappedTextStream::Full&)
        {
            return std::nullopt;
        }
        return out.text();
    }

    // Counts what the JSON writer writes, keeping none of it.
    class ByteCounter final : public juce::OutputStream
    {
    public:
        bool write (const void*, size_t numBytes) override
        {
            count += (juce::int64) numBytes;
            return true;
        }

        juce::int64 getPosition() override { return count; }
        bool setPosition (juce::int64) override { return false; }
        void flush() override {}

        juce::int64 count = 0;
    };
}

std::optional<juce::String> jsonFileText (const juce::var& value, juce::int64 maxBytes, const juce::String& firstLine,
                                          JsonLayout layout)
{
    if (layout != JsonLayout::oneLine)
        if (auto text = cappedJsonText (value, maxBytes, firstLine, false); text.has_value() || layout == JsonLayout::multiLine)
            return text;

    return cappedJsonText (value, maxBytes, firstLine, true);
}

juce::int64 oneLineJsonBytes (const juce::var& value)
{
    // Strings, the most common value, are counted by the writer's rules without writing them: the
    // writer builds a new text for each escaped character.
    if (value.isString())
    {
        juce::int64 bytes = 2;
        for (auto p = value.toString().getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (c == '"' || c == '\\' || c == '\a' || c == '\b' || c == '\f' || c == '\t' || c == '\r' || c == '\n')
                bytes += 2;
            else if (c >= 32 && c < 127)
                bytes += 1;
            else
                bytes += c > 0xffff ? 12 : 6; // \uXXXX, twice for a surrogate pair
        }
        return bytes;
    }

    ByteCounter counter;
    juce::JSON::writeToStream (counter, value, true);
    return counter.count;
}

bool saveJsonFile (const juce::File& file, const juce::var& value, juce::int64 maxBytes)
{
    const auto text = jsonFileText (value, maxBytes);
    return text.has_value() && replaceFileWithText (file, *text);
}

} // namespace tezmo
