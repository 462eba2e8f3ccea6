/*
 * Tests the FX Rack page built over an FxParams block: ten built-in collapsible sections, the
 * binding of each slider, toggle and choice to exactly one keyed field, starting values, ranges
 * and captions, how refreshFromParams clamps and writes back, the preset bar layout, and how
 * collapsing and mod sections trigger a new layout. Each test gets a fresh block and page inside
 * painter_test::StyleGuard. The guard's SetUp runs before the page is made, and its TearDown after
 * the page is destroyed. snapshot() and changedKeys() compare the block's keyed fields through
 * toVar, so a test can see which fields an action wrote.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Audio/FxParams.h"
#include "Audio/FxRackPage.h"
#include "PainterTestUtil.h"

using tezmo::FxParams;
using tezmo::ui::FxRackPage;
using tezmo::ui::FxSection;

namespace
{
    // Fields the rack leaves to other writers (settings page, Tab Echo panel, presets).
    const std::set<juce::String> fieldsWithoutControl {
        "pan", "chorusDepth", "phaserRate", "phaserDepth", "tremoloRate", "delay2Time", "midiVol",
        "rezaVedurEnabled", "rezaVedurAzimuth", "rezaVedurWidth", "flangerDepth", "autoWahRate",
        "autoWahDepth", "browserAudioVol",
    };

    class FxRackPageTest : public painter_test::StyleGuard
    {
    protected:
        void SetUp() override
        {
            StyleGuard::SetUp();
            // The page is made only after the guard's SetUp, so it is built under the style the
            // guard sets up.
            page = std::make_unique<FxRackPage> (params);
        }

        void TearDown() override
        {
            // Destroyed before the guard's TearDown, the reverse of the order in SetUp.
            page.reset();
            StyleGuard::TearDown();
        }

        // Every keyed field and its value, as a preset would hold it.
        std::map<juce::String, juce::var> snapshot() const
        {
            // Keyed by member name; every key of toVar appears, so changedKeys can look up any key
            // of one snapshot in another.
            std::map<juce::String, juce::var> values;
            const auto v = params.toVar();
            for (const auto& p : v.getDynamicObject()->getProperties())
                values[p.name.toString()] = p.value;
            return values;
        }

        static std::vector<juce::String> changedKeys (const std::map<juce::String, juce::var>& before,
                                                      const std::map<juce::String, juce::var>& after)
        {
            std::vector<juce::String> keys;
            // equalsWithSameType also counts a change of type, for example int 1 becoming double
            // 1.0, as a change.
            for (const auto& [key, value] : after)
                if (! before.at (key).equalsWithSameType (value))
                    keys.push_back (key);
            return keys;
        }

        // A header click, as the section receives it.
        static void clickHeader (FxSection& section)
        {
            // A synthetic single click at (100, 20), taken to lie in the header, with the section
            // as both event and originating component; calling mouseUp directly needs no window or
            // peer.
            const auto now = juce::Time::getCurrentTime();
            const juce::Point<float> at (100.0f, 20.0f);
            section.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                               juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                               &section, &section, now, at, now, 1, false));
        }

        const FxRackPage::Control& control (const char* key) const
        {
            const auto* c = page->findControl (key);
            EXPECT_NE (c, nullptr) << key;
            return *c;
        }

        FxParams params;
        std::unique_ptr<FxRackPage> page;
    };
}

TEST_F (FxRackPageTest, TenCollapsibleSectionsInPageOrder)
{
    // Title and badge of each section in page order; the badge "M" appears twice.
    const std::pair<const char*, const char*> expected[] = {
        { "Master & Gate", "M" }, { "3-Band EQ", "E" }, { "Compressor", "C" }, { "Transform", "T" },
        { "Modulation", "M" }, { "Delay & Reverb", "D" }, { "Loud Mic (Limiter)", "L" }, { "Glitch FX", "G" },
        { "Experimental Voice FX", "!" }, { "Vanilla FX", "V" },
    };
    ASSERT_EQ (page->fxRackSections.size(), std::size (expected));

    // A row that is neither a toggle nor a choice counts as a slider. The totals, 94 + 22 + 1 =
    // 117, equal 131 keys minus the 14 fields without a control.
    int sliders = 0, toggles = 0, choices = 0;
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& section = *page->fxRackSections[i];
        EXPECT_EQ (section.title, expected[i].first);
        EXPECT_EQ (section.badge, expected[i].second);
        EXPECT_TRUE (section.collapsible);
        EXPECT_FALSE (section.collapsed);
        EXPECT_TRUE (section.isVisible());
        EXPECT_EQ (section.getParentComponent(), page.get());

        for (const auto& row : section.rows)
        {
            EXPECT_FALSE (row->isButton || row->isCustom);
            toggles += row->isToggle;
            choices += row->isChoice;
            sliders += ! (row->isToggle || row->isChoice);
        }
    }
    EXPECT_EQ (sliders, 94);
    EXPECT_EQ (toggles, 22);
    EXPECT_EQ (choices, 1);
    // No mod sections exist until a test adds them.
    EXPECT_TRUE (page->fxModSections.empty());
}

// Walks the widgets themselves (not the page's own bookkeeping): moving each one must change
// exactly one field, to the value it shows, and together they must reach every field the rack
// controls, each once.
TEST_F (FxRackPageTest, EveryControlWritesExactlyOneFieldAndEveryRackFieldHasOneControl)
{
    // How many widgets wrote each key; the loop at the end expects exactly one per controlled key.
    std::map<juce::String, int> reached;

    for (auto& section : page->fxRackSections)
    {
        for (auto& row : section->rows)
        {
            const auto before = snapshot();
            juce::Component* widget = nullptr;
            juce::var expectedValue;

            if (row->isToggle)
            {
                widget = &row->toggle;
                // Toggles start off (checked in the next test), so switching one on must change
                // its field.
                row->toggle.setToggleState (true, juce::sendNotificationSync);
                expectedValue = true;
            }
            else if (row->isChoice)
            {
                widget = &row->combo;
                // Index 3 differs from the default first item "Loop", so the stutter type must
                // change, to 3.
                row->combo.setSelectedItemIndex (3, juce::sendNotificationSync);
                expectedValue = 3;
            }
            else
            {
                widget = &row->slider;
                auto& s = row->slider;
                // 37% along the range is unlikely to be a default; for compRatio, 1..20, it gives
                // 1 + 0.37 × 19 = 8.03.
                const double v = s.getMinimum() + 0.37 * (s.getMaximum() - s.getMinimum());
                s.setValue (v, juce::sendNotificationSync);
                expectedValue = v; // checked against the field's type below
            }

            // Exactly one keyed field must change per widget; zero or two fails, naming the row's
            // label.
            const auto keys = changedKeys (before, snapshot());
            ASSERT_EQ (keys.size(), 1u) << row->label.getText() << row->toggle.getButtonText();
            const auto& key = keys.front();
            ++reached[key];

            const auto stored = snapshot().at (key);
            // A float field holds the slider value rounded to float. An int slider field
            // truncates: bufferShuffleChunks, 2..16, gets 2 + 0.37 × 14 = 7.18 and stores 7. A
            // choice stores its index.
            if (stored.isDouble())
                EXPECT_EQ ((float) (double) stored, (float) (double) expectedValue) << key;
            else if (stored.isInt() && ! row->isChoice)
                EXPECT_EQ ((int) stored, (int) (double) expectedValue) << key; // truncated toward zero
            else
                EXPECT_TRUE (stored.equalsWithSameType (expectedValue)) << key;

            // The page's own record of the binding names the same widget.
            const auto* bound = page->findControl (key);
            ASSERT_NE (bound, nullptr) << key;
            // The widget that wrote the key must also be the one findControl reports for it, so
            // the page's binding record cannot point at another widget.
            EXPECT_TRUE (widget == bound->slider || widget == bound->toggle || widget == bound->combo) << key;
        }
    }

    // Fields in fieldsWithoutControl must never be written by a widget; every other key must be
    // reached exactly once.
    for (const auto& key : FxParams::keys())
    {
        if (fieldsWithoutControl.count (key) > 0)
            EXPECT_EQ (reached.count (key), 0u) << key;
        else
            EXPECT_EQ (reached[key], 1) << key;
    }
}

TEST_F (FxRackPageTest, ControlsStartAtTheFieldDefaultsAndBuildingWritesNothing)
{
    FxParams defaults;
    for (const auto& c : page->getControls())
    {
        SCOPED_TRACE (c.spec->key);
        if (c.slider != nullptr)
        {
            // An interval of 0 makes the slider continuous; this is why 7.9 later stays 7.9 on the
            // slider.
            EXPECT_EQ (c.slider->getInterval(), 0.0);
            EXPECT_GE (c.slider->getValue(), c.slider->getMinimum());
            EXPECT_LE (c.slider->getValue(), c.slider->getMaximum());
            // Float defaults compare as float; the only int slider compares as double.
            if (auto* f = defaults.findFloat (c.spec->key))
                EXPECT_EQ ((float) c.slider->getValue(), f->load());
            else
                EXPECT_EQ (c.slider->getValue(), (double) defaults.findInt (c.spec->key)->load());
        }
        else if (c.toggle != nullptr)
        {
            EXPECT_FALSE (c.toggle->getToggleState());
        }
    }

    // The choice shows the default type by name; the six items follow stored values 0..5.
    const auto& type = *control ("stutterType").combo;
    EXPECT_EQ (type.getText(), "Loop");
    ASSERT_EQ (type.getNumItems(), 6);
    const char* names[] = { "Loop", "Reverse Bounce", "Multi-Slice", "Half-Time", "Silence Gaps", "Zap" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (type.getItemText (i), names[i]);

    // Captions carry the row's decimals from the start.
    const std::pair<const char*, const char*> captions[] = {
        { "masterOutGain", "Master Out Gain (dB): 0.00" }, { "noiseGate", "Noise Gate: 0.000" },
        { "bitcrush", "Bitcrush (bits): 0" },             { "compRatio", "Ratio: 4.0" },
        { "compAttack", "Attack (s): 0.010" },            { "bufferShuffleChunks", "Buffer Shuffle Chunks: 8" },
    };
    // Finds the row holding this slider in its parent section and checks the caption's decimals: 2
    // for dB gain, 3 for the gate, 0 for bits.
    for (const auto& [key, text] : captions)
    {
        const auto* slider = control (key).slider;
        ASSERT_NE (slider, nullptr);
        auto* section = dynamic_cast<FxSection*> (slider->getParentComponent());
        ASSERT_NE (section, nullptr);
        for (auto& row : section->rows)
            if (&row->slider == slider)
                EXPECT_EQ (row->label.getText(), text);
    }

    // A page built over a block that is far from its defaults leaves every field alone.
    FxParams changed;
    // Every field is pushed far from its default: flags to true, zero values to 99 and the rest to
    // -99. delayTime's 0.3 truncates to 0 and becomes 99; compRatio's 4 becomes -99. Most of these
    // values lie outside the sliders' ranges.
    const auto defaultsVar = changed.toVar();
    auto* far = new juce::DynamicObject();
    for (const auto& p : defaultsVar.getDynamicObject()->getProperties())
        far->setProperty (p.name, p.value.isBool() ? juce::var (true) : juce::var ((int) p.value == 0 ? 99 : -99));
    changed.fromVar (juce::var (far));
    const auto before = juce::JSON::toString (changed.toVar());
    // Building a page over that block must not clamp it or write any field back; only a refresh
    // writes clamped values.
    FxRackPage other (changed);
    EXPECT_EQ (juce::JSON::toString (changed.toVar()), before);
}

TEST_F (FxRackPageTest, RowsTheTableGetsRight)
{
    // Rows whose range, start or decimals stand out from the usual 0..1 with two decimals.
    struct Case { const char* key; const char* label; double min, max, start; };
    // Minimum, maximum and start value for rows that stand out; each row is also checked against
    // its spec's label.
    const Case cases[] = {
        { "masterOutGain", "Master Out Gain (dB)", -24, 24, 0 },
        { "gain", "Mic Input Gain (dB)", -24, 24, 0 },
        { "noiseGate", "Noise Gate", 0, 0.5, 0 },
        { "compAttack", "Attack (s)", 0.001, 1, 0.01 },
        { "compRatio", "Ratio", 1, 20, 4 },
        { "pitch", "Pitch (semitones)", -12, 12, 0 },
        { "bitcrush", "Bitcrush (bits)", 0, 16, 0 },
        { "delayTime", "Delay Time (s)", 0.02, 1.5, 0.3 },
        { "preLimiterGain", "Pre-Limiter Gain", 0.1, 4, 1 },
        { "ringModFreq", "Ring Mod Freq (Hz)", 1, 800, 30 },
        { "decRepeatSpeedShrink", "Decelerate Repeat Slow-Down Rate", 0.3, 0.98, 0.8 },
        { "reverseBurstProbability", "Reverse Burst Rate (triggers/s)", 0, 3, 0.5 },
        { "freezeMix", "Buffer Freeze Mix", 0, 1, 1 },
        { "vinylStopMs", "Vinyl Stop Length (ms)", 100, 2000, 500 },
        { "microFreezeHoldMs", "Micro Freeze Hold (ms)", 1, 40, 8 },
        { "bufferShuffleChunks", "Buffer Shuffle Chunks", 2, 16, 8 },
        { "expPumpRate", "Pump Rate (Hz)", 0.2, 8, 2 },
        { "doublerDelayMs", "Doubler Delay (ms)", 5, 40, 18 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const auto* slider = control (c.key).slider;
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getMinimum(), c.min);
        EXPECT_EQ (slider->getMaximum(), c.max);
        EXPECT_EQ (slider->getValue(), c.start);
        EXPECT_EQ (juce::String (control (c.key).spec->label), c.label);
    }

    EXPECT_EQ (control ("loudMicBypass").toggle->getButtonText(), "Enable Loud Mic");
    EXPECT_EQ (control ("escRepeatEnabled").toggle->getButtonText(), "Escalating Repeat (hold to run)");
}

TEST_F (FxRackPageTest, MovingAControlStoresItsValue)
{
    auto& chunks = *control ("bufferShuffleChunks").slider;
    // 7.9 stores 7 in the int field while the continuous slider keeps 7.9.
    chunks.setValue (7.9, juce::sendNotificationSync);
    EXPECT_EQ (params.bufferShuffleChunks.load(), 7); // whole chunks only
    EXPECT_EQ (chunks.getValue(), 7.9);              // the slider is not snapped

    control ("masterOutGain").slider->setValue (-6.5, juce::sendNotificationSync);
    EXPECT_EQ (params.masterOutGain.load(), -6.5f);

    control ("loudMicBypass").toggle->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (params.loudMicBypass.load());
    control ("loudMicBypass").toggle->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (params.loudMicBypass.load());

    // Item index 5, "Zap", stores stutter type 5: index and stored value match.
    control ("stutterType").combo->setSelectedItemIndex (5, juce::sendNotificationSync);
    EXPECT_EQ (params.stutterType.load(), 5);
}

TEST_F (FxRackPageTest, RefreshMovesEveryControlToTheLiveBlock)
{
    // Set elsewhere: every controlled field to a new value inside its control's range.
    for (const auto& c : page->getControls())
    {
        // Each float slider's field goes to 61% of its range, for bitcrush 0..16 to 9.76, and each
        // flag to true; the int slider and the choice are set separately below.
        if (c.slider != nullptr && c.floatField != nullptr)
            c.floatField->store ((float) (c.spec->minimum + 0.61 * (c.spec->maximum - c.spec->minimum)));
        else if (c.flagField != nullptr)
            c.flagField->store (true);
    }
    params.bufferShuffleChunks.store (13);
    params.stutterType.store (4);
    const auto before = snapshot();

    page->refreshFromParams();

    for (const auto& c : page->getControls())
    {
        SCOPED_TRACE (c.spec->key);
        if (c.slider != nullptr)
        {
            // The expected slider position is the live field, float or int, and the caption must
            // be formatted from the same value.
            const double live = c.floatField != nullptr ? (double) c.floatField->load() : (double) c.intField->load();
            EXPECT_EQ (c.slider->getValue(), live);
            auto* section = dynamic_cast<FxSection*> (c.slider->getParentComponent());
            for (auto& row : section->rows)
                if (&row->slider == c.slider)
                    EXPECT_EQ (row->label.getText(), FxSection::formatValueLabel (c.spec->label, live, c.spec->decimals));
        }
        else if (c.toggle != nullptr)
        {
            EXPECT_TRUE (c.toggle->getToggleState());
        }
    }
    // Stutter type 4 is the fifth item, "Silence Gaps".
    EXPECT_EQ (control ("stutterType").combo->getText(), "Silence Gaps");
    // Values already inside their range are not written back by the refresh.
    EXPECT_TRUE (changedKeys (before, snapshot()).empty()); // in-range values are not rewritten

    // And back: a reset shows every toggle off and the first stutter type again.
    params.resetToDefaults();
    page->refreshFromParams();
    for (const auto& c : page->getControls())
        if (c.toggle != nullptr)
            EXPECT_FALSE (c.toggle->getToggleState()) << c.spec->key;
    EXPECT_EQ (control ("stutterType").combo->getText(), "Loop");
    // compRatio returns to its default of 4.
    EXPECT_EQ (control ("compRatio").slider->getValue(), 4.0);
}

TEST_F (FxRackPageTest, RefreshClampsOutOfRangeValuesIntoTheControls)
{
    auto& bitcrush = *control ("bitcrush").slider;

    // 40 is above bitcrush's maximum of 16: the slider clamps to 16 and, because it moved, writes
    // 16 into the field.
    params.bitcrush.store (40.0f);
    page->refreshFromParams();
    EXPECT_EQ (bitcrush.getValue(), 16.0);
    EXPECT_EQ (params.bitcrush.load(), 16.0f); // the slider moved, so the clamped value is stored

    // The slider already stands at 16, so it does not move or notify, and the field keeps 40: a
    // refresh writes only when a slider's value changes.
    params.bitcrush.store (40.0f);
    page->refreshFromParams();
    EXPECT_EQ (params.bitcrush.load(), 40.0f); // the slider already stood at 16: nothing is stored

    params.bitcrush.store (-3.0f);
    page->refreshFromParams();
    EXPECT_EQ (bitcrush.getValue(), 0.0);
    EXPECT_EQ (params.bitcrush.load(), 0.0f);

    // 99 clamps to the chunk slider's maximum of 16, which is stored back as well.
    params.bufferShuffleChunks.store (99);
    page->refreshFromParams();
    EXPECT_EQ (control ("bufferShuffleChunks").slider->getValue(), 16.0);
    EXPECT_EQ (params.bufferShuffleChunks.load(), 16);

    // An unknown stutter type plays like the first one; the choice shows that and stores nothing.
    params.stutterType.store (2);
    // First shows type 2 so the choice is away from "Loop"; type 9 has no item, so the choice
    // shows "Loop" again without storing 0.
    page->refreshFromParams();
    params.stutterType.store (9);
    page->refreshFromParams();
    EXPECT_EQ (control ("stutterType").combo->getText(), "Loop");
    EXPECT_EQ (params.stutterType.load(), 9);

    // Fields without a control are not touched by a refresh.
    params.pan.store (5.0f);
    // pan and browserAudioVol have no control, so a refresh leaves even these unusual values
    // alone.
    params.browserAudioVol.store (-2.0f);
    page->refreshFromParams();
    EXPECT_EQ (params.pan.load(), 5.0f);
    EXPECT_EQ (params.browserAudioVol.load(), -2.0f);
}

TEST_F (FxRackPageTest, LayoutOfThePresetBarAndTheSections)
{
    EXPECT_EQ (page->resetFxButton.getButtonText(), "Reset All FX to Defaults");
    EXPECT_EQ (page->saveFxPresetButton.getButtonText(), "Save Preset...");
    EXPECT_EQ (page->deleteFxPresetButton.getButtonText(), "Delete");
    EXPECT_EQ (page->fxPresetCombo.getTextWhenNothingSelected(), "Load FX Preset...");
    // The reset and delete buttons carry the "danger" property; the save button does not.
    EXPECT_TRUE ((bool) page->resetFxButton.getProperties()["danger"]);
    EXPECT_TRUE ((bool) page->deleteFxPresetButton.getProperties()["danger"]);
    EXPECT_FALSE ((bool) page->saveFxPresetButton.getProperties()["danger"]);

    struct Case { int width; juce::Rectangle<int> combo, save, del; };
    // The delete button keeps 80 px first, the save button takes up to 120 px, and the combo gets
    // the rest, with 8 px gaps. At 944: 728 + 8 + 120 + 8 + 80. At 150: save gets 150 - 80 - 8 =
    // 62 and the combo 0. At 50: delete takes all 50.
    const Case cases[] = {
        { 944, { 0, 40, 728, 28 }, { 736, 40, 120, 28 }, { 864, 40, 80, 28 } },
        { 150, { 0, 40, 0, 28 }, { 0, 40, 62, 28 }, { 70, 40, 80, 28 } },
        { 50, { 0, 40, 0, 28 }, { 0, 40, 0, 28 }, { 0, 40, 50, 28 } }, // narrower than the delete button
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        // Set before each layout so the check below can show that layout changes size only, not
        // position.
        page->setTopLeftPosition (3, 5);
        page->layoutFxRackPage (c.width);
        // The reset button spans the top 32 px and the preset row sits at y 40, 28 px tall;
        // sections start at y 80.
        EXPECT_EQ (page->resetFxButton.getBounds(), juce::Rectangle<int> (0, 0, c.width, 32));
        EXPECT_EQ (page->fxPresetCombo.getBounds(), c.combo);
        EXPECT_EQ (page->saveFxPresetButton.getBounds(), c.save);
        EXPECT_EQ (page->deleteFxPresetButton.getBounds(), c.del);

        int y = 80;
        for (auto& section : page->fxRackSections)
        {
            EXPECT_EQ (section->getBounds(), juce::Rectangle<int> (0, y, c.width, section->getNaturalHeight()));
            // Sections stack at their natural height with a 14 px gap after each, the last one
            // included.
            y += section->getNaturalHeight() + 14;
        }
        EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (3, 5, c.width, y)); // keeps its position
    }

    // At a real width no two controls of a section overlap, and each stays inside its card.
    page->layoutFxRackPage (944);
    for (auto& section : page->fxRackSections)
    {
        std::vector<juce::Rectangle<int>> boxes;
        for (auto* child : section->getChildren())
            if (child->isVisible())
                boxes.push_back (child->getBounds());
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            // Every visible child must lie inside its section's bounds and overlap no other child.
            EXPECT_TRUE (section->getLocalBounds().contains (boxes[i])) << section->title;
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE (boxes[i].intersects (boxes[j])) << section->title << " " << (int) i << "/" << (int) j;
        }
    }
}

TEST_F (FxRackPageTest, CollapsingASectionLaysThePageOutAgain)
{
    // A mod section with one slider, 52 + 42 = 94 px tall while open.
    auto* mod = page->addModSection ("Mod: Robot", "X");
    mod->addSlider ("Amount", 0.0, 1.0, 0.5, [] (double) {}, 2);
    page->layoutFxRackPage (944);

    auto& compressor = *page->fxRackSections[2];
    const int compressorHeight = compressor.getHeight();
    const int pageHeight = page->getHeight();
    const int modY = mod->getY();
    const int delayY = page->fxRackSections[5]->getY();
    // Four rows: 52 + 4 × 42 = 220 px open, 48 px collapsed, so collapsing shrinks it by 172.
    ASSERT_EQ (compressorHeight, 52 + 4 * 42);

    clickHeader (compressor);
    EXPECT_TRUE (compressor.collapsed);
    EXPECT_EQ (compressor.getHeight(), 48);
    const int shrink = compressorHeight - 48;
    // Every section below, the mod section included, moves up by the same 172 px, and the page
    // shrinks by that much at an unchanged width.
    EXPECT_EQ (page->fxRackSections[5]->getY(), delayY - shrink);
    EXPECT_EQ (mod->getY(), modY - shrink);
    EXPECT_EQ (page->getHeight(), pageHeight - shrink);
    EXPECT_EQ (page->getWidth(), 944);

    // Mod sections collapse with the same re-layout.
    clickHeader (*mod);
    EXPECT_EQ (mod->getHeight(), 48);
    // The mod section shrinks from 94 to 48 px, 46 more.
    EXPECT_EQ (page->getHeight(), pageHeight - shrink - (52 + 42 - 48));

    clickHeader (compressor);
    clickHeader (*mod);
    // Opening both again restores the first height and positions exactly.
    EXPECT_EQ (page->getHeight(), pageHeight);
    EXPECT_EQ (page->fxRackSections[5]->getY(), delayY);
}

TEST_F (FxRackPageTest, CollapseBeforeTheFirstLayoutUsesTheFallbackWidth)
{
    // With no layout done yet, a collapse must take its width from fallbackWidth, here 1280 - 336
    // = 944.
    page->fallbackWidth = [] { return 1280 - 336; };
    clickHeader (*page->fxRackSections[0]);
    EXPECT_EQ (page->getWidth(), 944);
    // The last built-in section gets the fallback width too, so the whole page was laid out.
    EXPECT_EQ (page->fxRackSections[9]->getWidth(), 944);
}

TEST_F (FxRackPageTest, ModSectionsFollowTheBuiltInOnesAndAreReplacedWhole)
{
    for (const char* name : { "A", "B" })
    {
        auto* s = page->addModSection (juce::String ("Mod: ") + name, "X");
        s->addToggle ("Enabled", true, [] (bool) {});
    }
    // Adding sections does not place them; relayout does.
    page->relayout();
    ASSERT_EQ (page->fxModSections.size(), 2u);

    const auto& last = *page->fxRackSections.back();
    const auto& a = *page->fxModSections[0];
    const auto& b = *page->fxModSections[1];
    EXPECT_TRUE (a.collapsible && ! a.collapsed && a.isVisible());
    EXPECT_EQ (a.getParentComponent(), page.get());
    // Mod sections follow the last built-in section with the same 14 px gap, and the page height
    // includes the trailing gap.
    EXPECT_EQ (a.getY(), last.getBottom() + 14);
    EXPECT_EQ (b.getY(), a.getBottom() + 14);
    EXPECT_EQ (page->getHeight(), b.getBottom() + 14);

    const int children = page->getNumChildComponents();
    // Clearing removes both mod sections from the page's children, and the next relayout ends the
    // page after the built-in sections.
    page->clearModSections();
    page->relayout();
    EXPECT_TRUE (page->fxModSections.empty());
    EXPECT_EQ (page->getNumChildComponents(), children - 2);
    EXPECT_EQ (page->getHeight(), last.getBottom() + 14);
}
