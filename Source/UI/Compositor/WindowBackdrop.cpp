/*
 * Paints the window's vertical gradient as bands of solid rows, rebuilding the band list only when
 * the height or background colour differs from the last paint, then filling only the bands that
 * meet the clip.
 */
#include "UI/Compositor/WindowBackdrop.h"

namespace tezmo::ui
{

void WindowBackdrop::paint (juce::Graphics& g, int width, int height, juce::Colour background)
{
    if (width <= 0 || height <= 0)
        return;

    // builtForHeight starts at -1, so the first paint always builds; a change of width alone keeps
    // the bands, which are filled across any width.
    if (builtForHeight != height || builtFor != background)
    {
        // A vertical gradient gives every pixel of a row the same colour: render one column of
        // it and read the rows back.
        juce::Image column (juce::Image::ARGB, 1, height, true);
        {
            juce::Graphics cg (column);
            cg.setGradientFill (juce::ColourGradient (topColour (background), 0.0f, 0.0f,
                                                      bottomColour (background), 0.0f, (float) height, false));
            cg.fillAll();
        }

        bands.clear();
        const juce::Image::BitmapData pixels (column, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
        {
            const auto colour = pixels.getPixelColour (0, y);
            // Neighbouring rows that came out identical extend the last band: rows 0 to 3 of one
            // colour give the single band {0, 4, colour}.
            if (! bands.empty() && bands.back().colour == colour)
                ++bands.back().height;
            else
                bands.push_back ({ y, 1, colour });
        }
        builtFor = background;
        builtForHeight = height;
    }

    const auto clip = g.getClipBounds();
    for (const auto& band : bands)
    {
        // A band's last row is top + height - 1, so one ending at or above the clip's top, or
        // starting at or below its bottom, is skipped.
        if (band.top + band.height <= clip.getY() || band.top >= clip.getBottom())
            continue;
        g.setColour (band.colour);
        g.fillRect (0, band.top, width, band.height);
    }
}

} // namespace tezmo::ui
