// A save file as the program reads it at start: through the save store's own loader, then written
// back the way every commit does. What is written reads back as the same values, and on one line
// it is no larger than the JSON it was read from.

#include "FuzzInput.h"
#include "App/SaveStore.h"

#include <cstring>
#include <optional>

namespace
{
    // Bytes of the input's JSON (after the leading comment lines) that the writer may write longer
    // than they were: raw control characters (escaped), quotes inside single-quoted strings, and
    // numbers ended by their '.' or 'e' ("1." is written "1.0"). Only ASCII input is measured:
    // malformed UTF-8 is written as the characters it was read as.
    std::optional<size_t> allowedGrowth (const char* json, size_t size)
    {
        size_t growth = 0;
        for (size_t i = 0; i < size; ++i)
        {
            const auto c = (unsigned char) json[i];
            if (c >= 0x80)
                return std::nullopt;
            if (c < 0x20)
                growth += 5;
            else if (c == '\'' || c == '.' || c == 'e' || c == 'E')
                growth += 1;
        }
        return growth;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    tezmo::fuzz::writeInput (tezmo::SaveStore::fileNames[0], data, size);
    tezmo::SaveStore::SaveFile entry;
    entry.fileName = tezmo::SaveStore::fileNames[0];

    // Save files are read from the working directory.
    const auto started = juce::File::getCurrentWorkingDirectory();
    tezmo::fuzz::folder().setAsCurrentWorkingDirectory();
    entry.load();
    started.setAsCurrentWorkingDirectory();
    if (entry.root == nullptr)
        std::abort();
    tezmo::SaveStore::buildSaveTextWithin (*entry.root, tezmo::maxSaveFileBytes, entry.layout);

    const juce::var root (entry.root.get());
    const auto oneLine = tezmo::toJsonText (root);
    const auto reread = tezmo::parseJson (oneLine);
    if (! reread.isObject() || tezmo::toJsonText (reread) != oneLine)
        std::abort();

    // The JSON part of the input, as the loader takes it.
    const auto* json = reinterpret_cast<const char*> (data);
    size_t jsonSize = size;
    while (jsonSize >= 2 && json[0] == '/' && json[1] == '/')
    {
        const auto* lineFeed = static_cast<const char*> (std::memchr (json, '\n', jsonSize));
        const size_t skipped = lineFeed == nullptr ? jsonSize : (size_t) (lineFeed - json) + 1;
        json += skipped;
        jsonSize -= skipped;
    }
    if (entry.root->getProperties().size() > 0)
        if (const auto growth = allowedGrowth (json, jsonSize))
            if (oneLine.getNumBytesAsUTF8() > jsonSize + *growth)
                std::abort();
    return 0;
}
