/*
 * Tests for the Mods page, run either on the controller alone or inside the real main window. App
 * Mods are copied into a temporary folder, loaded through the host, and driven through their own
 * actions. After each action the panel is rebuilt and rows are found by their text. The tests
 * check the page layout at a fixed width, the card title format, the controls and in-page canvases
 * in a card, a button whose action rebuilds the panel, takeover canvases against the tabs, and a
 * full reload with one mod of each kind.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ModsControllerFixture.h"
#include "Mods/ModsPage.h"
#include "TestMods.h"
#include "TestPaths.h"

using tezmo::test::pumpUntil;

namespace
{
    // The helpers reach everything through parts(), so one template serves both fixtures. Base is
    // a dependent base, so its members need this-> to be found.
    template <typename Base>
    class ModsPageFixture : public Base
    {
    protected:
        // Adds each named mod to the test folder, loads the whole folder, and requires one loaded
        // mod per name, in that order.
        void loadAppMods (std::initializer_list<const char*> names)
        {
            for (const auto* name : names)
                appMods.addMod (name);
            this->parts().host.loadAll (appMods.folder, nullptr);
            ASSERT_EQ (this->parts().host.mods.size(), names.size());
        }

        // The index must be below host.mods.size(), because nothing here checks the bound.
        tezmo::AppMod& appMod (size_t index) { return *this->parts().host.mods[index]; }

        /** The mod's on_action exercise, as a mod's own call would run it; what it added shows
            after the next rebuild. */
        void runExercise (size_t mod, int id)
        {
            // The action runs as the mod's own call would run it. The mod's rebuild request is
            // only posted, so the test delivers it and then rebuilds explicitly so the new rows
            // exist.
            this->parts().host.runAction (appMod (mod), id, 0);
            ASSERT_TRUE (tezmo::test::deliverPosted()); // a rebuild it asked for
            this->parts().controller.rebuildAppModsPanel();
        }

        // Returns the first button or toggle whose text matches, in section order, or nullptr if
        // none matches. A rebuild replaces the rows, so the pointer is stale afterwards and
        // callers search again.
        tezmo::ui::FxSection::Row* findRow (const juce::String& text)
        {
            for (auto& section : this->parts().page.appModSections)
                for (auto& row : section->rows)
                    if ((row->isButton && row->button.getButtonText() == text)
                        || (row->isToggle && row->toggle.getButtonText() == text))
                        return row.get();
            return nullptr;
        }

        // Each fixture instance gets its own folder of App Mods under this name.
        tezmo::test::TestModFolder appMods { "mods-page-appmods" };
    };

    using ModsPageTest = ModsPageFixture<tezmo::test::ModsControllerFixture>;
    // The page inside the window: its language texts, the tabs a takeover canvas covers, the reload.
    using ModsPageInMainTest = ModsPageFixture<tezmo::test::ModsInMainFixture>;
}

TEST_F (ModsPageInMainTest, PageWithoutModsAtWidth800)
{
    auto& page = access->modsContent();
    access->modsContent().layoutModsPage (800);

    // The two buttons split 800 pixels as 394 + 12 gap + 394.
    EXPECT_EQ (page.reloadAllModsButton.getBounds(), juce::Rectangle<int> (0, 122, 394, 30));
    EXPECT_EQ (page.openModsFolderButton.getBounds(), juce::Rectangle<int> (406, 122, 394, 30));
    EXPECT_EQ (page.reloadAllModsButton.getTooltip(),
               "Reloads audio mods, visualizer mods, App Mods, themes, and language mods, everything below, all at once");
    EXPECT_TRUE ((bool) page.reloadAllModsButton.getProperties()["primary"]);

    const auto& dllSection = *access->dllModsList().dllModSections.front();
    // The section's y is relative to the DLL list, so the list's own y is added to get page
    // coordinates.
    EXPECT_EQ (access->dllModsList().getY() + dllSection.getY(), 166);
    EXPECT_EQ (dllSection.getHeight(), 94);
    EXPECT_EQ (page.sdkHintLabel.getY(), 274);
    EXPECT_EQ (page.appModsHelpLabel.getY(), 350);

    ASSERT_EQ (page.appModSections.size(), 1u);
    auto& card = *page.appModSections.front();
    EXPECT_EQ (card.title, "App Mods");
    EXPECT_EQ (card.getY(), 434);
    EXPECT_EQ (page.getHeight(), 542);

    ASSERT_EQ (card.rows.size(), 1u);
    auto& row = card.rows.front()->toggle;
    // With no App Mods, the card still holds one toggle row carrying the hint text. Clicking it
    // flips its state, and the test pumps messages until that happens.
    EXPECT_EQ (row.getButtonText(), "(none found in mods/appmods, this is normal, not an error)");
    row.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return row.getToggleState(); }));

    // Both buttons are language texts.
    EXPECT_EQ (page.reloadAllModsButton.getButtonText(), "Reload All Mods");
    EXPECT_EQ (page.openModsFolderButton.getButtonText(), "Open Mods Folder");
}

TEST (ModsPageCardTitle, NameByAuthorAndVersionEvenWhenEmpty)
{
    tezmo::AppMod mod;
    std::strcpy (mod.info.name, "Clock");
    std::strcpy (mod.info.author, "Ann");
    // The version goes after a literal "v" even when it is empty, giving "(v)".
    EXPECT_EQ (tezmo::ui::ModsPage::cardTitle (mod), "Clock by Ann (v)");
    std::strcpy (mod.info.version, "2.1");
    EXPECT_EQ (tezmo::ui::ModsPage::cardTitle (mod), "Clock by Ann (v2.1)");
}

TEST_F (ModsPageTest, CardsHoldTheModsControlsAndInPageCanvasesAtTheCardsWidth)
{
    loadAppMods ({ "AppCanvas" });
    runExercise (0, 14);   // a button (5) and a toggle (4) it then ticks through set_toggle
    runExercise (0, 17);   // a 32 by 32 in-page canvas
    page.layoutModsPage (600);

    ASSERT_EQ (page.appModSections.size(), 1u);
    auto& card = *page.appModSections.front();
    EXPECT_EQ (card.title, tezmo::ui::ModsPage::cardTitle (appMod (0)));

    auto* toggle = findRow ("Toggle");
    ASSERT_NE (toggle, nullptr);
    EXPECT_TRUE (toggle->toggle.getToggleState());
    ASSERT_NE (findRow ("Button"), nullptr);

    auto& canvases = controller.canvasComponents;
    ASSERT_EQ (canvases.size(), 1u);
    controller.tick();
    // At page width 600 the canvas is stretched to 568, 32 less than the page, while it keeps its
    // own 32-pixel height. tick() is what brings the frame up to that size.
    EXPECT_EQ (canvases[0]->getWidth(), 568);
    EXPECT_EQ (canvases[0]->getHeight(), 32);
    EXPECT_EQ (canvases[0]->getFrame().getWidth(), 568);
    EXPECT_EQ (canvases[0]->getFrame().getHeight(), 32);

    // A click on the toggle stores the new state and tells the mod; a rebuild shows the state.
    toggle->toggle.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return appMods.calls().contains ("AppCanvas action 4 0"); }));
    controller.rebuildAppModsPanel();
    // The click stored the unticked state, so the rebuilt toggle shows it.
    EXPECT_FALSE (findRow ("Toggle")->toggle.getToggleState());
}

TEST_F (ModsPageTest, AButtonWhoseActionCallsSetSliderFinishesItsClickBeforeThePanelIsRebuilt)
{
    loadAppMods ({ "AppA" });
    runExercise (0, 15);
    auto* row = findRow ("Set slider");
    ASSERT_NE (row, nullptr);

    // The SafePointer turns null once the old button is deleted. This shows the rebuild happened
    // after the click, and its set_slider call, had finished.
    juce::Component::SafePointer<juce::Component> oldButton (&row->button);
    row->button.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return appMods.calls().contains ("AppA after set_slider"); }));
    ASSERT_TRUE (pumpUntil ([&] { return oldButton == nullptr; }));
    EXPECT_NE (findRow ("Set slider"), nullptr);
    EXPECT_EQ (appMod (0).sliders.front().value, 1.0f);
}

TEST_F (ModsPageInMainTest, TakeoverCanvasReplacesThePagesSurvivesARebuildAndATabBringsThePageBack)
{
    // Each mod takes over the main view with "Big" (its second takeover canvas is refused) and
    // has an in-page canvas.
    loadAppMods ({ "AppA", "AppCanvas" });
    // Action 6 has each mod add the takeover canvas "Big" and an in-page canvas.
    runExercise (0, 6);
    runExercise (1, 6);

    auto& entries = access->takeoverCanvases();
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].header->getButtonText(), "Big");
    EXPECT_TRUE (entries[0].header->isVisible());
    EXPECT_EQ (entries[0].header->getParentComponent(), main.get());
    EXPECT_EQ (entries[0].header->getWidth(), 60);  // 3 characters: 48, raised to 60
    // Headers line up from right to left, 8 pixels apart, so the second mod's header sits left of
    // the first.
    EXPECT_EQ (entries[1].header->getRight() + 8, entries[0].header->getX());
    EXPECT_EQ (access->appModCanvasComponents().size(), 2u);

    // Checks that canvas index is the only one shown, fills the takeover view, and covers every
    // viewport and tab. The index must be 0 or 1.
    const auto expectShown = [&] (size_t index)
    {
        auto& shown = access->takeoverCanvases();
        ASSERT_EQ (access->activeTakeoverCanvas(), shown[index].canvas.get());
        EXPECT_TRUE (access->takeoverView().isVisible());
        EXPECT_TRUE (shown[index].canvas->isVisible());
        EXPECT_FALSE (shown[1 - index].canvas->isVisible());
        EXPECT_EQ (shown[index].canvas->getBounds(), access->takeoverView().getLocalBounds());
        EXPECT_TRUE (shown[index].header->getToggleState());
        EXPECT_FALSE (shown[1 - index].header->getToggleState());
        for (auto* viewport : access->viewports())
            EXPECT_FALSE (viewport->isVisible());
        for (auto* tab : access->tabs())
            EXPECT_FALSE (tab->getToggleState());
    };

    // Tab 4 is chosen first, and it stays the current tab while the takeover covers it.
    access->tabs()[4]->onClick();
    entries[1].header->onClick();
    expectShown (1);
    EXPECT_EQ (main->getCurrentTab(), 4);
    EXPECT_GT (access->takeoverView().getWidth(), 0);

    // A rebuild keeps the same canvas shown.
    access->mods().rebuildAppModsPanel();
    expectShown (1);

    // Choosing a tab hides the takeover and clears every header.
    access->tabs()[2]->onClick();
    EXPECT_EQ (access->activeTakeoverCanvas(), nullptr);
    EXPECT_FALSE (access->takeoverView().isVisible());
    EXPECT_TRUE (access->viewports()[2]->isVisible());
    for (auto& entry : access->takeoverCanvases())
        EXPECT_FALSE (entry.header->getToggleState());

    // A rebuild that no longer has the shown canvas brings back the tab it covered.
    access->takeoverCanvases()[1].header->onClick();
    // Removing mod 1's canvases means the rebuild no longer has the shown canvas. Tab 2, the last
    // one chosen, comes back selected.
    appMod (1).canvases.clear();
    access->mods().rebuildAppModsPanel();
    EXPECT_EQ (access->activeTakeoverCanvas(), nullptr);
    EXPECT_FALSE (access->takeoverView().isVisible());
    EXPECT_TRUE (access->viewports()[2]->isVisible());
    EXPECT_TRUE (access->tabs()[2]->getToggleState());
}

TEST_F (ModsPageInMainTest, PageWithAModOfEachKind)
{
    // A screenshot to look at when TEZMO_SCREENSHOT_DIR is set.
    tezmo::test::TestModFolder dll { "mods" };
    dll.addMod ("Echo");
    const auto viz = dll.root.getChildFile ("visualizers");
    viz.createDirectory();
    // The visualizer goes into a visualizers subfolder of the test mods folder, and the App Mod
    // into the window's App Mods folder.
    ASSERT_TRUE (juce::File (TEZMO_TEST_MODS_DIR).getChildFile ("VizPlain.so").copyFileTo (viz.getChildFile ("VizPlain.so")));
    ASSERT_TRUE (access->folders().appMods.createDirectory());
    ASSERT_TRUE (juce::File (TEZMO_TEST_MODS_DIR).getChildFile ("AppInitButton.so").copyFileTo (access->folders().appMods.getChildFile ("AppInitButton.so")));

    // With no scan pause the reload finishes quickly. The overlay disappears when the reload is
    // done.
    access->modScanPauseMs() = 0;
    main->reloadAllMods();
    ASSERT_TRUE (pumpUntil ([&] { return access->reloadOverlay() == nullptr; }));
    // Only the Echo DLL counts as an audio mod; the visualizer is not in this list.
    ASSERT_EQ (access->audioMods().getMods().size(), 1u);
    ASSERT_EQ (access->appModHost().mods.size(), 1u);
    EXPECT_EQ (access->modsContent().appModSections.front()->title, tezmo::ui::ModsPage::cardTitle (appMod (0)));

    access->tabs()[4]->onClick();
    const auto shot = main->createComponentSnapshot (main->getLocalBounds());
    // The snapshot is always taken, but it is written only when the variable is set.
    if (const auto* folder = std::getenv ("TEZMO_SCREENSHOT_DIR"))
    {
        juce::FileOutputStream out (juce::File (folder).getChildFile ("mods-page.png"));
        ASSERT_TRUE (out.openedOk());
        // An existing file opens at its end, so the stream is rewound and truncated to replace the
        // old image instead of appending to it.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }
}
