/*
 * Checks that WindowBackdrop::paint draws, pixel for pixel, a vertical gradient from the
 * background brightened by 0.015 at the top to darkened by 0.2 at the bottom. The reference is the
 * same gradient filled in one call. The cases use dark and light colours, a full and a partial
 * clip, and extreme shapes: a single row and a strip 3000 high.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "UI/Compositor/WindowBackdrop.h"

// The backdrop drawn in bands must be the very gradient it stands for, also for a partial repaint.
TEST (WindowBackdrop, BandsMatchTheGradientPixelForPixel)
{
    struct Case
    {
        juce::uint32 background;
        int width, height;
        juce::Rectangle<int> clip;
    };
    const Case cases[] = {
        { 0xff0d1410, 1280, 860, { 0, 0, 1280, 860 } },   // a dark theme's full window
        { 0xfff2f4f3, 1280, 860, { 300, 200, 400, 123 } }, // a light one, one region repainted
        { 0xff000000, 64, 1, { 0, 0, 64, 1 } },
        { 0xffffffff, 7, 3000, { 0, 2990, 7, 10 } },
    };

    // One backdrop serves every case, so each case also runs after a paint at a different size.
    tezmo::ui::WindowBackdrop backdrop;
    for (const auto& c : cases)
    {
        const juce::Colour bg (c.background);
        juce::Image expected (juce::Image::ARGB, c.width, c.height, true), drawn (juce::Image::ARGB, c.width, c.height, true);
        {
            juce::Graphics g (expected);
            // Both images get the same clip, so pixels outside it stay transparent in both and the
            // comparison covers them too.
            g.reduceClipRegion (c.clip);
            g.setGradientFill (juce::ColourGradient (bg.brighter (0.015f), 0.0f, 0.0f, bg.darker (0.2f), 0.0f,
                                                     (float) c.height, false));
            g.fillAll();
        }
        {
            juce::Graphics g (drawn);
            g.reduceClipRegion (c.clip);
            backdrop.paint (g, c.width, c.height, bg);
        }

        const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly), b (drawn, juce::Image::BitmapData::readOnly);
        int differing = 0;
        // Every pixel of the whole image is compared, and any single difference fails the case.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                differing += a.getPixelColour (x, y) != b.getPixelColour (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << juce::String::toHexString ((int) c.background) << " " << c.width << "x" << c.height;
    }
}
