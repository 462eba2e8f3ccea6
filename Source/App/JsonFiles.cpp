#include "JsonFiles.h"

namespace tezmo
{

std::optional<juce::String> readTextFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    return in.readEntireStreamAsString();
}

juce::var loadJsonObject (const juce::File& file)
{
    if (const auto text = readTextFile (file))
    {
        auto parsed = juce::JSON::parse (*text);
        if (parsed.isObject() && parsed.getDynamicObject() != nullptr)
            return parsed;
    }

    return juce::var (new juce::DynamicObject());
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
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);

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
    ok = ok && temp.overwriteTargetFileWithTemporary();

    temp.deleteTemporaryFile();
    return ok;
}

bool saveJsonFile (const juce::File& file, const juce::var& value)
{
    return replaceFileWithText (file, withCrLfLineEnds (juce::JSON::toString (value, false)));
}

} // namespace tezmo
