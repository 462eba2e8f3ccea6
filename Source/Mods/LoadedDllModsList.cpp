/*
 * Builds the two views of the loaded audio mods: the Mods tab's list, with one toggle row per mod,
 * and the FX Rack's per-mod sections, each with an "Enabled" toggle and parameter sliders. Both
 * views keep references to the AudioMod records. They write the shared enabled flag and call
 * setParam directly, so they must be rebuilt whenever the live list changes. LoadedDllModsList
 * stacks its sections top to bottom with sectionGap after each, and reports that same total as its
 * natural height.
 */
#include "Mods/LoadedDllModsList.h"

#include <cmath>

namespace tezmo::ui
{

namespace
{
    // The row toggle and the rack section's "Enabled" write the same flag; neither moves the other.
    std::function<void (bool)> enabledWriter (AudioMod& mod, const std::function<void()>& onEnabledChanged)
    {
        // The mod is captured by reference, so the writer is valid only while that record lives.
        // The callback is captured by copy, so it outlives the caller's argument.
        return [&mod, onEnabledChanged] (bool on)
        {
            mod.enabled.store (on);
            if (onEnabledChanged)
                onEnabledChanged();
        };
    }

    void addParameterSlider (FxSection& section, AudioMod& mod, int index)
    {
        const auto& param = mod.params[(size_t) index];
        const double minimum = param.min_value, maximum = param.max_value;
        const bool validRange = std::isfinite (minimum) && std::isfinite (maximum) && maximum > minimum;

        // A range the slider cannot show (empty, upside down or not finite) gets a disabled
        // slider over a placeholder range; the default the load sent to the mod stands.
        const double low = validRange ? minimum : 0.0, high = validRange ? maximum : 1.0;
        // The start value is clamped into the range; for example, range 0..10 with default 15
        // starts at 10, and a NaN default starts at low.
        const double start = std::isfinite (param.default_value) ? juce::jlimit (low, high, (double) param.default_value) : low;

        auto* slider = section.addSlider (AudioMod::paramName (param), low, high, start,
                                          [&mod, index] (double value)
                                          {
                                              // Each slider move calls the mod's setter with its
                                              // parameter index; a mod without that export just
                                              // ignores the slider.
                                              if (mod.setParam != nullptr)
                                                  mod.setParam (index, (float) value);
                                          },
                                          2);
        slider->setEnabled (validRange);
    }
}

juce::String LoadedDllModsList::rowText (const AudioMod& mod)
{
    return mod.getName() + " by " + mod.getAuthor() + " (v" + mod.getVersion() + ") ["
           + (mod.initOk ? "OK" : "FAILED TO INIT") + "]";
}

void LoadedDllModsList::rebuild (const AudioModList& mods, std::function<void()> onEnabledChanged)
{
    // Clearing first destroys the old toggles, along with their writers that point at the previous
    // mods.
    dllModSections.clear();

    auto section = std::make_unique<FxSection> ("Loaded DLL Mods", "D");
    addAndMakeVisible (*section);

    // An empty list gets one placeholder row with no callback, so the section never shows blank.
    if (mods.empty())
        section->addToggle ("(none found in mods/dll - this is normal, not an error)", false, {});

    for (const auto& mod : mods)
    {
        auto* toggle = section->addToggle (rowText (*mod), mod->enabled.load(), enabledWriter (*mod, onEnabledChanged));
        // A mod whose init failed gets a disabled toggle, since isActive ignores its flag anyway.
        toggle->setEnabled (mod->initOk);
    }

    dllModSections.push_back (std::move (section));
    setSize (getWidth(), getNaturalHeight());
    // Called explicitly because setSize only triggers resized when the size actually changes, and
    // the new sections still need their bounds.
    resized();
}

int LoadedDllModsList::getNaturalHeight() const
{
    // The total includes a gap after the last section; for example, one section of 200 gives 214.
    int height = 0;
    for (const auto& section : dllModSections)
        height += section->getNaturalHeight() + sectionGap;
    return height;
}

void LoadedDllModsList::resized()
{
    int y = 0;
    for (const auto& section : dllModSections)
    {
        const int h = section->getNaturalHeight();
        section->setBounds (0, y, getWidth(), h);
        y += h + sectionGap;
    }
}

void rebuildAudioModRackSections (FxRackPage& rack, const AudioModList& mods, std::function<void()> onEnabledChanged)
{
    rack.clearModSections();

    for (const auto& mod : mods)
    {
        // These mods get no rack section and can only be toggled from the Mods list.
        if (! mod->initOk || mod->params.empty())
            continue;

        auto* section = rack.addModSection ("Mod: " + mod->getName(), "X");
        section->addToggle ("Enabled", mod->enabled.load(), enabledWriter (*mod, onEnabledChanged));
        for (int i = 0; i < (int) mod->params.size(); ++i)
            addParameterSlider (*section, *mod, i);
    }
}

} // namespace tezmo::ui
