#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>

#include "App/SaveStore.h"
#include "MainComponentTestAccess.h"
#include "WorkFiles.h"
#include "TestPaths.h"

// The main component is built whole and started in one step: construction starts nothing, so a
// message loop run during it (the application's splash may run one at every step) hands nothing
// to a part that is not there yet.

namespace
{
    using tezmo::test::pumpUntil;
    using tezmo::test::workFile;
    using tezmo::test::writeWorkSound;

    class MainComponentStart : public tezmo::test::MainComponentFixture
    {
    protected:
        // Each test builds its own component, over the working folder it writes first.
        void SetUp() override {}

        /** A saved board of three short sounds (one with a hotkey), a new recording for its
            first free slot, and colour cycling switched on. Each sound decodes at once. */
        static void writeLivedInFolder()
        {
            for (int i = 0; i < 3; ++i)
                writeWorkSound ("sounds/s" + juce::String (i) + ".wav", 2205);
            writeWorkSound ("saved_recordings/rec_9_1.wav", 2205);
            ASSERT_TRUE (workFile ("tezmo_soundboard.json").replaceWithText (R"({"soundboardConfig": {"activeBoard": 0, "boards": [
                {"name": "Board", "slots": {"0": {"path": "sounds/s0.wav", "hotkey": "F8"},
                                            "1": {"path": "sounds/s1.wav"}, "2": {"path": "sounds/s2.wav"}}}]}})"));
            tezmo::SaveStore store;
            ASSERT_TRUE (store.storeKey ("rgb", juce::JSON::parse (R"({"mode": 1})")));
        }

        void expectCardsFilled()
        {
            const juce::StringArray names { "s0.wav", "s1.wav", "s2.wav", "rec_9_1.wav" };
            for (int i = 0; i < names.size(); ++i)
            {
                EXPECT_FALSE (access->card (i).isEmpty) << i;
                EXPECT_EQ (access->card (i).displayName, names[i]) << i;
            }
            EXPECT_TRUE (access->card (4).isEmpty);
        }
    };
}

TEST_F (MainComponentStart, BuildsWithTheMessageLoopRunAtEveryStepThenFillsItsCardsAndClosesCleanly)
{
    ASSERT_NO_FATAL_FAILURE (writeLivedInFolder());
    // App Mods report their loading too, one step per file; one adds a button as it loads.
    const juce::File builtMods (TEZMO_TEST_MODS_DIR);
    ASSERT_TRUE (workFile ("mods/appmods").createDirectory());
    for (const auto* mod : { "AppA.so", "AppInitButton.so" })
        ASSERT_TRUE (builtMods.getChildFile (mod).copyFileTo (workFile ("mods/appmods").getChildFile (mod))) << mod;

    // The splash callback runs the message loop at every step, and goes on running it while the
    // soundboard's decoding has sounds on their way, so whatever construction may have started
    // reaches the window during construction. It needs the component's loader while the
    // component is being built: the component is built in storage the callback knows.
    auto* building = static_cast<MainComponent*> (::operator new (sizeof (MainComponent)));
    int steps = 0, appModSteps = 0;
    auto runLoop = [&] (const juce::String& text, int, int)
    {
        ++steps;
        appModSteps += text == "Loading app mods" ? 1 : 0;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        EXPECT_TRUE (pumpUntil ([&] { return ! MainComponentTestAccess { *building }.slotLoader().isLoading(); }));
    };
    main.reset (new (building) MainComponent (runLoop));
    EXPECT_GE (steps, 3);
    EXPECT_EQ (appModSteps, 2);

    main->start();
    access = std::make_unique<MainComponentTestAccess> (MainComponentTestAccess { *main });
    ASSERT_TRUE (pumpUntil ([&] { return ! access->slotLoader().isLoading(); }));
    expectCardsFilled();
    EXPECT_EQ (access->appModHost().mods.size(), 2u);

    access.reset();
    main.reset();
}

TEST_F (MainComponentStart, ConstructionStartsNothingAndTheStartStepStartsEverything)
{
    ASSERT_NO_FATAL_FAILURE (writeLivedInFolder());
    main = std::make_unique<MainComponent> (nullptr);
    access = std::make_unique<MainComponentTestAccess> (MainComponentTestAccess { *main });

    const auto running = [this]
    {
        return std::map<std::string, bool> {
            { "slot decoding", access->slotLoader().isLoading() || ! access->card (0).isEmpty },
            // Looked for, opened, or failed and said so: the sidebar's status line tells.
            { "audio device", dynamic_cast<tezmo::ui::StatusLines&> (*access->sidebarControl ("deviceStatus")).getText().isNotEmpty() },
            { "UI tick", access->uiTimer().isTimerRunning() },
            { "colour cycling", access->rgbEngine().isCycling() },
            { "global hotkeys", access->globalHotkeys().isTimerRunning() },
            { "presence thread", access->richPresence().isThreadRunning() },
            { "jellyfish", access->jellyfish().isTimerRunning() },
        };
    };

    // An App Mod may ask for "Reload All Mods" while it loads: the scan waits for the start step.
    main->reloadAllMods();

    // Built, and the message loop has run what was posted meanwhile: still nothing has started.
    ASSERT_TRUE (tezmo::test::deliverPosted());
    EXPECT_EQ (access->reloadOverlay(), nullptr) << "a mod scan runs before the start step";
    for (const auto& [part, on] : running())
        EXPECT_FALSE (on) << part << " runs before the start step";
    EXPECT_TRUE (access->card (0).isEmpty);
    EXPECT_FALSE (workFile ("tezmo_ui_prefs.json").loadFileAsString().contains ("\"device\"")) << "written before the device lists were filled";

    main->start();
    for (const auto& [part, on] : running())
        EXPECT_TRUE (on || (part == "global hotkeys" && ! access->globalHotkeys().hasKeyState())) << part << " not started";
    EXPECT_NE (access->reloadOverlay(), nullptr) << "the reload asked for before the start did not run";
    ASSERT_TRUE (pumpUntil ([&] { return ! access->slotLoader().isLoading() && access->reloadOverlay() == nullptr; }));
    expectCardsFilled();
}

TEST_F (MainComponentStart, ABoardAnAppModSwitchesToWhileItLoadsHasItsHotkeysWatchedFromTheStartStepOn)
{
    // An App Mod's init may switch boards: the switch is made at once, but the new board's
    // hotkeys are polled for only from the start step on.
    writeWorkSound ("sounds/second.wav", 2205);
    ASSERT_TRUE (workFile ("tezmo_soundboard.json").replaceWithText (R"({"soundboardConfig": {"activeBoard": 0, "boards": [
        {"name": "First", "slots": {}},
        {"name": "Second", "slots": {"0": {"path": "sounds/second.wav", "hotkey": "F9"}}}]}})"));
    main = std::make_unique<MainComponent> (nullptr);
    access = std::make_unique<MainComponentTestAccess> (MainComponentTestAccess { *main });
    ASSERT_TRUE (access->globalHotkeys().hasKeyState());

    EXPECT_EQ (main->handleAppModQuery ("switch_board", "Second"), "true");
    EXPECT_EQ (access->soundboard().activeBoard, 1);
    EXPECT_FALSE (access->globalHotkeys().isTimerRunning()) << "keys polled before the start step";
    // Its sound, too, decodes only from the start step on.
    EXPECT_FALSE (access->soundboardWorker().isBusy());

    main->start();
    EXPECT_TRUE (access->globalHotkeys().isTimerRunning());
    ASSERT_TRUE (pumpUntil ([&] { return ! access->slotLoader().isLoading(); }));
    EXPECT_EQ (access->card (0).displayName, "second.wav");
}
