#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "UI/Compositor/DirectPixels.h"
#include "UI/Compositor/PixelLanes.h"

// Pixels put straight on a picture are the framework's own drawing of them, to the last bit, with
// the processor's wider vectors and without.
TEST (DirectPixels, PutPixelsAreWhatTheFrameworkDraws)
{
    // Every alpha from transparent to opaque over a picture of every colour, in rows of odd
    // lengths under a clip of several rectangles.
    juce::Image source (juce::Image::ARGB, 37, 23, false), under (juce::Image::ARGB, 60, 40, false);
    juce::Random random (5);
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
            source.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) ((x * 23 + y * 7) % 256)));
    for (int y = 0; y < under.getHeight(); ++y)
        for (int x = 0; x < under.getWidth(); ++x)
            under.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) (x % 3 == 0 ? 255 : 90)));
    juce::RectangleList<int> clip ({ 3, 2, 21, 30 });
    clip.add ({ 24, 5, 1, 9 });
    clip.add ({ 30, 11, 30, 17 });

    for (const bool wide : { true, false })
    for (const auto kind : { tezmo::ui::PixelKind::premultiplied, tezmo::ui::PixelKind::opaque })
    {
        tezmo::ui::setWideVectorsAllowed (wide);
        const auto shown = kind == tezmo::ui::PixelKind::opaque ? source.convertedToFormat (juce::Image::RGB) : source;
        auto expected = under.createCopy(), got = under.createCopy();
        {
            juce::Graphics g (expected);
            g.reduceClipRegion (clip);
            g.drawImageAt (shown, 4, 3);
        }
        {
            tezmo::ui::DirectPixelsContext context (got, { 4, 3 }, clip);
            ASSERT_TRUE (context.putPixels (shown, shown.getBounds(), kind));
        }
        const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly), b (got, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.height; ++y)
            ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) a.width * 4), 0) << "row " << y << ", wide " << wide;
    }
    tezmo::ui::setWideVectorsAllowed (true);
}
