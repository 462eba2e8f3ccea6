/*
 * Reads a save file at start and turns its text into a root object and back. The text is leading
 * "//" comment lines (the header) followed by one JSON object. load resolves the file in the
 * working directory and reads at most maxSaveFileBytes. It parses the bytes through parseSaveText,
 * which also records the layout to write back, and only on success replaces root and records the
 * bytes' size and hash. holdsKnownBytes later compares freshly read bytes against that pair. The
 * build functions put headerLine in front of the JSON writer's output.
 */
#include "App/SaveStoreText.h"

#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "App/SaveStoreWords.h"
#include "Platform/RegularFiles.h"

#include <limits>
#include <string_view>

namespace tezmo
{

namespace
{
    // Only lines at the very start count as comments, and only when "//" begins them.
    juce::String stripLeadingCommentLines (juce::String text)
    {
        // Each pass drops one line up to and including its line feed, so a CR before it goes too.
        // "// h\r\n{}" becomes "{}", and a text made only of comment lines with no final line feed
        // becomes empty.
        while (text.startsWith ("//"))
        {
            const auto lineFeed = text.indexOfChar ('\n');
            text = lineFeed < 0 ? juce::String() : text.substring (lineFeed + 1);
        }
        return text;
    }

    size_t hashOf (const void* data, size_t numBytes)
    {
        // The hash covers the exact bytes, with no decoding, so any change to the file's bytes,
        // even one that parses the same, is seen as a change.
        return std::hash<std::string_view>() (std::string_view (static_cast<const char*> (data), numBytes));
    }
}

juce::String savestore::whySaveTextIsUnreadable (const juce::String& text)
{
    const auto json = stripLeadingCommentLines (text);
    // Nothing but blanks after the header is a file that holds nothing, so no reason is given and
    // load treats it like a missing file.
    return json.trim().isEmpty() ? juce::String() : whyNotAJsonObject (json);
}

juce::DynamicObject::Ptr SaveStore::parseSaveText (const juce::String& text, JsonLayout* layout)
{
    const auto json = stripLeadingCommentLines (text);
    const auto parsed = parseJson (json);
    if (! parsed.isObject())
        return nullptr;

    if (layout != nullptr)
        *layout = isOnOneLine (json) ? JsonLayout::oneLine : JsonLayout::multiLineOrOneLine;
    return parsed.getDynamicObject();
}

std::optional<juce::String> SaveStore::buildSaveTextWithin (const juce::DynamicObject& root, juce::int64 maxBytes, JsonLayout layout,
                                                            JsonRefusal* refusal)
{
    // juce::var holds a non-const object pointer, hence the const_cast.
    const juce::var rootVar (const_cast<juce::DynamicObject*> (&root));
    return jsonFileText (rootVar, maxBytes, headerLine, layout, refusal);
}

juce::String SaveStore::buildSaveText (const juce::DynamicObject& root)
{
    const juce::var rootVar (const_cast<juce::DynamicObject*> (&root));
    // The largest int64 as the cap means no size limit applies here, unlike buildSaveTextWithin.
    // The header line and CR LF go in front of the JSON.
    return *writeJson (rootVar, JsonForm::multiLine, std::numeric_limits<juce::int64>::max(), juce::String (headerLine) + "\r\n");
}

void SaveStore::SaveFile::rememberBytes (const void* data, size_t numBytes)
{
    knownSize = (juce::int64) numBytes;
    knownHash = hashOf (data, numBytes);
}

bool SaveStore::SaveFile::holdsKnownBytes (const juce::MemoryBlock& bytes) const
{
    // A knownSize of -1 never equals a block's size, so a file whose bytes were never remembered
    // never counts as unchanged.
    return knownSize == (juce::int64) bytes.getSize() && knownHash == hashOf (bytes.getData(), bytes.getSize());
}

juce::String SaveStore::SaveFile::load()
{
    // Resolved again on each load, so it follows the working directory at that moment.
    file = juce::File::getCurrentWorkingDirectory().getChildFile (fileName);

    auto problem = platform::FileReadProblem::none;
    if (const auto bytes = platform::readRegularFile (file, maxSaveFileBytes, &problem))
    {
        const auto text = decodeText (*bytes);
        if (auto parsed = parseSaveText (text, &layout))
        {
            // Root and the remembered bytes change only when the text parsed as an object. On any
            // failure both stay as they were, so root keeps its empty default at start.
            root = parsed;
            rememberBytes (bytes->getData(), bytes->getSize());
            return {};
        }
        // Bytes that were read but are no object: the reason, or empty when only a header or
        // blanks were there.
        return savestore::whySaveTextIsUnreadable (text);
    }
    // Nothing was read. The read problem is put into words, and a truly missing file gives an
    // empty string.
    return savestore::whyFileIsUnreadable (file, problem);
}

} // namespace tezmo
