/*
 * Builds the FX Rack page from one static table of rows. Each section row opens a collapsible
 * section, and the rows after it become sliders, toggles or choices in that section, each bound by
 * key to an atomic field of the parameter block. Control callbacks store straight into their
 * field, and refreshFromParams pulls the fields back into the widgets. layoutFxRackPage stacks the
 * preset bar, the built-in sections and then the mod sections, sizing the page to their total
 * height. Nothing is laid out until an owner calls layoutFxRackPage or relayout.
 */
#include "FxRackPage.h"

#include "UI/TextOverPicture.h"

namespace tezmo::ui
{

namespace
{
    using Spec = FxRackPage::ControlSpec;
    using Kind = Spec::Kind;

    // These build aggregate-initialised ControlSpec rows. A section puts its badge in the key
    // field, and section, toggle and choice rows leave range, start and decimals at the struct
    // defaults (0 to 1, start 0, no decimals).
    Spec section (const char* title, const char* badge) { return { Kind::section, title, badge }; }
    Spec slider (const char* label, const char* key, double minimum, double maximum, double start, int decimals)
    {
        return { Kind::slider, label, key, minimum, maximum, start, decimals };
    }
    Spec toggle (const char* text, const char* key) { return { Kind::toggle, text, key }; }
    Spec choice (const char* label, const char* key) { return { Kind::choice, label, key }; }

    // Layout of the page, in page coordinates.
    constexpr int presetBarY = 40, presetBarHeight = 28;
    constexpr int resetButtonHeight = 32;
    constexpr int deleteButtonWidth = 80, saveButtonWidth = 120, presetBarGap = 8;
    // The first section starts 12 pixels below the preset bar, which ends at 40 + 28 = 68.
    constexpr int firstSectionY = 80, sectionGap = 14;
}

// Built once on first call and kept for the program's life, which is why each Control may hold a
// plain pointer to its row.
const std::vector<FxRackPage::ControlSpec>& FxRackPage::table()
{
    // Slider starts equal the defaults of their fields; the ranges are what the controls offer
    // (the block itself accepts anything).
    static const std::vector<ControlSpec> rows {
        section ("Master & Gate", "M"),
        slider ("Master Out Gain (dB)", "masterOutGain", -24, 24, 0, 2),
        slider ("Mic Input Gain (dB)", "gain", -24, 24, 0, 2),
        slider ("Noise Gate", "noiseGate", 0, 0.5, 0, 3),

        section ("3-Band EQ", "E"),
        slider ("Low Shelf (dB)", "eqLo", -24, 24, 0, 2),
        slider ("Mid (dB)", "eqMid", -24, 24, 0, 2),
        slider ("High Shelf (dB)", "eqHi", -24, 24, 0, 2),

        section ("Compressor", "C"),
        slider ("Threshold", "compThreshold", 0, 1, 0.7, 2),
        slider ("Ratio", "compRatio", 1, 20, 4, 1),
        slider ("Attack (s)", "compAttack", 0.001, 1, 0.01, 3),
        slider ("Release (s)", "compRelease", 0.01, 2, 0.1, 2),

        section ("Transform", "T"),
        slider ("Pitch (semitones)", "pitch", -12, 12, 0, 1),
        slider ("Distortion", "distortion", 0, 1, 0, 2),
        slider ("Bitcrush (bits)", "bitcrush", 0, 16, 0, 0),

        section ("Modulation", "M"),
        slider ("Chorus Mix", "chorusMix", 0, 1, 0, 2),
        slider ("Chorus Rate (Hz)", "chorusRate", 0.05, 5, 1, 2),
        slider ("Phaser Mix", "phaserMix", 0, 1, 0, 2),
        slider ("Tremolo Depth", "tremoloDepth", 0, 1, 0, 2),

        section ("Delay & Reverb", "D"),
        slider ("Delay Mix", "delayMix", 0, 1, 0, 2),
        slider ("Delay Time (s)", "delayTime", 0.02, 1.5, 0.3, 2),
        slider ("Delay Feedback", "delayFeedback", 0, 0.95, 0.3, 2),
        slider ("Reverb Mix", "reverbMix", 0, 1, 0, 2),
        slider ("Reverb Decay", "reverbDecay", 0, 0.95, 0.5, 2),

        section ("Loud Mic (Limiter)", "L"),
        toggle ("Enable Loud Mic", "loudMicBypass"), // true turns the Loud Mic stages on
        slider ("Limiter Threshold", "limiterThreshold", 0.1, 1, 0.95, 2),
        slider ("Pre-Limiter Gain", "preLimiterGain", 0.1, 4, 1, 2),
        slider ("Post-Limiter Gain", "postLimiterGain", 0.1, 4, 1, 2),
        slider ("Adaptive Headroom", "adaptiveHeadroom", 0, 0.3, 0.05, 2),

        // The fifteen toggles are the glitch effects' enabled flags, in the glitch registry's order.
        section ("Glitch FX", "G"),
        toggle ("Enable Stutter", "stutterEnabled"),
        choice ("Stutter Type", "stutterType"),
        slider ("Stutter Mix", "stutterMix", 0, 1, 0, 2),
        slider ("Stutter Hold (ms)", "stutterHoldMs", 20, 500, 120, 0),
        slider ("Stutter Rate (triggers/s)", "stutterRate", 0, 5, 1, 1),
        slider ("Stutter Randomness", "stutterRandomness", 0, 1, 0.5, 2),
        slider ("Ring Mod Mix", "ringModMix", 0, 1, 0, 2),
        slider ("Ring Mod Freq (Hz)", "ringModFreq", 1, 800, 30, 0),
        toggle ("Escalating Repeat (hold to run)", "escRepeatEnabled"),
        slider ("Escalating Repeat Mix", "escRepeatMix", 0, 1, 0, 2),
        slider ("Escalating Repeat Hold (ms)", "escRepeatHoldMs", 20, 500, 150, 0),
        slider ("Escalating Repeat Loudness Speed", "escRepeatGrowth", 1, 2, 1.3, 2),
        toggle ("Accelerating Repeat (hold to run)", "accRepeatEnabled"),
        slider ("Accelerating Repeat Mix", "accRepeatMix", 0, 1, 0, 2),
        slider ("Accelerating Repeat Hold (ms)", "accRepeatHoldMs", 40, 600, 200, 0),
        slider ("Accelerating Repeat Speed-Up Rate", "accRepeatSpeedGrowth", 1, 2, 1.3, 2),
        toggle ("Decelerate Repeat (hold to run)", "decRepeatEnabled"),
        slider ("Decelerate Repeat Mix", "decRepeatMix", 0, 1, 0, 2),
        slider ("Decelerate Repeat Hold (ms)", "decRepeatHoldMs", 40, 600, 200, 0),
        slider ("Decelerate Repeat Slow-Down Rate", "decRepeatSpeedShrink", 0.3, 0.98, 0.8, 2),
        toggle ("Repeat Pitch Down (hold to run)", "pitchDownRepeatEnabled"),
        slider ("Repeat Pitch Down Mix", "pitchDownRepeatMix", 0, 1, 0, 2),
        slider ("Repeat Pitch Down Hold (ms)", "pitchDownRepeatHoldMs", 40, 600, 200, 0),
        slider ("Repeat Pitch Down Semitones/loop", "pitchDownRepeatSemitones", 0, 12, 2, 1),
        toggle ("Enable Scatter", "scatterEnabled"),
        slider ("Scatter Mix", "scatterMix", 0, 1, 0, 2),
        slider ("Scatter Grain (ms)", "scatterGrainMs", 15, 300, 60, 0),
        toggle ("Enable Reverse Bursts", "reverseBurstEnabled"),
        slider ("Reverse Burst Mix", "reverseBurstMix", 0, 1, 0, 2),
        slider ("Reverse Burst Length (ms)", "reverseBurstMs", 50, 600, 200, 0),
        slider ("Reverse Burst Rate (triggers/s)", "reverseBurstProbability", 0, 3, 0.5, 1),
        toggle ("Enable Glitch Gate", "glitchGateEnabled"),
        slider ("Glitch Gate Mix", "glitchGateMix", 0, 1, 0, 2),
        slider ("Glitch Gate Step (ms)", "glitchGateStepMs", 20, 400, 80, 0),
        slider ("Glitch Gate Density", "glitchGateDensity", 0, 1, 0.4, 2),
        toggle ("Enable Buffer Freeze", "freezeEnabled"),
        slider ("Buffer Freeze Mix", "freezeMix", 0, 1, 1, 2),
        slider ("Buffer Freeze Grain (ms)", "freezeGrainMs", 30, 500, 150, 0),
        toggle ("Enable Vinyl Stop", "vinylStopEnabled"),
        slider ("Vinyl Stop Mix", "vinylStopMix", 0, 1, 0, 2),
        slider ("Vinyl Stop Length (ms)", "vinylStopMs", 100, 2000, 500, 0),
        slider ("Vinyl Stop Rate (triggers/s)", "vinylStopProbability", 0, 2, 0.3, 1),
        toggle ("Enable Broken Delay", "brokenDelayEnabled"),
        slider ("Broken Delay Mix", "brokenDelayMix", 0, 1, 0, 2),
        slider ("Broken Delay Time (ms)", "brokenDelayMs", 20, 1500, 300, 0),
        slider ("Broken Delay Feedback", "brokenDelayFeedback", 0, 0.95, 0.35, 2),
        slider ("Broken Delay Jump Rate", "brokenDelayJumpRate", 0, 5, 1, 1),
        toggle ("Enable Pitch Jumps", "pitchJumpEnabled"),
        slider ("Pitch Jumps Mix", "pitchJumpMix", 0, 1, 0, 2),
        slider ("Pitch Jump Length (ms)", "pitchJumpMs", 30, 800, 150, 0),
        slider ("Pitch Jump Range (semitones)", "pitchJumpSemitones", 1, 24, 12, 0),
        slider ("Pitch Jump Rate (triggers/s)", "pitchJumpRate", 0, 5, 1, 1),
        toggle ("Enable Backmask", "backmaskEnabled"),
        slider ("Backmask Mix", "backmaskMix", 0, 1, 0, 2),
        slider ("Backmask Segment (ms)", "backmaskSegmentMs", 40, 800, 200, 0),
        toggle ("Enable Micro Freeze", "microFreezeEnabled"),
        slider ("Micro Freeze Mix", "microFreezeMix", 0, 1, 0, 2),
        slider ("Micro Freeze Hold (ms)", "microFreezeHoldMs", 1, 40, 8, 1),
        slider ("Micro Freeze Density", "microFreezeDensity", 0, 1, 0.4, 2),
        toggle ("Enable Buffer Shuffle", "bufferShuffleEnabled"),
        slider ("Buffer Shuffle Mix", "bufferShuffleMix", 0, 1, 0, 2),
        slider ("Buffer Shuffle Window (ms)", "bufferShuffleHoldMs", 150, 2000, 500, 0),
        slider ("Buffer Shuffle Chunks", "bufferShuffleChunks", 2, 16, 8, 0), // stored truncated

        section ("Experimental Voice FX", "!"),
        toggle ("Enable De-Esser", "expDeEsserEnabled"),
        slider ("De-Esser Amount", "expDeEsserAmount", 0, 1, 0.5, 2),
        toggle ("Enable Auto-Level", "expAutoLevelEnabled"),
        slider ("Auto-Level Amount", "expAutoLevelAmount", 0, 1, 0.7, 2),
        toggle ("Enable Underwater", "expUnderwaterEnabled"),
        slider ("Underwater Amount", "expUnderwaterAmount", 0, 1, 0.7, 2),
        toggle ("Enable Presence Boost", "expPresenceEnabled"),
        slider ("Presence Boost Amount", "expPresenceAmount", 0, 1, 0.5, 2),
        toggle ("Enable Radio Sweep", "expRadioSweepEnabled"),
        slider ("Radio Sweep Amount", "expRadioSweepAmount", 0, 1, 0.7, 2),
        slider ("Radio Sweep Rate (Hz)", "expRadioSweepRate", 0.05, 2, 0.3, 2),
        toggle ("Enable Pump", "expPumpEnabled"),
        slider ("Pump Depth", "expPumpDepth", 0, 1, 0.6, 2),
        slider ("Pump Rate (Hz)", "expPumpRate", 0.2, 8, 2, 1),

        section ("Vanilla FX", "V"),
        slider ("Flanger Mix", "flangerMix", 0, 1, 0, 2),
        slider ("Flanger Rate (Hz)", "flangerRate", 0.05, 3, 0.3, 2),
        slider ("Flanger Feedback", "flangerFeedback", 0, 0.9, 0.3, 2),
        slider ("Auto-Wah Mix", "autoWahMix", 0, 1, 0, 2),
        slider ("Auto-Wah Sensitivity", "autoWahSensitivity", 0, 2, 1, 2),
        slider ("Vibrato Depth", "vibratoDepth", 0, 1, 0, 2),
        slider ("Vibrato Rate (Hz)", "vibratoRate", 1, 12, 5, 1),
        slider ("Auto-Pan Depth", "autoPanDepth", 0, 1, 0, 2),
        slider ("Auto-Pan Rate (Hz)", "autoPanRate", 0.05, 4, 0.5, 2),
        slider ("Telephone Mix", "telephoneMix", 0, 1, 0, 2),
        slider ("Doubler Mix", "doublerMix", 0, 1, 0, 2),
        slider ("Doubler Detune (cents)", "doublerDetuneCents", 0, 40, 12, 0),
        slider ("Doubler Delay (ms)", "doublerDelayMs", 5, 40, 18, 0),
    };
    return rows;
}

// Item i shows stored value i, so the six names cover stutterType 0 to 5; refreshFromParams shows
// any other value as item 0.
const juce::StringArray& FxRackPage::stutterTypeNames()
{
    static const juce::StringArray names { "Loop", "Reverse Bounce", "Multi-Slice", "Half-Time", "Silence Gaps", "Zap" };
    return names;
}

// Only creates and adds children; no bounds are set here for the page or its preset bar, so they
// stay at zero size until layoutFxRackPage or relayout runs.
FxRackPage::FxRackPage (FxParams& paramsToEdit) : params (paramsToEdit)
{
    markSeeThrough (*this);
    // The page's own area takes no clicks, so clicks on its empty space reach whatever lies behind
    // it, while its children still get theirs.
    setInterceptsMouseClicks (false, true);

    resetFxButton.getProperties().set ("danger", true);
    addAndMakeVisible (resetFxButton);

    fxPresetCombo.setTextWhenNothingSelected ("Load FX Preset...");
    addAndMakeVisible (fxPresetCombo);

    addAndMakeVisible (saveFxPresetButton);

    deleteFxPresetButton.getProperties().set ("danger", true);
    addAndMakeVisible (deleteFxPresetButton);

    // Rows attach to the most recent section row; a control row met before any section would be
    // skipped, though the table begins with one.
    FxSection* current = nullptr;
    for (const auto& spec : table())
    {
        if (spec.kind == ControlSpec::Kind::section)
            current = addFxRackSection (spec.label, spec.key);
        else if (current != nullptr)
            addControl (*current, spec);
    }
}

FxRackPage::~FxRackPage() = default;

std::unique_ptr<FxSection> FxRackPage::makeSection (const juce::String& title, const juce::String& badge)
{
    // The collapse callback captures this; it cannot outlive the page because the page's vectors
    // own every section.
    auto section = std::make_unique<FxSection> (title, badge);
    section->collapsible = true;
    section->onCollapseToggled = [this] { relayout(); };
    addAndMakeVisible (*section);
    return section;
}

FxSection* FxRackPage::addFxRackSection (const juce::String& title, const juce::String& badge)
{
    // The returned raw pointer survives later push_backs, since vector growth moves the
    // unique_ptr, not the section it owns.
    fxRackSections.push_back (makeSection (title, badge));
    return fxRackSections.back().get();
}

// The pointer stays valid until clearModSections destroys the section.
FxSection* FxRackPage::addModSection (const juce::String& title, const juce::String& badge)
{
    fxModSections.push_back (makeSection (title, badge));
    return fxModSections.back().get();
}

// Nothing is laid out again here, so the page keeps its old height until the next relayout or
// layoutFxRackPage.
void FxRackPage::clearModSections()
{
    fxModSections.clear(); // each section leaves this page as it is destroyed
}

void FxRackPage::addControl (FxSection& section, const ControlSpec& spec)
{
    Control control;
    // Points into the static table, so it stays valid for the life of the program.
    control.spec = &spec;
    const juce::String key (spec.key);

    // Each callback captures only its field and stores into it: one atomic store, nothing else.
    switch (spec.kind)
    {
        case ControlSpec::Kind::slider:
            // The float lookup is tried first, so the int branch only serves slider keys that have
            // no float field, such as bufferShuffleChunks.
            if (auto* field = params.findFloat (key))
            {
                control.floatField = field;
                control.slider = section.addSlider (spec.label, spec.minimum, spec.maximum, spec.start,
                                                    [field] (double v) { field->store ((float) v); }, spec.decimals);
            }
            else if (auto* whole = params.findInt (key))
            {
                // Example: a slider value of 8.6 stores 8, and 2.9 stores 2.
                control.intField = whole;
                // Truncated toward zero; the slider's range keeps the value well inside int32.
                control.slider = section.addSlider (spec.label, spec.minimum, spec.maximum, spec.start,
                                                    [whole] (double v) { whole->store ((int32_t) v); }, spec.decimals);
            }
            break;

        case ControlSpec::Kind::toggle:
            if (auto* flag = params.findFlag (key))
            {
                control.flagField = flag;
                // Starts unticked whatever the field holds; the real state comes from
                // refreshFromParams.
                control.toggle = section.addToggle (spec.label, false, [flag] (bool on) { flag->store (on); });
            }
            break;

        case ControlSpec::Kind::choice:
            if (auto* index = params.findInt (key))
            {
                control.intField = index;
                // Every choice row is given the stutter type names and starts on item 0, whatever
                // its key; stutterType is the only choice in the table.
                control.combo = section.addChoice (spec.label, stutterTypeNames(), 0,
                                                   [index] (int i) { index->store ((int32_t) i); });
            }
            break;

        // Section rows never reach here from the constructor, so this case only completes the
        // switch.
        case ControlSpec::Kind::section:
            break;
    }

    jassert (control.slider != nullptr || control.toggle != nullptr || control.combo != nullptr); // unknown key
    // Rows whose key matched no field get no widget and are not recorded. Every stored Control
    // therefore has a widget and its matching field set, which refreshFromParams dereferences
    // without checks.
    if (control.slider != nullptr || control.toggle != nullptr || control.combo != nullptr)
        controls.push_back (control);
}

// Linear search in table order that returns the first match. Sections are never in controls, so a
// badge such as "M" never matches.
const FxRackPage::Control* FxRackPage::findControl (const juce::String& key) const
{
    for (const auto& control : controls)
        if (key == control.spec->key)
            return &control;
    return nullptr;
}

void FxRackPage::refreshFromParams()
{
    for (const auto& control : controls)
    {
        // A slider has either floatField or intField set, which is why the fallback reads intField
        // unchecked.
        if (control.slider != nullptr)
        {
            const double value = control.floatField != nullptr ? (double) control.floatField->load()
                                                               : (double) control.intField->load();
            // The slider clamps into its range; when that moves it, its callback stores the
            // clamped value back. An unchanged slider calls nothing.
            control.slider->setValue (value, juce::sendNotificationSync);
        }
        else if (control.toggle != nullptr)
        {
            // With no notification, ticking the box here stores nothing back.
            control.toggle->setToggleState (control.flagField->load(), juce::dontSendNotification);
        }
        else if (control.combo != nullptr)
        {
            // A type outside the list plays like the first one, so that is what the choice shows.
            const int index = (int) control.intField->load();
            const bool known = juce::isPositiveAndBelow (index, control.combo->getNumItems());
            control.combo->setSelectedItemIndex (known ? index : 0, juce::dontSendNotification);
        }
    }
}

void FxRackPage::relayout()
{
    int width = getWidth();
    // An empty fallbackWidth counts as 0, which lays everything out at zero width while still
    // stacking the sections' heights.
    if (width < 1)
        width = fallbackWidth ? fallbackWidth() : 0;
    layoutFxRackPage (width);
}

void FxRackPage::layoutFxRackPage (int width)
{
    // Negative widths are clamped so every setBounds below gets a width of at least 0.
    width = juce::jmax (0, width);

    resetFxButton.setBounds (0, 0, width, resetButtonHeight);

    // Preset row, taken from the right: delete, gap, save, gap, and the combo gets the rest.
    int rest = width;
    // Each step takes at most what is left, so a narrow page shrinks the buttons instead of
    // producing negative widths. At 300, delete sits at x 220, save at x 92 (width 120) and the
    // combo gets 84. At 100, delete is at x 20, save shrinks to 12 at x 0 and the combo gets 0.
    const int deleteWidth = juce::jmin (rest, deleteButtonWidth);
    rest -= deleteWidth;
    deleteFxPresetButton.setBounds (rest, presetBarY, deleteWidth, presetBarHeight);
    rest -= juce::jmin (presetBarGap, rest);
    const int saveWidth = juce::jmin (saveButtonWidth, rest);
    rest -= saveWidth;
    saveFxPresetButton.setBounds (rest, presetBarY, saveWidth, presetBarHeight);
    rest -= juce::jmin (presetBarGap, rest);
    fxPresetCombo.setBounds (0, presetBarY, rest, presetBarHeight);

    int y = firstSectionY;
    // Example: two sections of heights 100 and 50 are placed at y 80 and 194, leaving y at 258,
    // the page height including the trailing gap; with no sections the height is 80.
    for (auto* list : { &fxRackSections, &fxModSections })
    {
        for (auto& section : *list)
        {
            const int height = section->getNaturalHeight();
            section->setBounds (0, y, width, height);
            y += height + sectionGap;
        }
    }

    // Keeps the page's position and sets only its size, so a scrolling frame around it sees the
    // new content height.
    setBounds (getX(), getY(), width, y);
}

} // namespace tezmo::ui
