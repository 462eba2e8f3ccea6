// A zip archive's index as the soundboard import reads it, then every file entry unpacked into
// memory under a small budget: names are judged as bytes, and nothing may come out larger than
// its header says.

#include "FuzzInput.h"

#include "Soundboard/ZipIndex.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream archive (data, size, false);
    const auto index = tezmo::ZipIndex::read (archive, 64);

    constexpr juce::int64 budget = 1 << 20;
    for (const auto& entry : index.entries)
    {
        if (entry.kind == tezmo::ZipIndex::Entry::Kind::unsafe)
            continue;
        for (const auto& part : entry.pathParts)
            if (part.isEmpty() || part == "." || part == ".." || part.containsChar ('/'))
                std::abort();
        if (entry.kind != tezmo::ZipIndex::Entry::Kind::file)
            continue;

        juce::MemoryOutputStream out;
        const auto result = tezmo::ZipIndex::unpackEntry (archive, entry, out, [] (juce::int64 bytes) { return bytes <= budget; });
        if (out.getDataSize() > (size_t) juce::jmin (budget, entry.uncompressedSize)
            || (result.wasOk() && (juce::int64) out.getDataSize() != entry.uncompressedSize))
            std::abort();
    }
    return 0;
}
