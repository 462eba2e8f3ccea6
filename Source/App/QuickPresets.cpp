/*
 * Defines named voice presets as sets of field values for FxParams, and applies one by name.
 * getQuickPresetNames lists the names in table order, and applyQuickPreset first resets the shared
 * fields, then stores the matching preset's values.
 */
#include "App/QuickPresets.h"

#include <utility>
#include <vector>

namespace tezmo
{

namespace
{
    using FieldValue = std::pair<std::atomic<float> FxParams::*, float>;

    // Each value pairs a pointer to an atomic FxParams member with the number stored into it.
    struct QuickPreset
    {
        const char* name;
        std::vector<FieldValue> values;
    };

    const std::vector<QuickPreset>& quickPresets()
    {
        // Built on first use. "Clean" has no values, so applying it leaves only the reset.
        static const std::vector<QuickPreset> presets {
            { "Clean", {} },
            { "Robot", { { &FxParams::bitcrush, 6.0f }, { &FxParams::chorusMix, 0.15f }, { &FxParams::eqMid, -3.0f } } },
            { "Deep Voice", { { &FxParams::pitch, -5.0f }, { &FxParams::eqLo, 4.0f }, { &FxParams::compRatio, 3.0f } } },
            { "Chipmunk", { { &FxParams::pitch, 7.0f }, { &FxParams::eqHi, 3.0f } } },
            { "Radio", { { &FxParams::eqLo, -12.0f }, { &FxParams::eqHi, -6.0f },
                         { &FxParams::distortion, 0.15f }, { &FxParams::bitcrush, 10.0f } } },
        };
        return presets;
    }
}

const juce::StringArray& getQuickPresetNames()
{
    // Built once from the table, so names keep the table's order.
    static const juce::StringArray names = []
    {
        juce::StringArray result;
        for (const auto& preset : quickPresets())
            result.add (preset.name);
        return result;
    }();
    return names;
}

void applyQuickPreset (FxParams& params, const juce::String& name)
{
    for (auto field : { &FxParams::pitch, &FxParams::distortion, &FxParams::bitcrush, &FxParams::reverbMix,
                        &FxParams::chorusMix, &FxParams::eqLo, &FxParams::eqMid, &FxParams::eqHi,
                        &FxParams::tremoloDepth, &FxParams::phaserMix })
        (params.*field).store (0.0f);

    for (const auto& preset : quickPresets())
    {
        // An exact, case-sensitive match. The first matching preset is applied, and the search
        // stops there.
        if (name == preset.name)
        {
            for (const auto& [field, value] : preset.values)
                (params.*field).store (value);
            return;
        }
    }
}

} // namespace tezmo
