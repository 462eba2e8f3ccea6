/*
 * Tests the visualizer page: how ids in its mode list map to display modes and mod picks, the mod
 * items added by refreshVisualizerModes, and updateFromEngine feeding only the display that is
 * shown. It also covers mod rendering through the renderMod callback, the statistics rows and the
 * layout. Audio enters through FxEngine::processBlock, whose postFxSource callback fills the
 * block, and reaches the page on updateFromEngine. The later fixture runs the same page inside the
 * main window. There only the tab at index 3 feeds the displays, the page head steers the azimuth
 * parameter, and device preparation and window size set the statistics and the layout.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "MainComponentTestAccess.h"
#include "PainterTestUtil.h"
#include "Visualizers/VisualizerPage.h"

using tezmo::ui::VisualizerPage;

namespace
{
    // The engine is declared before the page, so it is built first and can be handed to the page's
    // constructor.
    class VisualizerPageTest : public painter_test::StyleGuard
    {
    protected:
        // One processed block whose left channel is `left` and right channel `right`.
        void process (int n, float left, float right)
        {
            // The callback writes constant levels into each processed block: left into channel 0,
            // right into channel 1.
            engine.postFxSource = [left, right] (juce::AudioBuffer<float>& b, int frames)
            {
                for (int i = 0; i < frames; ++i)
                {
                    b.setSample (0, i, left);
                    b.setSample (1, i, right);
                }
            };
            // A new AudioBuffer's contents are undefined, so the input is cleared before
            // processing.
            juce::AudioBuffer<float> input (2, n), work (2, n);
            input.clear();
            engine.processBlock (input, work, n);
        }

        tezmo::FxEngine engine;
        VisualizerPage page { engine };
    };

    // Every mode whose display is visible; the tests expect exactly one.
    std::vector<int> visibleModes (VisualizerPage& page)
    {
        std::vector<int> modes;
        for (int mode = 0; mode < VisualizerPage::numModes; ++mode)
            if (page.displayForMode (mode).isVisible())
                modes.push_back (mode);
        return modes;
    }
}

TEST_F (VisualizerPageTest, ModeListIdsSelectTheirModesAndOtherIdsNothing)
{
    // The built-in items have ids 1 to 6 in list order, and id 1 (waveform, mode 0) starts
    // selected.
    const juce::StringArray texts { "Waveform", "Spectrum", "Goniometer", "Virtual Head", "VU Meters", "Radial Spectrum" };
    ASSERT_EQ (page.modeCombo.getNumItems(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (page.modeCombo.getItemText (i), texts[i]);
        EXPECT_EQ (page.modeCombo.getItemId (i), i + 1);
    }
    EXPECT_EQ (page.modeCombo.getSelectedId(), 1);
    EXPECT_EQ (visibleModes (page), std::vector<int> { 0 });

    int changes = 0;
    page.onModeChanged = [&] { ++changes; };

    // id is the list id chosen, mode the expected display mode, and mod the expected mod position,
    // with -1 for none.
    struct Case { int id, mode, mod; };
    // Through the list: the fourth item is the head (mode 5), the fifth the VU meters (mode 3).
    for (const auto& c : { Case { 4, 5, -1 }, Case { 5, 3, -1 }, Case { 6, 4, -1 }, Case { 2, 1, -1 } })
    {
        // A synchronous notification makes the page handle the choice before the checks run.
        page.modeCombo.setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (page.visualizerMode, c.mode) << c.id;
        EXPECT_EQ (visibleModes (page), std::vector<int> { c.mode }) << c.id;
    }
    // Each of the four choices reports one change.
    EXPECT_EQ (changes, 4);

    // Ids nobody has change nothing but still show, lay out and report; a mod id picks the mod.
    for (const auto& c : { Case { 50, 1, -1 }, Case { 0, 1, -1 }, Case { 7, 1, -1 }, Case { 99, 1, -1 }, Case { 150, 6, 50 } })
    {
        page.handleModeChoice (c.id);
        EXPECT_EQ (page.visualizerMode, c.mode) << c.id;
        EXPECT_EQ (page.selectedVisualizerMod, c.mod) << c.id;
        EXPECT_EQ (visibleModes (page), std::vector<int> { c.mode }) << c.id;
    }
    // All five calls report, even those that change nothing: 4 + 5 = 9.
    EXPECT_EQ (changes, 9);
}

TEST_F (VisualizerPageTest, ModItemsKeepTheirPositionsAndARefreshFallsBackToTheWaveform)
{
    // Id 3 is the goniometer, mode 2.
    page.modeCombo.setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (page.visualizerMode, 2);

    // Position 0 failed its start and is not listed; the others keep their own ids.
    page.refreshVisualizerModes ({ { "B", 1 }, { "C", 2 } });
    ASSERT_EQ (page.modeCombo.getNumItems(), 8);
    EXPECT_EQ (page.modeCombo.getItemText (6), "Mod: B");
    EXPECT_EQ (page.modeCombo.getItemId (6), 101);
    EXPECT_EQ (page.modeCombo.getItemId (7), 102);
    // The refresh leaves the list on id 1.
    EXPECT_EQ (page.modeCombo.getSelectedId(), 1);

    // The emptied selection is reported afterwards, and the list then shows the waveform.
    int changes = 0;
    page.onModeChanged = [&] { ++changes; };
    // The change is reported later through the message loop, so the test pumps it until the
    // callback has run once.
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return changes == 1; }));
    EXPECT_EQ (page.visualizerMode, 0);

    // A mod item selects mode 6 and the mod at its position, 101 - 100 = 1.
    page.modeCombo.setSelectedId (101, juce::sendNotificationSync);
    EXPECT_EQ (page.visualizerMode, 6);
    EXPECT_EQ (page.selectedVisualizerMod, 1);
}

TEST_F (VisualizerPageTest, TickFeedsOnlyTheShownDisplay)
{
    // The layout gives the displays a size before they are fed.
    page.layoutVisualizerPage (600, 500);
    process (300, 0.6f, 0.2f);

    // In mode 0 only the waveform takes the 300-sample block; the goniometer and the VU meters
    // stay empty.
    page.updateFromEngine();
    EXPECT_EQ (page.waveform.samples.size(), 300u);
    EXPECT_TRUE (page.goniometer.points.empty());
    EXPECT_EQ (page.vuMeters.levels[0], 0.0f);

    // Id 5 shows the VU meters, whose levels are the block's constant left and right values.
    page.handleModeChoice (5); // VU meters
    page.updateFromEngine();
    EXPECT_NEAR (page.vuMeters.levels[0], 0.6f, 1e-3);
    EXPECT_NEAR (page.vuMeters.levels[1], 0.2f, 1e-3);

    // The waveform keeps its last block while hidden.
    process (100, 0.0f, 0.0f);
    // The waveform is hidden, so it still holds the earlier 300 samples.
    page.updateFromEngine();
    EXPECT_EQ (page.waveform.samples.size(), 300u);

    page.handleModeChoice (3); // goniometer
    // The goniometer gets one point per sample of the newest 100-sample block.
    page.updateFromEngine();
    EXPECT_EQ (page.goniometer.points.size(), 100u);

    // The head moves only when dragged.
    page.handleModeChoice (4);
    // Updating alone leaves the head at 0 degrees.
    page.updateFromEngine();
    EXPECT_EQ (page.head.azimuthDegrees, 0.0f);
}

TEST_F (VisualizerPageTest, ModModeRendersOnlyWithAModAndAWidth)
{
    page.layoutVisualizerPage (600, 500);
    process (256, 0.1f, 0.1f);

    int renders = 0;
    juce::Point<int> renderedSize;
    // The stub checks that mod 2 and 256 samples per channel arrive, and returns a blank image of
    // the asked size.
    page.renderMod = [&] (int index, int w, int h, const std::vector<float>& left, const std::vector<float>& right)
    {
        ++renders;
        renderedSize = { w, h };
        EXPECT_EQ (index, 2);
        EXPECT_EQ (left.size(), 256u);
        EXPECT_EQ (right.size(), 256u);
        return juce::Image (juce::Image::ARGB, w, h, true);
    };

    // Mode 6 with no mod chosen: the last picture stays, nothing is rendered.
    const juce::Image earlier (juce::Image::ARGB, 3, 3, true);
    // Mode 6 is set directly, with no mod chosen, and showVisualizerMode brings up the mod
    // display.
    page.modDisplay.image = earlier;
    page.visualizerMode = 6;
    page.showVisualizerMode();
    page.updateFromEngine();
    EXPECT_EQ (renders, 0);
    EXPECT_EQ (page.modDisplay.image, earlier);

    // Id 102 picks mod 2, so the next update renders once.
    page.handleModeChoice (102);
    page.updateFromEngine();
    EXPECT_EQ (renders, 1);
    // The width is the page's 600, and the height is 500 - 214 = 286, as the layout test derives.
    EXPECT_EQ (renderedSize, juce::Point<int> (600, 286));
    EXPECT_EQ (page.modDisplay.image.getWidth(), 600);

    // Without a renderer (no mods loaded) the picture goes and the placeholder shows.
    page.renderMod = nullptr;
    // With no renderer the image is dropped and placeholder text is set.
    page.updateFromEngine();
    EXPECT_FALSE (page.modDisplay.image.isValid());
    EXPECT_EQ (page.modDisplay.placeholder, "No visualizer mods loaded");

    // At zero width nothing is rendered, so the old picture stays.
    page.modDisplay.setSize (0, 286);
    page.modDisplay.image = earlier;
    page.updateFromEngine();
    EXPECT_EQ (page.modDisplay.image, earlier);
}

TEST_F (VisualizerPageTest, StatisticsShowLoadRateBlockSizeAndLatency)
{
    auto& stats = page.statsPanel;
    // The panel reads from the page's engine; before any block size is given, the rows show 0
    // samples and 0.0 ms.
    EXPECT_EQ (stats.source, &engine);
    EXPECT_EQ (stats.getRowValue (2), "0 samples");
    EXPECT_EQ (stats.getRowValue (3), "0.0 ms");

    struct Case { int size; const char* samples; const char* latency; };
    for (const auto& c : { Case { 128, "128 samples", "2.9 ms" }, Case { 64, "64 samples", "1.5 ms" },
                           Case { 512, "512 samples", "11.6 ms" }, Case { 2048, "2048 samples", "46.4 ms" } })
    {
        // Latency is size / 44100 in ms to one decimal: 128 gives 2.90 ms, 64 gives 1.45, shown as
        // 1.5, and 2048 gives 46.44, shown as 46.4.
        stats.bufferSize = c.size;
        EXPECT_EQ (stats.getRowValue (2), c.samples);
        EXPECT_EQ (stats.getRowValue (3), c.latency);
        EXPECT_EQ (stats.getRowValue (1), "44100 Hz");
    }

    // The load is cut, not rounded: 99.9 shows 99%.
    for (const auto& [load, text] : { std::pair { 42.7f, "42%" }, std::pair { 99.9f, "99%" }, std::pair { 0.0f, "0%" } })
    {
        engine.cpuLoadPercent.store (load);
        EXPECT_EQ (stats.getRowValue (0), text);
    }
    engine.cpuLoadPercent.store (42.7f);
    // A panel with no source shows 0% whatever the engine reports.
    tezmo::ui::StatsPanel alone;
    EXPECT_EQ (alone.getRowValue (0), "0%");

    // The panel paints its heading and rows in its own box (heading in accent at the top left).
    stats.setSize (400, 150);
    auto image = painter_test::blankImage (400, 150);
    {
        juce::Graphics g (image);
        stats.paintEntireComponent (g, false);
    }
    // The heading area at the top left must hold more than ten accent-coloured pixels, and the
    // rows area text-coloured ones.
    EXPECT_GT (painter_test::countNear (image, { 14, 10, 120, 20 }, juce::Colour (palette().accent), 60), 10);
    EXPECT_GT (painter_test::countNear (image, { 154, 30, 120, 80 }, juce::Colour (palette().text), 60), 10);
}

TEST_F (VisualizerPageTest, LayoutKeepsTheDisplaysAtLeast260HighAndThePage464)
{
    // At 1000 x 600 the combo takes 200 on the right after a 20 gap. The displays start at 40 (a
    // 30 row plus a 10 gap) with height 600 - 214 = 386, and the statistics sit at 40 + 386 + 14 =
    // 440, 150 high.
    page.layoutVisualizerPage (1000, 600);
    EXPECT_EQ (page.titleLabel.getBounds(), juce::Rectangle<int> (0, 0, 780, 30));
    EXPECT_EQ (page.modeCombo.getBounds(), juce::Rectangle<int> (800, 0, 200, 30));
    for (int mode = 0; mode < VisualizerPage::numModes; ++mode)
        EXPECT_EQ (page.displayForMode (mode).getBounds(), juce::Rectangle<int> (0, 40, 1000, 386)) << mode;
    EXPECT_EQ (page.statsPanel.getBounds(), juce::Rectangle<int> (0, 440, 1000, 150));
    EXPECT_EQ (page.getBounds().getHeight(), 600);

    // At 300 high the displays keep their 260 floor, the statistics move to 40 + 260 + 14 = 314,
    // and the page grows to 314 + 150 = 464, taller than asked.
    page.layoutVisualizerPage (1000, 300);
    EXPECT_EQ (page.displayForMode (0).getHeight(), 260);
    EXPECT_EQ (page.statsPanel.getY(), 314);
    EXPECT_EQ (page.getHeight(), 464);

    // A mode change lays out again at the page's own size.
    page.handleModeChoice (2);
    // A mode choice lays out again at the page's own 464 height, not at the asked 300.
    EXPECT_EQ (page.getHeight(), 464);
    EXPECT_EQ (page.displayForMode (1).getBounds(), juce::Rectangle<int> (0, 40, 1000, 260));
}

//==============================================================================
namespace
{
    class VisualizerTab : public tezmo::test::MainComponentFixture
    {
    protected:
        void SetUp() override
        {
            MainComponentFixture::SetUp();
            // Ticks come from the test alone, and so do audio blocks: the fixture has no device.
            main->setUiRefreshRate (0);
        }

        // Fills both channels of each processed block with the same value.
        void processBlock (int n, float value)
        {
            auto& engine = access->engine();
            engine.postFxSource = [value] (juce::AudioBuffer<float>& b, int frames)
            {
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill (b.getWritePointer (c), value, frames);
            };
            juce::AudioBuffer<float> input (2, n), work (2, n);
            input.clear();
            engine.processBlock (input, work, n);
        }
    };

    // A single-press event at `at` in the component's own coordinates, used to call mouseDown
    // directly without a real mouse.
    juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, at, now, 1, false);
    }
}

TEST_F (VisualizerTab, OnlyTheVisualizerTabFeedsTheDisplays)
{
    auto& page = access->visualizerPage();
    processBlock (200, 0.3f);

    // On any tab but 3 a tick leaves the waveform empty even though a block is waiting.
    for (const int tab : { 0, 1, 2, 4, 5, 6, 7 })
    {
        main->selectTab (tab);
        access->tick();
        EXPECT_TRUE (page.waveform.samples.empty()) << tab;
    }

    main->selectTab (3);
    access->tick();
    EXPECT_EQ (page.waveform.samples.size(), 200u);

    // The presence names the item the list shows.
    page.modeCombo.setSelectedId (5, juce::sendNotificationSync);
    // The presence state follows the list item's text, here id 5.
    EXPECT_EQ (access->presence().getPresenceState (3), "Watching: VU Meters");
}

TEST_F (VisualizerTab, PageHeadSteersRezaVedurAndMirrorsIntoTheSettingsHead)
{
    auto& page = access->visualizerPage();
    auto& settingsHead = access->settings().rezaVedurWidget;

    main->selectTab (3);
    page.head.setSize (100, 100);
    // A press near the top-right corner of the 100 x 100 head gives 45 degrees, which both the
    // parameter and the Settings head take.
    page.head.mouseDown (pressAt (page.head, { 99.0f, 1.0f }));
    EXPECT_FLOAT_EQ (access->params().rezaVedurAzimuth.load(), 45.0f);
    EXPECT_FLOAT_EQ (settingsHead.azimuthDegrees, 45.0f);

    // The Settings head's own moves steer the effect but never move the page head.
    settingsHead.mouseDown (pressAt (settingsHead, { 0.0f, (float) settingsHead.getHeight() / 2.0f }));
    // A press at the left middle of the Settings head gives -90 degrees.
    EXPECT_FLOAT_EQ (settingsHead.azimuthDegrees, -90.0f);
    EXPECT_FLOAT_EQ (access->params().rezaVedurAzimuth.load(), -90.0f);
    EXPECT_FLOAT_EQ (page.head.azimuthDegrees, 45.0f);
}

TEST_F (VisualizerTab, DevicePrepareShowsTheBlockSizeAndTheWindowLaysThePageOut)
{
    auto& page = access->visualizerPage();
    // Preparing at 128 samples and 44100 Hz fills the block size and latency rows: 128 / 44100 is
    // 2.9 ms.
    main->prepareToPlay (128, 44100.0);
    EXPECT_EQ (page.statsPanel.getRowValue (2), "128 samples");
    EXPECT_EQ (page.statsPanel.getRowValue (3), "2.9 ms");

    // The page fills its viewport's width beside the scroll bar; the displays take the height but 214 pixels.
    auto& viewport = *access->viewports()[3];
    main->setSize (1280, 860);
    // The page width is the viewport's page width, which leaves out the scroll bar.
    const int w = viewport.getPageWidth(), h = viewport.getHeight();
    ASSERT_GT (w, 0);
    EXPECT_EQ (page.getWidth(), w);
    EXPECT_EQ (page.displayForMode (0).getBounds(), juce::Rectangle<int> (0, 40, w, juce::jmax (260, h - 214)));

    main->setSize (1280, 400);
    // At 400 high the 260 floor holds and the page stays 464 tall, taller than the viewport.
    EXPECT_EQ (page.displayForMode (0).getHeight(), 260);
    EXPECT_EQ (page.getHeight(), 464);
}
