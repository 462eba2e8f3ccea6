/*
 * These tests cover the listing of loaded audio mods on the Mods tab and the parameter sections
 * that mods get in the FX Rack. A fixture template adds helpers over two bases: one with just the
 * controller, one with the main window and its engine. install() replaces the live mod list and
 * rebuilds it. The tests then read the single list section and the rack's mod sections. They check
 * the row text and whether rows are enabled, the slider ranges and defaults, the calls the test
 * mods log, and the one enabled flag that the list row and the rack's Enabled toggle both write.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "ModsControllerFixture.h"
#include "TestMods.h"

namespace
{
    // The loaded audio mods as the Mods tab lists them and the FX Rack shows their parameters.
    template <typename Base>
    class DllModsListFixture : public Base
    {
    protected:
        /** Loads copies of the test mods, in this order, into the live list and rebuilds. */
        void install (std::initializer_list<const char*> names)
        {
            // The list is built fresh, so each call replaces every loaded mod, and rows follow the
            // order of the names.
            tezmo::AudioModList list;
            for (const auto* name : names)
                list.push_back (mods.load (name));
            this->parts().audioMods.setMods (std::move (list));
            // Rows and rack sections exist only after this rebuild; setMods alone does not create
            // them.
            this->parts().controller.rebuildDllModsList();
        }

        // The index follows the order given to install().
        tezmo::AudioMod& mod (size_t index) { return *this->parts().audioMods.getMods()[index]; }

        tezmo::ui::FxSection& listSection()
        {
            // Each test expects exactly one list section, whether or not any mods are loaded.
            auto& sections = this->parts().page.dllModsList.dllModSections;
            EXPECT_EQ (sections.size(), 1u);
            return *sections.front();
        }

        std::vector<std::unique_ptr<tezmo::ui::FxSection>>& rackModSections() { return this->parts().fxRack.fxModSections; }

        // A folder of copies of the test mods, which also records the calls they receive for
        // countCalls().
        tezmo::test::TestModFolder mods { "dll-mods-list-test" };
    };

    using DllModsListTest = DllModsListFixture<tezmo::test::ModsControllerFixture>;
    // Where the list sits in the window, and the engine's hook the window gives the mods.
    using DllModsListInMainTest = DllModsListFixture<tezmo::test::ModsInMainFixture>;
}

TEST_F (DllModsListInMainTest, WithoutModsTheListSaysSoAndTheRackHasNoModSections)
{
    auto& section = listSection();
    EXPECT_EQ (section.title, "Loaded DLL Mods");
    EXPECT_EQ (section.badge, "D");
    // The section sits in the list component, which sits in the Mods tab's content.
    EXPECT_EQ (section.getParentComponent(), &access->dllModsList());
    EXPECT_EQ (access->dllModsList().getParentComponent(), &access->modsContent());
    ASSERT_EQ (section.rows.size(), 1u);
    auto& row = *section.rows[0];
    // With no mods, a single toggle row stands in for the list and has nothing to act on.
    ASSERT_TRUE (row.isToggle);
    EXPECT_EQ (row.toggle.getButtonText(), "(none found in mods/dll - this is normal, not an error)");
    EXPECT_FALSE (row.toggle.getToggleState());
    row.toggle.triggerClick(); // changes nothing and reaches nothing
    EXPECT_TRUE (rackModSections().empty());

    // The list sits below the page's help rows and the content grows to hold it.
    access->tabs()[4]->triggerClick();
    const auto& list = access->dllModsList();
    // The list sits at a fixed y of 166, below the help rows, and is 14 pixels taller than its
    // section.
    EXPECT_EQ (list.getY(), 166);
    EXPECT_EQ (list.getHeight(), section.getNaturalHeight() + 14);
    EXPECT_GT (access->modsContent().getHeight(), list.getBottom());
    EXPECT_EQ (section.getWidth(), access->modsContent().getWidth());
    EXPECT_GT (section.getWidth(), 0);
}

TEST_F (DllModsListTest, RowsNameEachModAndAFailedOneIsGreyedOutWithoutARackSection)
{
    install ({ "Echo", "Gate" });

    auto& section = listSection();
    ASSERT_EQ (section.rows.size(), 2u);
    auto& echo = section.rows[0]->toggle;
    auto& gate = section.rows[1]->toggle;
    // Row text is "name by author (vversion) [status]"; a mod whose init failed gets a disabled
    // row.
    EXPECT_EQ (echo.getButtonText(), "Echo by Ann (v1.2) [OK]");
    EXPECT_TRUE (echo.isEnabled());
    EXPECT_EQ (gate.getButtonText(), "Gate by Bo (v0.9) [FAILED TO INIT]");
    EXPECT_FALSE (gate.isEnabled());
    EXPECT_FALSE (echo.getToggleState() || gate.getToggleState());

    // Gate reports three parameters but its init failed; Echo has none.
    EXPECT_TRUE (rackModSections().empty());
}

// Rack rows are an Enabled toggle followed by one slider per parameter.
TEST_F (DllModsListTest, ModWithParametersGetsARackSectionWithEnabledAndSlidersAtTheirDefaults)
{
    install ({ "ThreeParams" });

    ASSERT_EQ (rackModSections().size(), 1u);
    auto& section = *rackModSections()[0];
    EXPECT_EQ (section.title, "Mod: ThreeParams");
    EXPECT_EQ (section.badge, "X");
    EXPECT_TRUE (section.collapsible && ! section.collapsed && section.isVisible());
    EXPECT_EQ (section.getParentComponent(), &fxRack);
    // Mod sections come after the rack's own sections.
    EXPECT_GE (section.getY(), fxRack.fxRackSections.back()->getBottom());

    ASSERT_EQ (section.rows.size(), 4u);
    ASSERT_TRUE (section.rows[0]->isToggle);
    EXPECT_EQ (section.rows[0]->toggle.getButtonText(), "Enabled");
    EXPECT_FALSE (section.rows[0]->toggle.getToggleState());
    for (int i = 0; i < 3; ++i)
    {
        const auto& row = *section.rows[(size_t) i + 1];
        EXPECT_FALSE (row.isToggle || row.isChoice || row.isButton || row.isCustom);
        // Parameter i defaults to (i+1)/128: 0.0078125, 0.015625 and 0.0234375.
        EXPECT_DOUBLE_EQ (row.slider.getValue(), (i + 1) / 128.0);
        EXPECT_EQ (row.slider.getMinimum(), 0.0);
        EXPECT_EQ (row.slider.getMaximum(), 1.0);
        EXPECT_TRUE (row.slider.isEnabled());
        // Labels round to two places, so parameter 0 reads "P0: 0.01".
        EXPECT_EQ (row.label.getText(), "P" + juce::String (i) + ": " + juce::String ((i + 1) / 128.0, 2));
    }

    // Row 2 is parameter 1, because row 0 is Enabled. The synchronous notification sends set_param
    // before the checks below.
    section.rows[2]->slider.setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (mods.countCalls ("ThreeParams set_param 1 0.75"), 1);
    EXPECT_EQ (section.rows[2]->label.getText(), "P1: 0.75");
}

TEST_F (DllModsListInMainTest, RowToggleAndEnabledWriteOneFlagWithoutMovingEachOther)
{
    install ({ "ThreeParams" });
    auto& row = listSection().rows[0]->toggle;
    auto& enabled = rackModSections()[0]->rows[0]->toggle;

    row.triggerClick();
    // The list toggle may change only after messages are dispatched.
    tezmo::test::pumpUntil ([&] { return row.getToggleState(); });
    EXPECT_TRUE (mod (0).enabled.load());
    // The click sets the mod's flag but does not move the rack's Enabled toggle.
    EXPECT_FALSE (enabled.getToggleState());

    // The engine's mod hook now runs the mod.
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    // A stereo 64-frame block reaches the enabled mod as "process 64 2".
    access->engine().modProcessor (block, 64);
    EXPECT_EQ (mods.countCalls ("ThreeParams process 64 2"), 1);

    enabled.setToggleState (true, juce::sendNotificationSync);
    // Switching the rack toggle on and then off leaves the flag false, while the list row keeps
    // showing true.
    enabled.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (mod (0).enabled.load());
    EXPECT_TRUE (row.getToggleState());

    access->engine().modProcessor (block, 64);
    // The count stays at 1 because the disabled mod was not run.
    EXPECT_EQ (mods.countCalls ("ThreeParams process 64 2"), 1);
}

TEST_F (DllModsListTest, ParameterWithoutAUsableRangeGetsADisabledSliderAndKeepsItsDefault)
{
    install ({ "BadRanges" });

    ASSERT_EQ (rackModSections().size(), 1u);
    const auto& section = *rackModSections()[0];
    ASSERT_EQ (section.rows.size(), 4u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& slider = section.rows[(size_t) i + 1]->slider;
        // A parameter without a usable range still gets a finite range with min below max, but its
        // slider is disabled.
        EXPECT_FALSE (slider.isEnabled()) << i;
        EXPECT_LT (slider.getMinimum(), slider.getMaximum()) << i;
        EXPECT_TRUE (std::isfinite (slider.getMinimum()) && std::isfinite (slider.getMaximum())) << i;
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.5) << i;
        // Each parameter receives 0.5 exactly once.
        EXPECT_EQ (mods.countCalls ("BadRanges set_param " + juce::String (i) + " 0.5"), 1) << i;
    }
}
