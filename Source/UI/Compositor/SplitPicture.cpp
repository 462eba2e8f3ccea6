#include "UI/Compositor/SplitPicture.h"

#include "UI/Compositor/DirectPixels.h"

#include <vector>

namespace tezmo::ui
{

namespace
{
    // A smaller opaque part is blended with the rest: copying it saves less than the second
    // clipped drawing costs.
    constexpr int smallestCopiedArea = 1024;

    // The largest rectangle of fully opaque pixels (the largest rectangle under a histogram of
    // opaque run heights, row by row).
    juce::Rectangle<int> largestOpaqueRectangle (const juce::Image& picture)
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
        const int width = pixels.width;
        std::vector<int> heights ((size_t) width + 1, 0);
        std::vector<int> starts;   // columns whose heights rise; a lower column closes the taller ones
        starts.reserve ((size_t) width + 1);
        juce::Rectangle<int> best;

        for (int y = 0; y < pixels.height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const bool opaque = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha() == 255;
                heights[(size_t) x] = opaque ? heights[(size_t) x] + 1 : 0;
            }

            starts.clear();
            for (int x = 0; x <= width; ++x)
            {
                while (! starts.empty() && heights[(size_t) starts.back()] >= heights[(size_t) x])
                {
                    const int column = starts.back();
                    starts.pop_back();
                    const int left = starts.empty() ? 0 : starts.back() + 1;
                    const int h = heights[(size_t) column];
                    if ((x - left) * h > best.getWidth() * best.getHeight())
                        best = { left, y - h + 1, x - left, h };
                }
                starts.push_back (x);
            }
        }
        return best;
    }
}

SplitPicture::SplitPicture (juce::Image argbPicture) : picture (std::move (argbPicture))
{
    if (! picture.isValid() || picture.getFormat() != juce::Image::ARGB)
        return;

    const auto area = largestOpaqueRectangle (picture);
    if (area.getWidth() * area.getHeight() < smallestCopiedArea)
        return;

    // Where every pixel is opaque, blending gives the picture's own colours: copying them shows the same.
    opaque = area;
}

void SplitPicture::drawOnGrid (juce::Graphics& g, const PixelGrid& grid) const
{
    if (auto* direct = dynamic_cast<DirectPixelsContext*> (&g.getInternalContext()))
    {
        if (direct->putPixelsAt (picture, opaque, grid.corner(), PixelKind::opaque))
        {
            juce::RectangleList<int> rest (picture.getBounds());
            rest.subtract (opaque);
            for (const auto& r : rest)
                direct->putPixelsAt (picture, r, grid.corner(), PixelKind::premultiplied);
            return;
        }
    }
    g.drawImageTransformed (picture, grid.unitsToPixels().inverted());
}

} // namespace tezmo::ui
