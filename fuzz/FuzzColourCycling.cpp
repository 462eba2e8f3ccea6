// The colour-cycling document: read, and its settings written back as the panel saves them.

#include "FuzzInput.h"
#include "Themes/RgbSettings.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = tezmo::fuzz::writeInput ("rgb.json", data, size);
    if (const auto settings = tezmo::RgbSettings::readFile (file))
        if (tezmo::RgbSettings::fromJson (settings->toJson()) != *settings)
            std::abort(); // what was read must survive being written and read again
    return 0;
}
