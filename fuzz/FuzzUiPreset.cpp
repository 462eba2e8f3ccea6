// The "uiPreset" selection document: read and applied.

#include "FuzzInput.h"
#include "Themes/UiPresetManager.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = tezmo::fuzz::writeInput ("uiPreset.json", data, size);
    tezmo::UiPresetManager presets;
    presets.applyPreset (tezmo::UiPresetManager::readSelection (file));
    return 0;
}
