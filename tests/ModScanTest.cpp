/*
 * Tests ModScanController, which scans an audio-mods folder and a visualizer-mods folder, reports
 * progress for each file, installs both mod lists, fills the Visualizer page and then calls its
 * done callback, together with the reload reached through the whole window. ScanModFolder copies
 * prebuilt test mods into a mods folder and reads the log of init, process and shutdown calls the
 * mods make, to check their lifecycle order. Scans finish asynchronously, so the tests pump the
 * message loop with pumpUntil and deliverPosted before checking results.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "Audio/FxEngine.h"
#include "MainComponentTestAccess.h"
#include "Mods/LoadedDllModsList.h"
#include "Mods/ModScan.h"
#include "Mods/ModScanController.h"
#include "Mods/VisualizerMods.h"
#include "ModsControllerFixture.h"
#include "PumpUntil.h"
#include "TestMods.h"
#include "Visualizers/VisualizerPage.h"
#include "TestPaths.h"

namespace
{
    using tezmo::test::pumpUntil;
    using Report = std::tuple<juce::String, int, int>;

    /** A mods folder (mods/dll, mods/visualizers of the working folder) and the calls its mods made. */
    class ScanModFolder
    {
    public:
        // Copies a prebuilt .so from the test mods directory into visualizers, creating that
        // folder; a failed copy aborts only this helper.
        void addVisualizer (const juce::String& name)
        {
            const auto target = visualizerFolder().getChildFile (name + ".so");
            target.getParentDirectory().createDirectory();
            ASSERT_TRUE (juce::File (TEZMO_TEST_MODS_DIR).getChildFile (name + ".so").copyFileTo (target));
        }

        juce::File visualizerFolder() const { return mods.root.getChildFile ("visualizers"); }

        /** Every init of the mod is preceded by the shutdown of the one before. */
        void expectShutdownBeforeEachInit (const juce::String& mod)
        {
            bool loaded = false;
            for (const auto& line : mods.calls())
            {
                // The trailing space keeps only this mod's lines.
                if (! line.startsWith (mod + " "))
                    continue;
                if (line.startsWith (mod + " init"))
                {
                    EXPECT_FALSE (loaded) << mod << " initialised twice without a shutdown";
                    loaded = true;
                }
                else if (line == mod + " shutdown")
                {
                    loaded = false;
                }
                else if (line.startsWith (mod + " process"))
                {
                    EXPECT_TRUE (loaded) << mod << " processed after its shutdown";
                }
            }
        }

        // Counts log lines starting with the prefix, e.g. "Echo init".
        int count (const juce::String& prefix)
        {
            int n = 0;
            for (const auto& line : mods.calls())
                n += line.startsWith (prefix) ? 1 : 0;
            return n;
        }

        tezmo::test::TestModFolder mods { "mods" };
    };

    /** The scan controller with the lists and the Visualizer page it fills, beside the Mods page's
        controller, which follows the audio mods list as the window has it. */
    class ModScanTest : public tezmo::test::ModsControllerFixture, public ScanModFolder
    {
    protected:
        /** Runs the start-up scan to its end. */
        void runStartupScan()
        {
            // Without the pause between files the scan finishes within the pump.
            scans->pauseMs = 0;
            scans->startModScan ([this] { ++doneCalls; });
            ASSERT_TRUE (pumpUntil ([this] { return doneCalls > 0; }));
        }

        tezmo::FxEngine engine;
        tezmo::VisualizerModManager visualizerMods;
        tezmo::ui::VisualizerPage visualizerPage { engine };
        // Base classes are constructed before members, so mods already exists when these folders
        // are taken from it.
        const juce::File audioFolder = mods.folder, visualizerModsFolder = visualizerFolder();
        std::vector<Report> reports;
        // The hooks record each progress report and rebuild the Mods page's list; the third is
        // left empty.
        std::unique_ptr<tezmo::ModScanController> scans = std::make_unique<tezmo::ModScanController> (
            audioMods, visualizerMods, visualizerPage, tezmo::ModScanController::Folders { audioFolder, visualizerModsFolder }, window,
            tezmo::ModScanController::Hooks { [this] (const juce::String& stage, int done, int total) { reports.emplace_back (stage, done, total); },
                                              [this] { controller.rebuildDllModsList(); },
                                              {} });
        int doneCalls = 0;
    };

    // The reload as the App Mod host's function reaches it in the whole window.
    class ModScanInWindowTest : public tezmo::test::MainComponentFixture, public ScanModFolder
    {
    protected:
        void runStartupScan()
        {
            access->modScanPauseMs() = 0;
            main->startModScan ([this] { ++doneCalls; });
            ASSERT_TRUE (pumpUntil ([this] { return doneCalls > 0; }));
        }

        int doneCalls = 0;
    };
}

TEST_F (ModScanTest, StartupScanReportsEachFileThenInstallsBothListsAndCallsOnDoneOnce)
{
    mods.addMod ("Echo");
    addVisualizer ("VizPlain");
    addVisualizer ("VizEx");

    runStartupScan();

    // Audio mods are reported before visualizer mods, one report per file with its running count.
    const std::vector<Report> expected { { "Loading mods", 1, 1 },
                                         { "Loading visualizer mods", 1, 2 },
                                         { "Loading visualizer mods", 2, 2 } };
    EXPECT_EQ (reports, expected);
    ASSERT_EQ (audioMods.getMods().size(), 1u);
    EXPECT_EQ (visualizerMods.getMods().size(), 2u);
    EXPECT_EQ (page.dllModsList.dllModSections.front()->rows.front()->toggle.getButtonText(),
               "Echo by Ann (v1.2) [OK]");
    // The mode combo gains one item for each of the two visualizer mods.
    EXPECT_EQ (visualizerPage.modeCombo.getNumItems(), 6 + 2);

    // onDone arrives through a posted message, so it counts only after delivery, and exactly once.
    ASSERT_TRUE (tezmo::test::deliverPosted());
    EXPECT_EQ (doneCalls, 1);
    EXPECT_FALSE (scans->isRunning());
}

TEST_F (ModScanTest, ScanOutlivingItsComponentStillEndsTheSplashAndShutsDownWhatItLoaded)
{
    for (auto* name : { "Echo", "AddHalf", "Negate" })
        mods.addMod (name);

    // The real pause between files: the controller goes long before the second file.
    scans->startModScan ([this] { ++doneCalls; });
    // Destroys the controller while its scan is still running.
    scans.reset();

    ASSERT_TRUE (pumpUntil ([this] { return doneCalls > 0; }));
    // Waits for the scan threads and then delivers what they posted, so all init and shutdown
    // calls are logged.
    tezmo::waitForModScanThreads();
    ASSERT_TRUE (tezmo::test::deliverPosted());   // what the ended threads posted

    EXPECT_EQ (doneCalls, 1);
    // At most one mod was loaded before the controller went, and every mod loaded was shut down
    // again.
    EXPECT_LE (count ("Echo init") + count ("AddHalf init") + count ("Negate init"), 1);
    for (auto* name : { "Echo", "AddHalf", "Negate" })
        EXPECT_EQ (count (juce::String (name) + " init"), count (juce::String (name) + " shutdown")) << name;
}

TEST_F (ModScanInWindowTest, ReloadShutsEveryModDownBeforeLoadingItAgainAndResetsWhatTheyShowed)
{
    mods.addMod ("Echo");
    addVisualizer ("VizPlain");
    runStartupScan();

    auto& page = access->visualizerPage();
    access->audioMods().getMods().front()->enabled = true;
    page.handleModeChoice (tezmo::ui::VisualizerPage::firstModItemId);
    ASSERT_EQ (page.visualizerMode, (int) tezmo::ui::VisualizerPage::modMode);

    // Through the App Mod host's function, as the Settings row and the Mods page button do.
    ASSERT_TRUE (access->appModHost().reloadAllMods);
    // The overlay appears at once and covers the whole window while the reload runs.
    access->appModHost().reloadAllMods();
    auto* overlay = access->reloadOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->status, "Reloading mods...");
    EXPECT_EQ (overlay->getBounds(), main->getLocalBounds());

    ASSERT_TRUE (pumpUntil ([this] { return access->reloadOverlay() == nullptr; }));
    EXPECT_EQ (count ("Echo init"), 2);
    EXPECT_EQ (count ("VizPlain init"), 2);
    expectShutdownBeforeEachInit ("Echo");
    expectShutdownBeforeEachInit ("VizPlain");

    ASSERT_EQ (access->audioMods().getMods().size(), 1u);
    // Reloaded mods start disabled, and the Visualizer page falls back from the mod's mode to the
    // waveform with no mod selected.
    EXPECT_FALSE (access->audioMods().getMods().front()->enabled.load());
    EXPECT_EQ (access->visualizerMods().getMods().size(), 1u);
    EXPECT_EQ (page.visualizerMode, (int) tezmo::ui::VisualizerPage::waveformMode);
    EXPECT_EQ (page.selectedVisualizerMod, -1);
}

TEST_F (ModScanTest, ReloadsAskedForDuringOneRunOnceAfterIt)
{
    mods.addMod ("Echo");
    runStartupScan();

    // Three reloads asked for in a row collapse into one run plus a single follow-up.
    scans->reloadAllMods();
    scans->reloadAllMods();
    scans->reloadAllMods();

    ASSERT_TRUE (pumpUntil ([this] { return ! scans->isRunning() && scans->getReloadOverlay() == nullptr; }));
    EXPECT_EQ (count ("Echo init"), 3); // the start-up, the reload and one follow-up
    expectShutdownBeforeEachInit ("Echo");
}

TEST (ReloadOverlayTest, StatusTextsAndBoxPlacement)
{
    // With a total of zero no counter is shown.
    EXPECT_EQ (tezmo::ModScanController::reloadStatusText ("Loading mods", 0, 0), "Loading mods...");
    EXPECT_EQ (tezmo::ModScanController::reloadStatusText ("Loading mods", 2, 5), "Loading mods... 2/5");
    // The 360 x 64 box is centred: (1280 - 360) / 2 = 460 and (860 - 64) / 2 = 398; in a 300-wide
    // window it shrinks to 300 - 40 = 260 wide at x 20, with y (100 - 64) / 2 = 18.
    EXPECT_EQ (tezmo::ui::ReloadOverlay::boxBounds (1280, 860), juce::Rectangle<int> (460, 398, 360, 64));
    EXPECT_EQ (tezmo::ui::ReloadOverlay::boxBounds (300, 100), juce::Rectangle<int> (20, 18, 260, 64));
}
