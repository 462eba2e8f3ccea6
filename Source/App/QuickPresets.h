#pragma once

#include <JuceHeader.h>

#include "Audio/FxParams.h"

namespace tezmo
{

/** The sidebar's quick presets, in the order the combo lists them (item id = index + 1). */
const juce::StringArray& getQuickPresetNames();

/** Zeroes the fields every quick preset starts from, then stores the named preset's values, one
    atomic store per field. A name that matches no preset stores only the reset. compRatio is not
    part of the reset: a ratio set by one preset outlives the next. */
void applyQuickPreset (FxParams& params, const juce::String& name);

} // namespace tezmo
