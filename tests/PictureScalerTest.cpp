#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "UI/Compositor/PictureScaler.h"

namespace
{
    // Every pixel different, with see-through and transparent ones where asked, so a misplaced
    // sample or a wrong blend shows.
    juce::Image noise (int width, int height, juce::Image::PixelFormat format, bool seeThrough)
    {
        juce::Image image (format, width, height, true);
        juce::Random random (11);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto alpha = ! seeThrough ? 255 : (x + y) % 5 == 0 ? 0 : (x * 7 + y) % 3 == 0 ? 128 : 255;
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) alpha));
            }
        return image;
    }

    int largestStep (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int largest = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()));
            }
        return largest;
    }
}

TEST (PictureScaler, DrawsWhatTheFrameworksResamplingDrawsWithinALevelOrTwo)
{
    struct Case
    {
        const char* name;
        juce::Image picture;
        juce::AffineTransform placement;
        float opacity;
    };
    const auto opaque = noise (25, 26, juce::Image::ARGB, false);
    const auto seeThrough = noise (25, 26, juce::Image::ARGB, true);
    const auto rgb = noise (25, 26, juce::Image::RGB, false);
    // A window-filling picture as the background places it: enlarged by 12.8, cut at the top and
    // bottom; and by other amounts in each direction, moved by parts of a pixel.
    const auto fill = juce::AffineTransform::scale (12.8f).translated (0.0f, -12.8f);
    const auto uneven = juce::AffineTransform::scale (13.3f, 12.1f).translated (-3.4f, -2.7f);
    for (const auto& c : { Case { "opaque, half", opaque, fill, 0.5f }, Case { "opaque, whole", opaque, fill, 1.0f },
                           Case { "see-through, half", seeThrough, fill, 0.5f }, Case { "see-through, faint", seeThrough, uneven, 0.2f },
                           Case { "without alpha", rgb, uneven, 0.8f } })
    {
        juce::Image expected (juce::Image::ARGB, 320, 300, false);
        expected.clear (expected.getBounds(), juce::Colour (0xff204060));
        auto got = expected.createCopy();
        {
            juce::Graphics g (expected);
            g.setOpacity (c.opacity);
            g.drawImageTransformed (c.picture, c.placement);
        }
        // Areas of any width and place, as the parts of a window a frame shows through.
        for (const auto& area : { juce::Rectangle<int> (0, 0, 320, 120), { 0, 120, 1, 180 }, { 1, 120, 6, 180 }, { 7, 120, 3, 180 },
                                  { 10, 120, 310, 30 }, { 10, 150, 310, 150 } })
            ASSERT_TRUE (tezmo::ui::drawScaledOver (got, area, c.picture, c.placement, c.opacity)) << c.name;
        EXPECT_LE (largestStep (expected, got, { 0, 0, 320, 300 }), 2) << c.name;
    }

    // What it does not draw it leaves to the caller.
    juce::Image rgbTarget (juce::Image::RGB, 10, 10, true);
    EXPECT_FALSE (tezmo::ui::drawScaledOver (rgbTarget, juce::Rectangle<int> (0, 0, 10, 10), opaque, fill, 0.5f));
    juce::Image target (juce::Image::ARGB, 10, 10, true);
    EXPECT_FALSE (tezmo::ui::drawScaledOver (target, juce::Rectangle<int> (0, 0, 10, 10), opaque, juce::AffineTransform::rotation (0.1f), 0.5f));
}

TEST (PictureScaler, OverColourRunsItDrawsWhatItDrawsOverThosePixels)
{
    // A backdrop as the window's: bands of a gradient with a line down it, and a second colour
    // on the right; kept as runs read in two pieces, and placed on the target away from its corner.
    juce::Image backdrop (juce::Image::ARGB, 150, 97, false);
    {
        juce::Graphics g (backdrop);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff305070), 0.0f, juce::Colour (0xff102030), 97.0f));
        g.fillAll();
        g.setColour (juce::Colour (0xff8090a0));
        g.fillRect (41, 0, 1, 97);
        g.setColour (juce::Colour (0xffe0d0c0));
        g.fillRect (120, 0, 30, 97);
    }
    tezmo::ui::ColourRuns runs;
    ASSERT_TRUE (runs.addRows (backdrop.getClippedImage ({ 0, 0, 150, 40 }), 8));
    ASSERT_TRUE (runs.addRows (backdrop.getClippedImage ({ 0, 40, 150, 57 }), 8));
    ASSERT_EQ (runs.getHeight(), 97);
    const juce::Point<int> at (5, 3);

    // Areas crossing the runs' edges, of odd widths and places, two overlapping.
    juce::RectangleList<int> areas;
    for (const auto& r : { juce::Rectangle<int> (5, 3, 150, 10), { 30, 13, 17, 50 }, { 40, 20, 3, 70 }, { 118, 40, 37, 57 },
                           { 6, 80, 1, 20 }, { 60, 60, 61, 1 } })
        areas.addWithoutMerging (r);
    juce::RectangleList<int> apart;
    for (const auto& r : areas)
        apart.add (r);

    const auto opaque = noise (25, 26, juce::Image::ARGB, false);
    const auto fill = juce::AffineTransform::scale (6.1f, 3.9f).translated (4.3f, 2.2f);
    const std::pair<const char*, juce::Image> pictures[] = { { "opaque", opaque }, { "see-through", noise (25, 26, juce::Image::ARGB, true) },
                                                             { "without alpha", noise (25, 26, juce::Image::RGB, false) } };
    for (const auto& [name, picture] : pictures)
        for (const float opacity : { 0.5f, 1.0f, 0.03f })
            for (const bool wide : { true, false })
            {
                tezmo::ui::setWideVectorsAllowed (wide);
                juce::Image expected (juce::Image::ARGB, 160, 100, false);
                expected.clear (expected.getBounds(), juce::Colours::magenta);
                auto got = expected.createCopy();
                {
                    juce::Graphics g (expected);
                    g.reduceClipRegion (apart);
                    g.drawImageAt (backdrop, at.x, at.y);
                }
                auto overlapping = expected.createCopy();
                ASSERT_TRUE (tezmo::ui::drawScaledOver (expected, apart, picture, fill, opacity));
                ASSERT_TRUE (tezmo::ui::drawScaledOver (overlapping, areas, picture, fill, opacity));
                EXPECT_EQ (largestStep (expected, overlapping, got.getBounds()), 0) << name << ", opacity " << opacity;
                ASSERT_TRUE (tezmo::ui::drawScaledOver (got, areas, picture, fill, opacity, &runs, at));
                EXPECT_EQ (largestStep (expected, got, got.getBounds()), 0) << name << ", opacity " << opacity << ", wide " << wide;
                EXPECT_EQ (got.getPixelAt (4, 3), juce::Colours::magenta);
            }
    tezmo::ui::setWideVectorsAllowed (true);

    // Runs that do not reach under an area: nothing drawn, for the caller to draw otherwise.
    juce::Image target (juce::Image::ARGB, 160, 100, true);
    EXPECT_FALSE (tezmo::ui::drawScaledOver (target, juce::RectangleList<int> ({ 0, 0, 20, 20 }), opaque, fill, 0.5f, &runs, at));
    EXPECT_EQ (target.getPixelAt (10, 10).getARGB(), 0u);

    // What is not a few runs of opaque colours a row is refused, and leaves no runs.
    juce::Image seeThroughRows (juce::Image::ARGB, 150, 2, true);
    EXPECT_FALSE (runs.addRows (seeThroughRows, 8));
    EXPECT_EQ (runs.getHeight(), 0);
    EXPECT_FALSE (runs.addRows (noise (30, 2, juce::Image::ARGB, false), 8));
}
