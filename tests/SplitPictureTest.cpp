/*
 * Tests SplitPicture, which separates a picture's fully opaque area from the rest. It checks that
 * drawing through drawOnGrid on a DirectPixelsContext gives exactly the pixels a plain drawImageAt
 * gives, and that the opaque area holds only alpha-255 pixels. Both ways draw onto copies of the
 * same noise background through a dirty area of several rectangles. Any offset, clipping or
 * blending difference therefore shows as a nonzero channel step.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "UI/Compositor/SplitPicture.h"

using tezmo::ui::SplitPicture;

namespace
{
    // Every pixel different, so a misplaced or unblended pixel shows.
    juce::Image noise (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        // The fixed seed makes the noise the same on every run.
        juce::Random random (7);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        return image;
    }

    // A card's look: a soft shadow, a rounded panel with a gradient, text.
    juce::Image card (int width, int height, juce::uint8 panelAlpha)
    {
        // Starts cleared, so anything outside the rounded shapes stays transparent.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        // The 0.3-alpha shadow covers the rounded corners, which keeps them short of full opacity.
        g.fillRoundedRectangle (image.getBounds().toFloat(), 12.0f);
        // A panelAlpha below 255 makes the panel translucent. The see-through case expects no
        // opaque part at all.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff334455).withAlpha (panelAlpha), 0.0f, 0.0f,
                                                 juce::Colour (0xff112233).withAlpha (panelAlpha), 0.0f, (float) height, false));
        g.fillRoundedRectangle (image.getBounds().toFloat().reduced (2.0f), 10.0f);
        g.setColour (juce::Colours::white);
        g.drawText ("sound.wav", 14, 6, width - 28, 18, juce::Justification::centredLeft);
        return image;
    }

    struct Case
    {
        const char* name;
        juce::Image picture;
        juce::Point<int> at;
        float opacity;
        bool expectsCopiedPart;
    };

    juce::Image drawn (const juce::Image& background, const std::function<void (juce::Graphics&)>& draw)
    {
        auto image = background.createCopy();
        // A dirty area of several rectangles, as a window repaints, on the window's own context.
        juce::RectangleList<int> dirty ({ 0, 0, 70, 200 });
        dirty.add ({ 90, 20, 200, 40 });
        dirty.add ({ 60, 100, 300, 90 });
        // Repaints only the union of the three rectangles, so pixels outside it must stay equal to
        // the background in both images.
        tezmo::ui::DirectPixelsContext context (image, {}, dirty);
        juce::Graphics g (context);
        draw (g);
        return image;
    }
}

TEST (SplitPictureTest, DrawsExactlyWhatBlendingTheWholePictureDraws)
{
    const Case cases[] = {
        { "opaque card", card (180, 120, 255), { 10, 15 }, 1.0f, true },
        { "card at half opacity", card (180, 120, 255), { 33, 41 }, 0.5f, true },
        { "see-through card", card (180, 120, 200), { 10, 15 }, 1.0f, false },
        { "tiny card", card (20, 16, 255), { 5, 5 }, 1.0f, false },
    };
    const auto background = noise (400, 220);

    for (const auto& c : cases)
    {
        const SplitPicture split (c.picture);
        EXPECT_EQ (! split.getOpaqueArea().isEmpty(), c.expectsCopiedPart) << c.name;

        const auto expected = drawn (background, [&] (juce::Graphics& g)
        {
            g.setOpacity (c.opacity);
            g.drawImageAt (c.picture, c.at.x, c.at.y);
        });
        const auto actual = drawn (background, [&] (juce::Graphics& g)
        {
            g.setOpacity (c.opacity);
            // Moves the origin to the card's position, since drawOnGrid is given no offset of its
            // own.
            g.setOrigin (c.at);
            // drawOnGrid needs the context's pixel grid, so the test requires that the Graphics
            // wraps a DirectPixelsContext that has one.
            auto* direct = dynamic_cast<tezmo::ui::DirectPixelsContext*> (&g.getInternalContext());
            ASSERT_NE (direct, nullptr);
            const auto grid = direct->getPixelGrid();
            ASSERT_TRUE (grid.has_value());
            split.drawOnGrid (g, *grid);
        });

        // The largest difference over all four channels and every pixel must be 0, which means an
        // exact match.
        int largestStep = 0;
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
            {
                const auto e = expected.getPixelAt (x, y), a = actual.getPixelAt (x, y);
                for (auto channel : { &juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue, &juce::Colour::getAlpha })
                    largestStep = juce::jmax (largestStep, std::abs ((int) (e.*channel)() - (int) (a.*channel)()));
            }
        EXPECT_EQ (largestStep, 0) << c.name;
    }
}

TEST (SplitPictureTest, CopiesOnlyFullyOpaquePixels)
{
    const SplitPicture split (card (180, 120, 255));
    const auto area = split.getOpaqueArea();
    // Most of the card, none of its rounded corners.
    EXPECT_GT (area.getWidth() * area.getHeight(), 180 * 120 * 3 / 4);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ASSERT_EQ (split.getImage().getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
}
