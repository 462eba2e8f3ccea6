#include "UI/Compositor/PictureScaler.h"

#include <cstring>
#include <vector>

namespace tezmo::ui
{

namespace
{
    // Where the framework samples a target pixel's centre: in 1/256 of a source pixel, less half
    // a pixel; a position on or past the last pixel takes that pixel alone.
    struct Sample
    {
        int pixel, weight;   // the pixel before the position, and how far past it (0 to 255)
    };

    Sample sampleAt (float position, int last)
    {
        const int hiRes = (int) (position * 256.0f) - 128;
        const int pixel = hiRes >> 8;
        if (pixel < 0)
            return { 0, 0 };
        if (pixel >= last)
            return { last, 0 };
        return { pixel, hiRes & 255 };
    }

    // Two pixels' channels in the 16-bit lanes of one vector, in the order of their bytes in
    // memory. A weighted sum of two pixels by weights adding up to 256 stays within its lane, so
    // one multiplication weighs every channel of both.
    using Lanes = juce::uint16 __attribute__ ((vector_size (16)));
    using Bytes = juce::uint8 __attribute__ ((vector_size (8)));

    Lanes twoPixels (const void* first, const void* second)
    {
        juce::uint32 a, b;
        std::memcpy (&a, first, 4);
        std::memcpy (&b, second, 4);
        const juce::uint64 both = a | ((juce::uint64) b << 32);
        Bytes bytes;
        std::memcpy (&bytes, &both, 8);
        return __builtin_convertvector (bytes, Lanes);
    }

    Lanes weigh (Lanes first, Lanes firstWeight, Lanes second, Lanes secondWeight)
    {
        return (Lanes) (first * firstWeight + second * secondWeight + 128) >> 8;
    }

    // A source pixel as four bytes in the order of the target's (ARGB), opaque where it has no alpha.
    juce::uint32 argbOf (const juce::uint8* p, bool hasAlpha)
    {
        if (hasAlpha)
            return juce::PixelARGB (p[juce::PixelARGB::indexA], p[juce::PixelARGB::indexR], p[juce::PixelARGB::indexG],
                                    p[juce::PixelARGB::indexB]).getNativeARGB();
        return juce::PixelARGB (255, p[juce::PixelRGB::indexR], p[juce::PixelRGB::indexG], p[juce::PixelRGB::indexB]).getNativeARGB();
    }
}

bool drawScaledOver (juce::Image& target, juce::Rectangle<int> area, const juce::Image& picture,
                     const juce::AffineTransform& placement, float opacity)
{
    if (placement.mat01 != 0.0f || placement.mat10 != 0.0f || ! (placement.mat00 > 0.0f) || ! (placement.mat11 > 0.0f)
        || ! target.isValid() || ! picture.isValid() || target.getPixelData() == picture.getPixelData())
        return false;
    const juce::Image::BitmapData dest (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
    const bool srcArgb = src.pixelFormat == juce::Image::ARGB && src.pixelStride == 4;
    const bool srcRgb = src.pixelFormat == juce::Image::RGB && src.pixelStride == 3;
    if (dest.pixelFormat != juce::Image::ARGB || dest.pixelStride != 4 || ! (srcArgb || srcRgb))
        return false;
    area = area.getIntersection ({ dest.width, dest.height });
    if (area.isEmpty())
        return true;

    // The framework's extra alpha for the opacity, over a fully covered pixel.
    const auto alpha = (juce::uint32) juce::Colours::black.withAlpha (opacity).getAlpha();
    const juce::uint32 level = (255u * (alpha + 1u)) >> 8;
    const auto extra = (juce::uint16) (level < 0xfe ? level : 256u);

    const auto inverse = placement.inverted();
    const int lastX = src.width - 1, lastY = src.height - 1;
    const int width = area.getWidth();
    std::vector<Sample> samples ((size_t) width + 1);
    for (int i = 0; i < width; ++i)
        samples[(size_t) i] = sampleAt (inverse.mat00 * ((float) (area.getX() + i) + 0.5f) + inverse.mat02, lastX);
    samples[(size_t) width] = samples[(size_t) width - 1];   // an odd width's pair
    const int firstColumn = samples.front().pixel;
    const int lastColumn = juce::jmin (lastX, samples[(size_t) width - 1].pixel + 1);

    // Each pair of target columns: the source columns each lies between, and how far past the first.
    struct Pair
    {
        int left[2], right[2];
        Lanes leftWeight, rightWeight;
    };
    std::vector<Pair> pairs ((size_t) (width + 1) / 2);
    for (size_t p = 0; p < pairs.size(); ++p)
    {
        auto& pair = pairs[p];
        for (int k = 0; k < 2; ++k)
        {
            const auto& sample = samples[2 * p + (size_t) k];
            pair.left[k] = sample.pixel - firstColumn;
            pair.right[k] = juce::jmin (sample.pixel + 1, lastColumn) - firstColumn;
            for (int lane = 0; lane < 4; ++lane)
            {
                pair.rightWeight[4 * k + lane] = (juce::uint16) sample.weight;
                pair.leftWeight[4 * k + lane] = (juce::uint16) (256 - sample.weight);
            }
        }
    }

    // Each row of the target weighs two rows of the source, once per source column it uses, and
    // then each of its pixels two of those columns.
    const auto count = (size_t) (lastColumn - firstColumn + 1);
    std::vector<juce::uint32> blended (count + 1);
    constexpr int alphaLane = juce::PixelARGB::indexA;
    Lanes opaque {};
    opaque[alphaLane] = opaque[4 + alphaLane] = 255;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto row = sampleAt (inverse.mat11 * ((float) y + 0.5f) + inverse.mat12, lastY);
        const Lanes below = (Lanes) {} + (juce::uint16) row.weight, above = (Lanes) {} + (juce::uint16) (256 - row.weight);
        const auto* top = src.getLinePointer (row.pixel) + firstColumn * src.pixelStride;
        const auto* bottom = src.getLinePointer (juce::jmin (lastY, row.pixel + 1)) + firstColumn * src.pixelStride;
        for (size_t c = 0; c < count; c += 2)
        {
            const auto next = juce::jmin (c + 1, count - 1);
            const juce::uint32 t0 = argbOf (top + c * (size_t) src.pixelStride, srcArgb), t1 = argbOf (top + next * (size_t) src.pixelStride, srcArgb);
            const juce::uint32 b0 = argbOf (bottom + c * (size_t) src.pixelStride, srcArgb), b1 = argbOf (bottom + next * (size_t) src.pixelStride, srcArgb);
            const auto weighed = __builtin_convertvector (weigh (twoPixels (&t0, &t1), above, twoPixels (&b0, &b1), below), Bytes);
            std::memcpy (&blended[c], &weighed, 8);
        }

        auto* d = reinterpret_cast<juce::uint32*> (dest.getPixelPointer (area.getX(), y));
        for (size_t p = 0; p < pairs.size(); ++p, d += 2)
        {
            const auto& pair = pairs[p];
            auto source = weigh (twoPixels (&blended[(size_t) pair.left[0]], &blended[(size_t) pair.left[1]]), pair.leftWeight,
                                 twoPixels (&blended[(size_t) pair.right[0]], &blended[(size_t) pair.right[1]]), pair.rightWeight);
            if (extra != 256)
                source = (Lanes) (source * extra) >> 8;
            // Laid over the target as the framework blends: the rest of the target by what the
            // source's alpha leaves, each channel at most 255; the result is opaque.
            const Lanes rest = 256 - __builtin_shufflevector (source, source, alphaLane, alphaLane, alphaLane, alphaLane,
                                                              4 + alphaLane, 4 + alphaLane, 4 + alphaLane, 4 + alphaLane);
            const bool both = 2 * p + 1 < (size_t) width;
            auto sum = source + ((Lanes) (twoPixels (d, both ? d + 1 : d) * rest) >> 8);
            sum = (sum | (0x100 - (sum >> 8))) & 0xff;
            const auto out = __builtin_convertvector (sum | opaque, Bytes);
            if (both)
                std::memcpy (d, &out, 8);
            else
                std::memcpy (d, &out, 4);
        }
    }
    return true;
}

} // namespace tezmo::ui
