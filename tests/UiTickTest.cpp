/*
 * Exercises the main component's periodic UI tick and the DotVu meter it feeds. The fixture builds
 * the main component through MainComponentFixture and stops its refresh timer, so ticks come from
 * access->tick() or from a timer a test starts on purpose. Tests set the engine's atomic CPU and
 * peak values, an injected millisecond counter, the recorder and the focus flags, then tick and
 * read labels, meter levels and keyboard focus. The last test covers UiTick alone, whose steps run
 * in the order they were added on every tick.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "MainComponentTestAccess.h"
#include "UI/ThemePalette.h"

using tezmo::test::pumpUntil;

namespace
{
    class UiTickTest : public tezmo::test::MainComponentFixture
    {
    protected:
        void SetUp() override
        {
            MainComponentFixture::SetUp();
            // Ticks come from the test alone.
            main->setUiRefreshRate (0);
        }
    };

    // The colour of each of the 20 dots, read at the dot's centre.
    std::vector<juce::uint32> dotColours (float left, float right)
    {
        tezmo::ui::DotVu vu;
        // 260 pixels hold 20 dots of 13 pixels each; the sample point i * 13 + 6 is the middle of
        // each cell, so dot 19 is read at x 253, and y 9 is the middle of the 18-pixel height.
        vu.setBounds (0, 0, 260, 18);
        vu.levelLeft = left;
        vu.levelRight = right;

        // The image starts cleared, so only what paint draws shows up in the sampled pixels.
        juce::Image image (juce::Image::ARGB, 260, 18, true);
        {
            juce::Graphics g (image);
            vu.paint (g);
        }

        std::vector<juce::uint32> colours;
        for (int i = 0; i < 20; ++i)
            colours.push_back (image.getPixelAt (i * 13 + 6, 9).getARGB());
        return colours;
    }
}

TEST (DotVu, LightsDotsBelowTheLevelInTheirZoneColours)
{
    const auto& palette = tezmo::ThemePalette::getCurrent();
    const juce::uint32 yellow = 0xffe6c93f, off = palette.panelAlt;

    struct Case { float left, right; int lit; };
    // The lit count follows the louder channel and matches level times 20 dots: 0.9 gives 18, 0.6
    // against 0.2 gives 12, 0.05 gives 1, and full scale lights all 20.
    for (const auto& c : { Case { 0.9f, 0.0f, 18 }, Case { 0.0f, 0.9f, 18 }, Case { 0.6f, 0.2f, 12 },
                           Case { 1.0f, 0.0f, 20 }, Case { 0.0f, 0.0f, 0 }, Case { 0.05f, 0.0f, 1 } })
    {
        const auto colours = dotColours (c.left, c.right);
        for (int i = 0; i < 20; ++i)
        {
            // Zones: dots 0 to 12 use the accent colour, 13 to 17 yellow, 18 and 19 danger; unlit
            // dots must be panelAlt.
            const juce::uint32 zone = i <= 12 ? palette.accent : (i <= 17 ? yellow : palette.danger);
            EXPECT_EQ (colours[(size_t) i], i < c.lit ? zone : off)
                << "left " << c.left << " right " << c.right << " dot " << i;
        }
    }
}

TEST_F (UiTickTest, RefreshRateSetsTheIntervalAndZeroStops)
{
    auto& timer = access->uiTimer();
    // The interval is 1000 / hz in whole milliseconds, so 30 Hz gives 33 ms.
    for (const auto& [hz, ms] : { std::pair { 10, 100 }, std::pair { 20, 50 }, std::pair { 30, 33 } })
    {
        main->setUiRefreshRate (hz);
        EXPECT_TRUE (timer.isTimerRunning()) << hz;
        EXPECT_EQ (timer.getTimerInterval(), ms) << hz;
    }

    main->setUiRefreshRate (0);
    EXPECT_FALSE (timer.isTimerRunning());

    // Started, the timer ticks: the CPU label follows the engine.
    access->engine().cpuLoadPercent.store (42.7f);
    main->setUiRefreshRate (30);
    // 42.7 must show as "CPU 42%", so the figure is cut, not rounded; pumpUntil lets the real
    // timer fire.
    EXPECT_TRUE (pumpUntil ([&] { return access->sidebar().cpuLabel.getText() == "CPU 42%"; }));
}

TEST_F (UiTickTest, TickCarriesLevelsAndCpuFigure)
{
    // 0.4 shows as 0% and 99.9 as 99%, the same cut-off towards zero.
    for (const auto& [cpu, text] : { std::pair { 0.4f, "CPU 0%" }, std::pair { 99.9f, "CPU 99%" }, std::pair { 12.0f, "CPU 12%" } })
    {
        access->engine().cpuLoadPercent.store (cpu);
        access->tick();
        EXPECT_EQ (access->sidebar().cpuLabel.getText(), text);
    }

    access->engine().peakLeft.store (0.9f);
    access->engine().peakRight.store (0.0f);
    access->tick();
    EXPECT_FLOAT_EQ (access->sidebar().dotVu.levelLeft, 0.9f);
    EXPECT_FLOAT_EQ (access->sidebar().dotVu.levelRight, 0.0f);
    // The dot meter's parent is the main component itself, not the sidebar.
    EXPECT_EQ (access->sidebarControl ("dotVu")->getParentComponent(), main.get());
}

TEST_F (UiTickTest, PresenceRefreshesEvery750MsOnlyOnTheBoardAndTtsTabs)
{
    // The injected counter returns now, so every refresh time below is exact.
    juce::uint32 now = 100000;
    access->millisecondCounter() = [&now] { return now; };

    // At 10 Hz: the first tick, then every eighth (800 ms).
    const auto refreshTimes = [&] (int tab, int ticks)
    {
        main->selectTab (tab);
        std::vector<juce::uint32> times;
        // now advances 100 ms after each tick, ten ticks per second.
        for (int i = 0; i < ticks; ++i, now += 100)
        {
            const auto before = access->lastPresenceUpdateMs();
            access->tick();
            if (access->lastPresenceUpdateMs() != before)
                times.push_back (access->lastPresenceUpdateMs());
        }
        return times;
    };

    // Tab 0 ticks from 100000 to 101900: refreshes at 100000, then at 100800 (700 ms was not
    // enough) and 101600. Tab 1 never refreshes while now reaches 104000, and tab 7 refreshes at
    // 104000 and 104800.
    EXPECT_EQ (refreshTimes (0, 20), (std::vector<juce::uint32> { 100000, 100800, 101600 }));
    EXPECT_TRUE (refreshTimes (1, 20).empty());
    EXPECT_EQ (refreshTimes (7, 9), (std::vector<juce::uint32> { 104000, 104800 }));

    // The counter wraps: the difference is taken as unsigned 32 bits.
    now = 0xffffff00u;
    access->lastPresenceUpdateMs() = now;
    // 0xffffff00 plus 750 wraps to 494; 494 minus 0xffffff00 in unsigned 32 bits is 750, which
    // meets the 750 ms step, so a refresh is expected.
    now += 750;
    main->selectTab (0);
    access->tick();
    EXPECT_EQ (access->lastPresenceUpdateMs(), now);
}

TEST_F (UiTickTest, RecordingClockShowsInDangerWhileRecording)
{
    // The label is set by hand, so a tick while not recording must leave its text alone.
    access->recordHotkeyLabel().setText ("idle", juce::dontSendNotification);
    access->tick();
    EXPECT_EQ (access->recordHotkeyLabel().getText(), "idle");

    main->setRecording (true);
    ASSERT_TRUE (access->recorder().isRecording());
    // The start is put 65.5 seconds back, which must read as 1:05, minutes and whole seconds.
    access->recorder().recordStartMs = juce::Time::getMillisecondCounterHiRes() - 65500.0;
    access->tick();
    EXPECT_EQ (access->recordHotkeyLabel().getText(), "Recording... 1:05");
    EXPECT_EQ (tezmo::ui::labelTextColour (access->recordHotkeyLabel()),
               juce::Colour (tezmo::ThemePalette::getCurrent().danger));
    main->setRecording (false);
}

TEST_F (UiTickTest, FocusReclaimSparesTextFieldsAndHotkeyCaptures)
{
    // Keyboard focus needs a real window on the desktop and the process in the foreground, which
    // pumpUntil waits for.
    main->addToDesktop (0);
    main->setVisible (true);
    main->grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }));

    auto& slider = access->sidebar().monitorVolumeSlider;
    // The slider is made focusable so it can hold focus that the tick might take back.
    slider.setWantsKeyboardFocus (true);
    const auto focusOn = [] (juce::Component& c)
    {
        c.grabKeyboardFocus();
        return juce::Component::getCurrentlyFocusedComponent() == &c;
    };

    // Off by default, and the master switch alone does nothing.
    ASSERT_TRUE (focusOn (slider));
    access->tick();
    // Only the experimental switch is on here; with autoReclaimFocus still off the slider must
    // keep focus.
    access->experimentalEnabled() = true;
    access->tick();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &slider);

    access->autoReclaimFocus() = true;
    access->tick();
    // With both flags on, one tick moves focus from the slider to the main component.
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), main.get());

    // A focused text field such as the search box is spared.
    ASSERT_TRUE (focusOn (access->header().searchBox));
    access->tick();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &access->header().searchBox);

    ASSERT_TRUE (focusOn (slider));
    // A non-zero bindMode spares the focused control; setting it back to 0 lets the next tick
    // reclaim focus.
    access->hotkeys().bindMode = 2;
    access->tick();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &slider);
    access->hotkeys().bindMode = 0;
    access->tick();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), main.get());
}

TEST (UiTick, StepsRunInTheOrderTheyWereAdded)
{
    tezmo::UiTick tick;
    std::vector<int> ran;
    for (int i = 0; i < 4; ++i)
        tick.addStep ([&ran, i] { ran.push_back (i); });

    tick.tick();
    tick.tick();
    EXPECT_EQ (ran, (std::vector<int> { 0, 1, 2, 3, 0, 1, 2, 3 }));
}
