// The jellyfish overlay: headless with fed random draws, and over the real main component.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "MainComponentTestAccess.h"
#include "UI/JellyfishOverlay.h"

namespace
{
    using Overlay = tezmo::ui::JellyfishOverlay;

    // Counts the overlay's repaints without a display.
    struct RepaintCounter : juce::CachedComponentImage
    {
        // Each call counts as one repaint request, so the count goes up as soon as the overlay
        // asks to be repainted, even though nothing is on screen; returning false means no region
        // is marked as painted.
        int count = 0;
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++count; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
        void releaseResources() override {}
    };

    struct FedOverlay
    {
        Overlay overlay;
        float next = 0.5f;
        // Raw pointer kept for reading the count; once handed to setCachedComponentImage, the
        // overlay's Component owns and deletes it, so the fixture must never delete it.
        RepaintCounter* repaints = new RepaintCounter();

        // The timer is stopped before anything else so that only the test's own timerCallback
        // calls move the jellies; drawSource makes every random draw return `next`, so each
        // jelly's fields follow from that one number.
        FedOverlay (int w, int h)
        {
            overlay.stopTimer(); // ticks are driven by hand
            overlay.drawSource = [this] { return next; };
            overlay.setSize (w, h);
            overlay.setCachedComponentImage (repaints);
        }

        // Builds a single left-free press at (x, y) whose event and originating component are both
        // the overlay, giving mouseDown exactly that position in its own coordinates.
        juce::MouseEvent pressAt (float x, float y)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {},
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &overlay, &overlay, now, { x, y }, now, 1, false);
        }
    };
}

// With every draw at 0.5 on 1280 x 860, the jelly starts at (640, 645), that is half the width and
// three quarters of the height. One tick is a thirtieth of a second: the phase grows by phaseSpeed
// 2 / 30, the vertical velocity changes by -2 / 30 to -10.0667, and the centre moves by the new
// velocity / 30, so 640 - 14 / 30 = 639.533 and 645 - 10.0667 / 30 = 644.664.
TEST (JellyfishOverlay, NewJellyFromSevenDrawsAndOneTick)
{
    FedOverlay fed (1280, 860);
    fed.overlay.addJellyfish();
    ASSERT_EQ (fed.overlay.getJellies().size(), 1u);
    auto j = fed.overlay.getJellies()[0];
    EXPECT_FLOAT_EQ (j.centreX, 640.0f);
    EXPECT_FLOAT_EQ (j.centreY, 645.0f);
    EXPECT_NEAR (j.velocityX, -14.0f, 1e-4);
    EXPECT_NEAR (j.velocityY, -10.0f, 1e-4);
    EXPECT_FLOAT_EQ (j.radius, 37.0f);
    EXPECT_FLOAT_EQ (j.phase, juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (j.phaseSpeed, 2.0f);
    EXPECT_FLOAT_EQ (j.hue, 0.5f);

    fed.overlay.timerCallback();
    j = fed.overlay.getJellies()[0];
    EXPECT_NEAR (j.velocityY, -10.0667f, 1e-4);
    EXPECT_NEAR (j.velocityX, -14.0f, 1e-4);
    EXPECT_NEAR (j.centreX, 639.533f, 1e-3);
    EXPECT_NEAR (j.centreY, 644.664f, 1e-3);
    EXPECT_NEAR (j.phase, juce::MathConstants<float>::pi + 2.0f / 30.0f, 1e-5);
}

TEST (JellyfishOverlay, SpeedCapBounceAndNoSize)
{
    // Draws near 1 push every tick: the speed never exceeds 30.
    FedOverlay fast (1280, 860);
    fast.overlay.addJellyfish();
    // Set after the jelly is added, so only the ticks see the near-1 draws; 400 ticks give the
    // velocity enough time to reach the cap of 30 if it were not held there.
    fast.next = 0.9999f;
    for (int i = 0; i < 400; ++i)
    {
        fast.overlay.timerCallback();
        const auto& j = fast.overlay.getJellies()[0];
        ASSERT_LE (std::hypot (j.velocityX, j.velocityY), 30.0f + 1e-3f) << i;
    }

    // Narrower than the jelly: it ends each tick against the right edge, moving left.
    FedOverlay narrow (50, 860);
    narrow.overlay.addJellyfish();
    for (int i = 0; i < 3; ++i)
    {
        narrow.overlay.timerCallback();
        const auto& j = narrow.overlay.getJellies()[0];
        EXPECT_FLOAT_EQ (j.radius, 37.0f);
        // The jelly is clamped against the right edge at width - radius, 50 - 37 = 13, and its
        // horizontal velocity stays negative on every tick.
        EXPECT_FLOAT_EQ (j.centreX, 13.0f);
        EXPECT_LT (j.velocityX, 0.0f);
    }

    // A zero width or a zero height leaves no room, so adding a jelly adds none.
    for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { 0, 100 }, std::pair { 100, 0 } })
    {
        FedOverlay empty (w, h);
        empty.overlay.addJellyfish();
        EXPECT_TRUE (empty.overlay.getJellies().empty()) << w << " x " << h;
    }
}

TEST (JellyfishOverlay, RepaintsOnlyWithJellies)
{
    FedOverlay fed (400, 300);
    fed.overlay.setVisible (true);
    // Reset after setVisible because showing the overlay requests one repaint of its own.
    fed.repaints->count = 0; // showing it repaints once
    for (int i = 0; i < 5; ++i)
        fed.overlay.timerCallback();
    EXPECT_EQ (fed.repaints->count, 0) << "an empty overlay never repaints";

    fed.overlay.addJellyfish();
    const int afterAdd = fed.repaints->count;
    EXPECT_GE (afterAdd, 1);
    fed.overlay.timerCallback();
    EXPECT_GT (fed.repaints->count, afterAdd);

    // Painting a jelly touches pixels; an empty overlay none.
    juce::Image image (juce::Image::ARGB, 400, 300, true);
    {
        juce::Graphics g (image);
        fed.overlay.paint (g);
    }
    const auto& j = fed.overlay.getJellies()[0];
    // Sampled 10 pixels above the centre, a point that lies inside the drawn jelly.
    EXPECT_GT (image.getPixelAt ((int) j.centreX, (int) j.centreY - 10).getAlpha(), 0);
}

namespace
{
    // Mouse events need the framework's display: these run on the fixture's own.
    class JellyfishInMainTest : public tezmo::test::MainComponentFixture {};
}

TEST_F (JellyfishInMainTest, ClicksHitTheSquareAndPopTheTopJelly)
{
    FedOverlay fed (1280, 860);
    fed.overlay.addJellyfish();
    fed.next = 0.5f;
    // The counter starts at the second jelly's first draw, so only its seventh draw returns 0.9,
    // which per the test's own note is the hue; the first jelly keeps hue 0.5.
    fed.overlay.drawSource = [&fed, n = 0] () mutable { return ++n == 7 ? 0.9f : fed.next; }; // second: hue 0.9
    fed.overlay.addJellyfish();
    ASSERT_EQ (fed.overlay.getJellies().size(), 2u);

    // Square of half-side 0.85 x 37 = 31.45 around (640, 645).
    const float left = 640.0f - 31.45f, right = 640.0f + 31.45f, top = 645.0f - 31.45f, bottom = 645.0f + 31.45f;
    // With half-side 31.45, x runs from 608.55 to 671.45: 610 is inside and 672 is just past the
    // right edge; likewise y 677 is past the bottom edge at 676.45.
    EXPECT_TRUE (fed.overlay.hitTest (610, 615));
    EXPECT_FALSE (fed.overlay.hitTest (672, 645));
    EXPECT_FALSE (fed.overlay.hitTest (640, 677));
    EXPECT_FALSE (fed.overlay.hitTest (10, 10)) << "clicks beside the jellies pass through";

    // Presses exactly on the right and bottom edges remove nothing, so the hit square includes its
    // left and top edges but not its right and bottom ones.
    fed.overlay.mouseDown (fed.pressAt (right, 645.0f));
    fed.overlay.mouseDown (fed.pressAt (640.0f, bottom));
    EXPECT_EQ (fed.overlay.getJellies().size(), 2u) << "the right and bottom edges miss";

    // The top-left corner is inside both jellies, which share a centre, yet only one is removed
    // per press; the one left has hue 0.5, so the later, hue 0.9 jelly was removed.
    fed.overlay.mouseDown (fed.pressAt (left, top));
    ASSERT_EQ (fed.overlay.getJellies().size(), 1u) << "one jelly per press";
    EXPECT_FLOAT_EQ (fed.overlay.getJellies()[0].hue, 0.5f) << "the one on top (added later) pops";
}

TEST_F (JellyfishInMainTest, ShortcutAddsInFrontAndReducedEffectsHidesThem)
{
    auto& overlay = access->jellyfish();
    // In front of every child but the tooltip window, which stays on top.
    for (int i = main->getIndexOfChildComponent (&overlay) + 1; i < main->getNumChildComponents(); ++i)
        EXPECT_NE (dynamic_cast<juce::TooltipWindow*> (main->getChildComponent (i)), nullptr) << "in front of child " << i;
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), main->getLocalBounds());
    EXPECT_TRUE (overlay.isTimerRunning());
    // The overlay ticks every 33 ms, which is close to the 1/30 s step the position and phase
    // arithmetic above assumes.
    EXPECT_EQ (overlay.getTimerInterval(), 33);

    const auto ctrlShift = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier;
    // Both the lower- and upper-case letter with Ctrl+Shift are handled, and each press adds one
    // jelly, giving two.
    EXPECT_TRUE (main->keyPressed (juce::KeyPress ('j', ctrlShift, 0)));
    EXPECT_TRUE (main->keyPressed (juce::KeyPress ('J', ctrlShift, 0)));
    ASSERT_EQ (overlay.getJellies().size(), 2u);
    for (const auto& j : overlay.getJellies())
        EXPECT_GE (j.centreY, 430.0f) << "starts in the lower half";

    // Reduced effects: hidden (not drawn, not clickable) but still drifting.
    auto& reduce = [&]() -> tezmo::ui::FxSection::Row&
    {
        // The row is found by its toggle's button text, and the lambda throws if no settings
        // section has it, so the test stops instead of toggling nothing.
        for (auto& section : access->settings().settingsSections)
            for (auto& row : section->rows)
                if (row->isToggle && row->toggle.getButtonText().startsWith ("Reduce Visual Effects"))
                    return *row;
        throw std::runtime_error ("no reduced effects row");
    }();
    // sendNotificationSync makes the setting take effect before the visibility check on the next
    // line.
    reduce.toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (overlay.isVisible());
    const float before = overlay.getJellies()[0].centreY;
    // Hidden jellies still drift: a tick changes centreY even though the overlay is not visible.
    overlay.timerCallback();
    EXPECT_NE (overlay.getJellies()[0].centreY, before);
    reduce.toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (overlay.isVisible());
}

TEST_F (JellyfishInMainTest, FiveQuickCtrlPOpenTheVideoPageThroughXdgOpen)
{
    // A stand-in "xdg-open" first on the path records its arguments.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("video", "");
    const auto bin = folder.getChildFile ("bin"), log = folder.getChildFile ("args.txt");
    ASSERT_TRUE (bin.createDirectory());
    const auto script = bin.getChildFile ("xdg-open");
    // The script writes its arguments to a .part file and then renames it, so the log appears only
    // once it is complete and pumpUntil never reads a half-written file.
    script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + log.getFullPathName() + ".part\"\nmv \""
                                + log.getFullPathName() + ".part\" \"" + log.getFullPathName() + "\"\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    const juce::String oldPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    juce::uint32 now = 1000;
    // The hotkey handler reads time through this injected counter, so the five presses are exactly
    // 800 ms apart without the test having to wait.
    access->hotkeys().millisecondCounter = [&now] { return now; };
    for (int press = 0; press < 5; ++press, now += 800)
        EXPECT_TRUE (main->keyPressed (juce::KeyPress ('p', juce::ModifierKeys::ctrlModifier, 0)));

    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return log.existsAsFile(); }));
    EXPECT_EQ (log.loadFileAsString().trim(), "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    folder.deleteRecursively();
}
