#pragma once

#include <JuceHeader.h>

namespace tezmo::test
{

/** A JSON object of about `bytes` bytes: the given members (text such as "\"name\":\"A\"", or
    empty), then short members whose names no other file shares ("f3 1a2b3c4d": 1), in no sorted
    order. Within the per-file limits, but each name is new to the process. */
inline juce::String nameHeavyJson (int fileIndex, int bytes, const juce::String& members)
{
    juce::MemoryOutputStream out ((size_t) bytes + 64);
    out << "{" << members;
    bool first = members.isEmpty();
    for (juce::uint32 i = 0; (int) out.getDataSize() < bytes; ++i)
    {
        // A multiplicative hash scatters the names over the pool's sorted order.
        out << (first ? "" : ",") << "\"f" << fileIndex << " " << juce::String::toHexString ((int) (i * 2654435761u)) << "\":1";
        first = false;
    }
    out << "}";
    return out.toString();
}

/** The size of each file in a dozen that held the window for 24 s at start. */
constexpr int nameHeavyFileBytes = 169 * 1024;
constexpr int nameHeavyFileCount = 12;

} // namespace tezmo::test
