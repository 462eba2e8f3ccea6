#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Audio/FxParams.h"
#include "UI/FxSection.h"
#include "UI/RepeatChoiceComboBox.h"

namespace tezmo::ui
{

/** The FX Rack tab's content: the preset bar and the ten built-in effect sections, followed by
    the sections of loaded audio mods. Every control writes one field of the parameter block the
    moment it moves; the page keeps no copy of the values.

    The page owns its size: layoutFxRackPage gives it the full width and the height of what it
    holds, so it is meant to be the viewed component of a scrolling frame. */
class FxRackPage : public juce::Component
{
public:
    /** One line of the page's table: either the start of a section or one control in it. */
    struct ControlSpec
    {
        enum class Kind { section, slider, toggle, choice };

        Kind kind;
        const char* label;   // section title, slider/choice caption or toggle text
        const char* key;     // the parameter's JSON key; the badge for a section
        double minimum = 0.0, maximum = 1.0;
        double start = 0.0;  // a slider's starting value: the default of its field
        int decimals = 0;    // decimals of a slider's value caption
    };

    /** The page, section by section and row by row, in the order it is built. */
    static const std::vector<ControlSpec>& table();

    /** The items of the stutter type choice, by the value stored in stutterType. */
    static const juce::StringArray& stutterTypeNames();

    /** A control built from a table line, bound to its field. Exactly one widget pointer and
        one field pointer are set (a slider writes a float field, or the integer field
        bufferShuffleChunks, truncated). */
    struct Control
    {
        const ControlSpec* spec = nullptr;
        juce::Slider* slider = nullptr;
        juce::ToggleButton* toggle = nullptr;
        juce::ComboBox* combo = nullptr;
        std::atomic<float>* floatField = nullptr;
        std::atomic<bool>* flagField = nullptr;
        std::atomic<int32_t>* intField = nullptr;
    };

    /** Builds the whole page. Controls start at their table values (toggles off, the choice at
        its first item) without storing anything, so building writes no field. */
    explicit FxRackPage (FxParams& params);
    ~FxRackPage() override;

    /** Preset bar: placed and styled here; what the buttons and the combo do is set by the owner. */
    juce::TextButton resetFxButton { "Reset All FX to Defaults" };
    RepeatChoiceComboBox fxPresetCombo;
    juce::TextButton saveFxPresetButton { "Save Preset..." };
    juce::TextButton deleteFxPresetButton { "Delete" };

    /** The ten built-in sections, in page order, then the audio-mod sections (laid out after them). */
    std::vector<std::unique_ptr<FxSection>> fxRackSections;
    std::vector<std::unique_ptr<FxSection>> fxModSections;

    /** Width the collapse re-layout uses while the page itself has no width yet (the owner's
        width minus its sidebar); 0 when not set. */
    std::function<int()> fallbackWidth;

    /** Lays out the preset bar and every section at this width, then sizes the page to them. */
    void layoutFxRackPage (int width);

    /** Lays the page out again at its own width (or the fallback width while it has none).
        The collapse of every section, built-in or mod, calls this. */
    void relayout();

    /** Moves every control to the live value of its field: sliders (clamped into their range;
        a value the slider had to clamp is stored back), toggles and the stutter type choice.
        Call it after changing many parameters at once (preset load, reset, quick presets). */
    void refreshFromParams();

    /** Drops every audio-mod section. */
    void clearModSections();

    /** Appends a collapsible, expanded section for an audio mod, with the same collapse
        re-layout as the built-in ones; the caller fills it and then calls relayout(). */
    FxSection* addModSection (const juce::String& title, const juce::String& badge);

    /** Every control, in creation order (the table's order). */
    const std::vector<Control>& getControls() const noexcept { return controls; }

    /** The control bound to a JSON key, or null when the page has none for it. */
    const Control* findControl (const juce::String& key) const;

private:
    FxSection* addFxRackSection (const juce::String& title, const juce::String& badge);
    std::unique_ptr<FxSection> makeSection (const juce::String& title, const juce::String& badge);
    void addControl (FxSection& section, const ControlSpec& spec);

    FxParams& params;
    std::vector<Control> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxRackPage)
};

} // namespace tezmo::ui
