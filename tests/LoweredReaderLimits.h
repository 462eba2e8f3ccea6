#pragma once

// The readers' size and JSON limits lowered for one test, so that a small file reaches them
// where the program's own limits would take tens of megabytes; put back when it goes.

#include "App/JsonFiles.h"

namespace tezmo::test
{

struct LoweredReaderLimits
{
    LoweredReaderLimits() = default;
    LoweredReaderLimits (const LoweredReaderLimits&) = delete;
    LoweredReaderLimits& operator= (const LoweredReaderLimits&) = delete;

    ~LoweredReaderLimits()
    {
        readerLimits::saveFileBytes = saveFileBytes;
        readerLimits::contentFileBytes = contentFileBytes;
        readerLimits::jsonNames = jsonNames;
        readerLimits::jsonMemberWork = jsonMemberWork;
    }

    LoweredReaderLimits& saveFiles (juce::int64 bytes)      { readerLimits::saveFileBytes = bytes; return *this; }
    LoweredReaderLimits& contentFiles (juce::int64 bytes)   { readerLimits::contentFileBytes = bytes; return *this; }
    LoweredReaderLimits& names (int count)                  { readerLimits::jsonNames = count; return *this; }
    LoweredReaderLimits& memberWork (juce::int64 work)      { readerLimits::jsonMemberWork = work; return *this; }

private:
    const juce::int64 saveFileBytes = readerLimits::saveFileBytes, contentFileBytes = readerLimits::contentFileBytes;
    const int jsonNames = readerLimits::jsonNames;
    const juce::int64 jsonMemberWork = readerLimits::jsonMemberWork;
};

} // namespace tezmo::test
