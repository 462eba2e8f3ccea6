/*
 * Gives painter tests a fixture that snapshots the process-wide ThemePalette and UiStyle in SetUp,
 * resets both to default-constructed values for the test body, and restores the snapshot in
 * TearDown. It also gives helpers to make solid images and to compare pixels channel by channel
 * within a tolerance. Tests derive from StyleGuard, change palette() or style() freely, and may
 * call useFlatStyle so a filled area paints as one colour that colourNear or countNear can match.
 */
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

namespace painter_test
{
    // Puts the process-wide palette and UI style back after each test.
    class StyleGuard : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The snapshot is taken before the reset, so TearDown brings back whatever was set
            // before the test, not the defaults.
            savedPalette = tezmo::ThemePalette::getCurrent();
            savedStyle = tezmo::UiStyle::current;
            tezmo::ThemePalette::getCurrent() = tezmo::ThemePalette();
            tezmo::UiStyle::current = tezmo::UiStyle();
        }

        void TearDown() override
        {
            tezmo::ThemePalette::getCurrent() = savedPalette;
            tezmo::UiStyle::current = savedStyle;
        }

        // Both accessors return references to the shared globals, so any change made through them
        // lasts past the test unless TearDown runs.
        static tezmo::ThemePalette& palette() { return tezmo::ThemePalette::getCurrent(); }
        static tezmo::UiStyle& style() { return tezmo::UiStyle::current; }

        // Flat fills, so a pixel can be compared with one colour.
        static void useFlatStyle()
        {
            style().gradientFills = false;
            style().glowStrength = 0.0f;
        }

        tezmo::ThemePalette savedPalette;
        tezmo::UiStyle savedStyle;
    };

    inline juce::Image blankImage (int w, int h, juce::Colour background = juce::Colours::black)
    {
        // The image starts cleared and is then filled with the background, so every pixel begins
        // opaque black unless another colour is given.
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), background);
        return image;
    }

    inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        // Each of the four channels must be within tolerance on its own: with the default 2, one
        // channel off by 3 fails the match even if the others are exact.
        const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
        if (diff (actual.getRed(), expected.getRed()) <= tolerance && diff (actual.getGreen(), expected.getGreen()) <= tolerance
            && diff (actual.getBlue(), expected.getBlue()) <= tolerance && diff (actual.getAlpha(), expected.getAlpha()) <= tolerance)
            return ::testing::AssertionSuccess();
        // Failing with both colours in the message shows which pixel differed when a test asserts
        // on the result.
        return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true) << ", expected "
                                             << expected.toDisplayString (true);
    }

    // Pixels in the area within the tolerance of the colour.
    inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
    {
        int n = 0;
        // The area is half-open: its bottom row and right column are not counted.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (colourNear (image.getPixelAt (x, y), colour, tolerance))
                    ++n;
        return n;
    }
}
