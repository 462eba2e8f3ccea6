#pragma once

// The Mods page's controller on its own (ModsControllerFixture), and the same parts reached inside
// the real main window (ModsInMainFixture), so that a test file's helpers serve both through
// parts().

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Audio/FxParams.h"
#include "Audio/FxRackPage.h"
#include "MainComponentTestAccess.h"
#include "Mods/AppModHost.h"
#include "Mods/AudioMods.h"
#include "Mods/ModsController.h"
#include "Mods/ModsPage.h"

namespace tezmo::test
{

/** What the Mods tests reach: the App Mod host, the live audio mods, the two pages the controller
    fills, and the controller. */
struct ModsParts
{
    AppModHost& host;
    AudioModManager& audioMods;
    ui::ModsPage& page;
    ui::FxRackPage& fxRack;
    ModsController& controller;
};

/** The controller built over a plain component standing in for the main window, its page built
    into a viewport of its own as the window builds it. Tab choices land in currentTab. */
class ModsControllerFixture : public ::testing::Test
{
protected:
    ModsControllerFixture()
    {
        window.setSize (1280, 860);
        controller.buildModsPage (viewport, [] {});
    }

    ~ModsControllerFixture() override { controller.shutdown(); }

    ModsParts parts() { return { host, audioMods, page, fxRack, controller }; }

    FxParams params;
    AppModHost host;
    AudioModManager audioMods;
    ui::ModsPage page;
    ui::FxRackPage fxRack { params };
    juce::Component window;
    juce::Viewport viewport;
    int currentTab = 0;
    ModsController controller { host, audioMods, page, fxRack,
                                { window, [this] { return currentTab; }, [this] (int tab) { currentTab = tab; },
                                  [] {}, [] {}, [] {} } };
};

/** The real main window, for the tests of how it wires the Mods page in. */
class ModsInMainFixture : public MainComponentFixture
{
protected:
    ModsParts parts()
    {
        return { access->appModHost(), access->audioMods(), access->modsContent(), access->fxRack(), access->mods() };
    }
};

} // namespace tezmo::test
