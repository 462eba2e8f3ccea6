#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "PumpUntil.h"
#include "UI/SmoothViewport.h"

using tezmo::ui::SmoothViewport;

namespace
{
    // A 400 x 200 view over a 400 x 1000 page: the view can move from y 0 to y 800.
    struct ViewportFixture : ::testing::Test
    {
        SmoothViewport viewport;
        juce::Component page;

        void SetUp() override
        {
            viewport.setBounds (0, 0, 400, 200);
            viewport.setScrollBarsShown (false, false);
            page.setSize (400, 1000);
            viewport.setViewedComponent (&page, false);
        }

        // Runs the animation to its end; the positions it passed through, capped at 100 steps.
        std::vector<int> runAnimation()
        {
            std::vector<int> positions;
            while (viewport.isAnimating() && positions.size() < 100)
            {
                viewport.stepAnimation();
                positions.push_back (viewport.getViewPositionY());
            }
            return positions;
        }
    };
}

TEST_F (ViewportFixture, SlowNotchGlidesToTargetByHalvingAndStops)
{
    EXPECT_TRUE (viewport.animateWheel (-1.0f, 10000.0));   // first event: long interval, animated
    EXPECT_EQ (viewport.getTargetY(), 100);
    EXPECT_EQ (viewport.getViewPositionY(), 0);

    EXPECT_EQ (runAnimation(), (std::vector<int> { 50, 75, 87, 93, 96, 98, 100 }));
    EXPECT_FALSE (viewport.isAnimating());
    EXPECT_EQ (viewport.getTargetY(), -1);
}

TEST_F (ViewportFixture, NotchesAccumulateOnThePendingTargetAndClampToThePage)
{
    ASSERT_TRUE (viewport.animateWheel (-1.0f, 10000.0));
    viewport.stepAnimation();                                  // moving: y 50
    ASSERT_TRUE (viewport.animateWheel (-1.0f, 10300.0));
    EXPECT_EQ (viewport.getTargetY(), 200);                    // 100 + 100, not 50 + 100

    ASSERT_TRUE (viewport.animateWheel (-20.0f, 10600.0));
    EXPECT_EQ (viewport.getTargetY(), 800);                    // past the end: the page's end
    runAnimation();
    EXPECT_EQ (viewport.getViewPositionY(), 800);

    ASSERT_TRUE (viewport.animateWheel (30.0f, 11000.0));
    EXPECT_EQ (viewport.getTargetY(), 0);                      // past the top: the top
    runAnimation();
    EXPECT_EQ (viewport.getViewPositionY(), 0);
    EXPECT_FALSE (viewport.isAnimating());
}

TEST_F (ViewportFixture, PageShrinkingMidAnimationStillEnds)
{
    ASSERT_TRUE (viewport.animateWheel (-7.0f, 10000.0));
    ASSERT_EQ (viewport.getTargetY(), 700);
    viewport.stepAnimation();
    viewport.stepAnimation();
    ASSERT_EQ (viewport.getViewPositionY(), 525);

    page.setSize (400, 300);   // now the view can reach y 100 at most
    const auto positions = runAnimation();

    ASSERT_LT (positions.size(), 100u);
    EXPECT_FALSE (viewport.isAnimating());
    EXPECT_EQ (viewport.getTargetY(), -1);
    EXPECT_EQ (viewport.getViewPositionY(), 100);

    page.setSize (400, 150);   // no taller than the view: nothing to animate
    EXPECT_FALSE (viewport.animateWheel (-1.0f, 20000.0));
    EXPECT_FALSE (viewport.isAnimating());
}

TEST_F (ViewportFixture, QuickWheelEventsScrollImmediately)
{
    // From the start-up average of 1000 ms, events 20 ms apart are animated until the average
    // falls below 40 ms, which happens at the eleventh.
    double now = 10000.0;
    EXPECT_TRUE (viewport.animateWheel (-0.1f, now));
    EXPECT_DOUBLE_EQ (viewport.getAverageIntervalMs(), 1000.0);

    for (int event = 1; event <= 10; ++event)
    {
        now += 20.0;
        EXPECT_TRUE (viewport.animateWheel (-0.1f, now)) << event;
        if (event == 2)
            EXPECT_NEAR (viewport.getAverageIntervalMs(), 500.2, 1e-9);
    }

    now += 20.0;
    EXPECT_FALSE (viewport.animateWheel (-0.1f, now));
    EXPECT_NEAR (viewport.getAverageIntervalMs(), 39.38, 0.01);
    EXPECT_FALSE (viewport.isAnimating());
    EXPECT_EQ (viewport.getTargetY(), -1);

    // A pause of 200 ms starts over with slow, animated scrolling.
    EXPECT_TRUE (viewport.animateWheel (-0.1f, now + 200.0));
    EXPECT_DOUBLE_EQ (viewport.getAverageIntervalMs(), 1000.0);
}

TEST_F (ViewportFixture, TimerDrivesTheAnimationOnTheMessageLoop)
{
    ASSERT_TRUE (viewport.animateWheel (-3.0f, juce::Time::getMillisecondCounterHiRes()));

    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return ! viewport.isAnimating(); }));
    EXPECT_EQ (viewport.getViewPositionY(), 300);
}
