#pragma once

#include "Audio/FxParams.h"

#include <vector>

namespace tezmo
{

/** One glitch effect as App Mods see it: its id and its live flag and mix. */
struct GlitchEffectEntry
{
    const char* id;
    std::atomic<bool>* enabled;
    std::atomic<float>* mix;
};

/** The fifteen glitch effects, in their fixed order, pointing into `params`. */
std::vector<GlitchEffectEntry> glitchEffectsOf (FxParams& params);

} // namespace tezmo
