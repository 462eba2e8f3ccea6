#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "PainterTestUtil.h"
#include "Visualizers/VirtualHeadWidget.h"

using tezmo::ui::VirtualHeadWidget;

namespace
{
    class VirtualHead : public painter_test::StyleGuard
    {
    protected:
        static void drag (VirtualHeadWidget& head, juce::Point<float> at)
        {
            const auto now = juce::Time::getCurrentTime();
            head.mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                              juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                              &head, &head, now, at, now, 1, true));
        }
    };
}

TEST_F (VirtualHead, AzimuthIsZeroAheadAndGrowsClockwise)
{
    struct Case { float x, y, degrees; };
    // A 200 by 100 widget: the centre is (100, 50).
    for (const auto& c : { Case { 100, 0, 0 }, Case { 200, 50, 90 }, Case { 0, 50, -90 },
                           Case { 200, 0, 63.4349f }, Case { 0, 100, -116.5651f } })
        EXPECT_NEAR (VirtualHeadWidget::azimuthForPoint (c.x, c.y, 200, 100), c.degrees, 1e-3) << c.x << "," << c.y;

    EXPECT_NEAR (std::abs (VirtualHeadWidget::azimuthForPoint (100, 100, 200, 100)), 180.0f, 1e-3);
}

TEST_F (VirtualHead, DragMovesTheMarkerUnderThePointerAndReports)
{
    VirtualHeadWidget head;
    head.setSize (220, 220);
    float reported = -1000.0f;
    int calls = 0;
    head.onAzimuthChanged = [&] (float degrees) { reported = degrees; ++calls; };

    // The marker sits on the orbit (radius 1.9 x 0.22 x 220 = 91.96) in the pointer's direction.
    drag (head, { 200.0f, 110.0f });
    EXPECT_FLOAT_EQ (head.azimuthDegrees, 90.0f);
    EXPECT_EQ (calls, 1);
    EXPECT_FLOAT_EQ (reported, 90.0f);
    const auto marker = VirtualHeadWidget::markerPosition (head.azimuthDegrees, 220, 220);
    EXPECT_NEAR (marker.x, 110.0f + 91.96f, 0.01f);
    EXPECT_NEAR (marker.y, 110.0f, 0.01f);

    // The marker's centre is painted near white; where it was before (straight ahead) it is not.
    auto image = painter_test::blankImage (220, 220);
    {
        juce::Graphics g (image);
        head.paintEntireComponent (g, false);
    }
    EXPECT_GT (image.getPixelAt ((int) marker.x, (int) marker.y).getBrightness(), 0.8f);
    const auto ahead = VirtualHeadWidget::markerPosition (0.0f, 220, 220);
    EXPECT_LT (image.getPixelAt ((int) ahead.x, (int) ahead.y).getBrightness(), 0.5f);

    // Straight down reads as 180 (or -180), and a marker set by the owner is not reported.
    drag (head, { 110.0f, 219.0f });
    EXPECT_NEAR (std::abs (head.azimuthDegrees), 180.0f, 1e-3);
    head.azimuthDegrees = -45.0f;
    EXPECT_EQ (calls, 2);
}
