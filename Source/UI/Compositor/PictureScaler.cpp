#include "UI/Compositor/PictureScaler.h"

#include "UI/Compositor/PixelLanes.h"

#include <algorithm>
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

    template <int pixels>
    using Vectors = PixelLanes<pixels>;
    using Two = Vectors<2>;
    using Lanes = Two::Lanes;

    constexpr int alphaLane = juce::PixelARGB::indexA;

    /** A source row scaled to the target's columns: each weighs the two source pixels from its
        `left` by its `weights` ([256 - w] for the first pixel's lanes, [w] for the second's).
        The row has one pixel more past its last, which takes a weight of 0. */
    void scaleRow (juce::uint32* __restrict out, const juce::uint32* __restrict row, const int* lefts, const Lanes* weights,
                   int count)
    {
        const auto pair = [row] (int left) { return Two::load (row + left); };
        int i = 0;
        for (; i + 2 <= count; i += 2)
        {
            const Lanes first = pair (lefts[i]) * weights[i], second = pair (lefts[i + 1]) * weights[i + 1];
            const Lanes sum = (Lanes) (__builtin_shufflevector (first, second, 0, 1, 2, 3, 8, 9, 10, 11)
                                       + __builtin_shufflevector (first, second, 4, 5, 6, 7, 12, 13, 14, 15) + 128) >> 8;
            Two::store (out + i, sum);
        }
        if (i < count)
        {
            const Lanes first = pair (lefts[i]) * weights[i];
            const Lanes sum = (Lanes) (first + __builtin_shufflevector (first, first, 4, 5, 6, 7, 0, 1, 2, 3) + 128) >> 8;
            juce::uint32 both[2];
            Two::store (both, sum);
            out[i] = both[0];
        }
    }

    /** Two target pixels from two scaled rows weighed, at the opacity (`extra`, 256 for none),
        laid over two pixels as the framework blends: those by what the source's alpha leaves,
        each channel at most 255; the result is opaque. */
    template <bool atOpacity>
    Lanes blendTwo (const Lanes& top, const Lanes& bottom, const Lanes& under, const Lanes& above, const Lanes& below,
                    juce::uint16 extra)
    {
        auto source = (Lanes) (top * above + bottom * below + 128) >> 8;
        if constexpr (atOpacity)
            source = (Lanes) (source * extra) >> 8;
        Lanes opaque {};
        opaque[alphaLane] = opaque[4 + alphaLane] = 255;
        return Two::clamped (source + ((Lanes) (under * Two::leftUnder (source)) >> 8)) | opaque;
    }

    /** A target row's pixels from two scaled rows, laid over the target's own pixels or, with
        `overTarget` false, over one colour. */
    template <bool atOpacity, bool overTarget>
    void blendRow (juce::uint32* out, const juce::uint32* top, const juce::uint32* bottom, int weightOfBottom,
                   juce::uint16 extra, int count, juce::uint32 underColour)
    {
        const Lanes below = (Lanes) {} + (juce::uint16) weightOfBottom, above = (Lanes) {} + (juce::uint16) (256 - weightOfBottom);
        const juce::uint32 colours[2] = { underColour, underColour };
        const auto colour = Two::load (colours);
        int x = 0;
        for (; x + 2 <= count; x += 2)
            Two::store (out + x, blendTwo<atOpacity> (Two::load (top + x), Two::load (bottom + x),
                                                      overTarget ? Two::load (out + x) : colour, above, below, extra));
        if (x < count)
        {
            // An odd last pixel, through the same arithmetic.
            const juce::uint32 t[2] = { top[x], 0 }, b[2] = { bottom[x], 0 }, o[2] = { out[x], 0 };
            juce::uint32 result[2];
            Two::store (result, blendTwo<atOpacity> (Two::load (t), Two::load (b), overTarget ? Two::load (o) : colour, above, below, extra));
            out[x] = result[0];
        }
    }

    template <bool overTarget>
    void blendRow (juce::uint32* out, const juce::uint32* top, const juce::uint32* bottom, int weightOfBottom,
                   juce::uint16 extra, int count, juce::uint32 underColour = 0)
    {
        if (extra != 256)
            blendRow<true, overTarget> (out, top, bottom, weightOfBottom, extra, count, underColour);
        else
            blendRow<false, overTarget> (out, top, bottom, weightOfBottom, extra, count, underColour);
    }

    /** What an opaque colour adds under an opaque source at the opacity (`extra`, 256 for none):
        the second term of the framework's blend, the source's alpha being the same everywhere. */
    juce::uint32 addedUnder (juce::uint32 colour, juce::uint16 extra)
    {
        const juce::uint32 alpha = extra == 256 ? 255u : (255u * extra) >> 8;
        juce::uint32 added = 0;
        for (int shift = 0; shift < 32; shift += 8)
            added |= ((((colour >> shift) & 0xffu) * (256u - alpha)) >> 8) << shift;
        return added;
    }

    // Instantiated with four pixels, the functions below are only ever inlined into one built for
    // AVX2 (opaqueRowAvx2), where their vectors are passed in its registers.
   #pragma GCC diagnostic push
   #pragma GCC diagnostic ignored "-Wpsabi"

    /** A target row's pixels from two scaled rows of opaque pixels over one opaque colour, which
        adds `added` to every pixel (see addedUnder); no channel can then pass 255. The same pixels
        as blendRow gives, `pixels` at a time. */
    template <int pixels, bool atOpacity>
    __attribute__ ((always_inline)) inline void blendOpaqueRow (juce::uint32* out, const juce::uint32* top, const juce::uint32* bottom,
                                                                int weightOfBottom, juce::uint16 extra, int count, juce::uint32 added)
    {
        using V = Vectors<pixels>;
        using Wide = typename V::Lanes;
        const Wide below = (Wide) {} + (juce::uint16) weightOfBottom, above = (Wide) {} + (juce::uint16) (256 - weightOfBottom);
        juce::uint32 addedPixels[pixels];
        std::fill (addedPixels, addedPixels + pixels, added);
        const Wide addedLanes = V::load (addedPixels);
        const auto some = [&] (juce::uint32* o, const juce::uint32* t, const juce::uint32* b)
        {
            auto source = (Wide) (V::load (t) * above + V::load (b) * below + 128) >> 8;
            if constexpr (atOpacity)
                source = (Wide) (source * extra) >> 8;
            V::store (o, source + addedLanes);
        };
        int x = 0;
        for (; x + pixels <= count; x += pixels)
            some (out + x, top + x, bottom + x);
        if (x < count)
        {
            juce::uint32 t[pixels] {}, b[pixels] {}, o[pixels];
            const auto rest = (size_t) (count - x) * 4;
            std::memcpy (t, top + x, rest);
            std::memcpy (b, bottom + x, rest);
            some (o, t, b);
            std::memcpy (out + x, o, rest);
        }
    }

    using OpaqueRow = void (*) (juce::uint32*, const juce::uint32*, const juce::uint32*, int, juce::uint16, int, juce::uint32);

    template <int pixels>
    void opaqueRowOf (juce::uint32* out, const juce::uint32* top, const juce::uint32* bottom, int weightOfBottom,
                      juce::uint16 extra, int count, juce::uint32 added)
    {
        if (extra != 256)
            blendOpaqueRow<pixels, true> (out, top, bottom, weightOfBottom, extra, count, added);
        else
            blendOpaqueRow<pixels, false> (out, top, bottom, weightOfBottom, extra, count, added);
    }

   #if TEZMO_WIDE_VECTORS
    __attribute__ ((target ("avx2"))) void opaqueRowAvx2 (juce::uint32* out, const juce::uint32* top, const juce::uint32* bottom,
                                                          int weightOfBottom, juce::uint16 extra, int count, juce::uint32 added)
    {
        if (extra != 256)
            blendOpaqueRow<4, true> (out, top, bottom, weightOfBottom, extra, count, added);
        else
            blendOpaqueRow<4, false> (out, top, bottom, weightOfBottom, extra, count, added);
    }
   #endif

   #pragma GCC diagnostic pop

    OpaqueRow opaqueRow()
    {
       #if TEZMO_WIDE_VECTORS
        if (wideVectorsInUse())
            return opaqueRowAvx2;
       #endif
        return opaqueRowOf<2>;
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

void ColourRuns::clear()
{
    width = 0;
    runs.clear();
    rowStarts.assign (1, 0);
}

bool ColourRuns::addRows (const juce::Image& rows, int mostPerRow)
{
    const juce::Image::BitmapData pixels (rows, juce::Image::BitmapData::readOnly);
    if (pixels.pixelFormat != juce::Image::ARGB || pixels.pixelStride != 4 || (getHeight() > 0 && pixels.width != width))
    {
        clear();
        return false;
    }
    width = pixels.width;
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* row = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y));
        const auto start = runs.size();
        for (int x = 0; x < pixels.width; ++x)
        {
            if (runs.size() > start && runs.back().colour == row[x])
            {
                runs.back().end = x + 1;
                continue;
            }
            if ((row[x] >> 24) != 0xff || (int) (runs.size() - start) == mostPerRow)
            {
                clear();
                return false;
            }
            runs.push_back ({ x + 1, row[x] });
        }
        rowStarts.push_back (runs.size());
    }
    return true;
}

bool drawScaledOver (juce::Image& target, const juce::RectangleList<int>& areas, const juce::Image& picture,
                     const juce::AffineTransform& placement, float opacity, const ColourRuns* under, juce::Point<int> underAt)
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
    const auto bounds = areas.getBounds().getIntersection ({ dest.width, dest.height });
    if (bounds.isEmpty())
        return true;
    if (under != nullptr && ! juce::Rectangle<int> (under->getWidth(), under->getHeight()).contains (bounds - underAt))
        return false;

    // The framework's extra alpha for the opacity, over a fully covered pixel.
    const auto alpha = (juce::uint32) juce::Colours::black.withAlpha (opacity).getAlpha();
    const juce::uint32 level = (255u * (alpha + 1u)) >> 8;
    const auto extra = (juce::uint16) (level < 0xfe ? level : 256u);

    // Each target column's source pixels and weights, found once (columns from the bounds' left,
    // source pixels from the first one used).
    const auto inverse = placement.inverted();
    const int lastX = src.width - 1, lastY = src.height - 1;
    const int width = bounds.getWidth();
    std::vector<int> lefts ((size_t) width);
    std::vector<Lanes> weights ((size_t) width);
    for (int i = 0; i < width; ++i)
    {
        const auto sample = sampleAt (inverse.mat00 * ((float) (bounds.getX() + i) + 0.5f) + inverse.mat02, lastX);
        lefts[(size_t) i] = sample.pixel;
        for (int lane = 0; lane < 4; ++lane)
        {
            weights[(size_t) i][lane] = (juce::uint16) (256 - sample.weight);
            weights[(size_t) i][4 + lane] = (juce::uint16) sample.weight;
        }
    }
    // The last column's right-hand pixel too, where it weighs one.
    const int firstColumn = lefts.front(), lastColumn = juce::jmin (lefts.back() + 1, lastX);
    for (auto& left : lefts)
        left -= firstColumn;

    // A source row scaled to the columns, in spans as the areas need them: upwards, a row
    // serves many target rows, each of which then weighs the two scaled rows it lies between.
    // Two are kept, as the target's rows go down the source.
    struct ScaledRow
    {
        int from = -1;
        bool opaque = false;   // every source pixel it weighs
        std::vector<juce::uint32> source, pixels;
        std::vector<juce::Range<int>> done;   // the columns scaled, in order, apart
    };
    ScaledRow scaled[2];
    for (auto& row : scaled)
    {
        row.source.resize ((size_t) (lastColumn - firstColumn + 2));
        row.pixels.resize ((size_t) width);
    }
    const auto scaledFrom = [&] (int y) -> ScaledRow&
    {
        for (auto& row : scaled)
            if (row.from == y)
                return row;
        // Rows come in going down: the one further up is no longer needed.
        auto& row = scaled[0].from < scaled[1].from ? scaled[0] : scaled[1];
        const auto* line = src.getLinePointer (y) + firstColumn * src.pixelStride;
        const auto used = row.source.size() - 1;
        juce::uint32 alphas = 0xff000000u;
        for (size_t i = 0; i < used; ++i)
        {
            row.source[i] = argbOf (line + i * (size_t) src.pixelStride, srcArgb);
            alphas &= row.source[i];
        }
        // Read beside the last pixel, and weighed by 0.
        row.source[used] = row.source[used - 1];
        row.opaque = (alphas >> 24) == 0xff;
        row.done.clear();
        row.from = y;
        return row;
    };
    // The target rows a source row serves mostly show the same spans: each is scaled once.
    const auto scaleSpan = [&] (ScaledRow& row, juce::Range<int> span)
    {
        auto& done = row.done;
        const auto scale = [&] (int start, int end)
        {
            scaleRow (row.pixels.data() + start, row.source.data(), lefts.data() + start, weights.data() + start, end - start);
        };
        // The first scaled range that reaches the span or lies past it.
        auto first = std::lower_bound (done.begin(), done.end(), span, [] (auto a, auto b) { return a.getEnd() < b.getStart(); });
        if (first != done.end() && first->contains (span))
            return;
        int x = span.getStart();
        auto last = first;
        for (; last != done.end() && last->getStart() <= span.getEnd(); ++last)
        {
            if (last->getStart() > x)
                scale (x, last->getStart());
            x = juce::jmax (x, last->getEnd());
        }
        if (x < span.getEnd())
            scale (x, span.getEnd());

        // Kept in order, joined with those it meets.
        auto joined = span;
        for (auto r = first; r != last; ++r)
            joined = joined.getUnionWith (*r);
        done.insert (done.erase (first, last), joined);
    };
    const auto opaqueRowOver = opaqueRow();

    // The areas row by row, from the top: each row's spans (the areas may overlap or touch).
    std::vector<juce::Rectangle<int>> waiting, active;
    for (const auto& r : areas)
        if (const auto clipped = r.getIntersection (bounds); ! clipped.isEmpty())
            waiting.push_back (clipped - bounds.getPosition());
    std::sort (waiting.begin(), waiting.end(), [] (const auto& a, const auto& b) { return a.getY() > b.getY(); });
    std::vector<juce::Range<int>> spans;
    for (int y = 0; y < bounds.getHeight(); ++y)
    {
        active.erase (std::remove_if (active.begin(), active.end(), [y] (const auto& r) { return r.getBottom() <= y; }), active.end());
        if (active.empty() && ! waiting.empty())
            y = juce::jmax (y, waiting.back().getY());
        while (! waiting.empty() && waiting.back().getY() <= y)
        {
            active.push_back (waiting.back());
            waiting.pop_back();
        }
        if (active.empty())
            break;
        spans.clear();
        for (const auto& r : active)
            spans.push_back (r.getHorizontalRange());
        std::sort (spans.begin(), spans.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
        size_t joined = 0;
        for (size_t i = 1; i < spans.size(); ++i)
        {
            if (spans[i].getStart() <= spans[joined].getEnd())
                spans[joined] = spans[joined].getUnionWith (spans[i]);
            else
                spans[++joined] = spans[i];
        }
        spans.resize (joined + 1);

        const auto sample = sampleAt (inverse.mat11 * ((float) (bounds.getY() + y) + 0.5f) + inverse.mat12, lastY);
        auto& top = scaledFrom (sample.pixel);
        // A row on a source row takes that row alone.
        auto& bottom = sample.weight == 0 ? top : scaledFrom (juce::jmin (lastY, sample.pixel + 1));
        auto* out = reinterpret_cast<juce::uint32*> (dest.getPixelPointer (bounds.getX(), bounds.getY() + y));
        for (const auto span : spans)
        {
            scaleSpan (top, span);
            scaleSpan (bottom, span);
            const auto* topRow = top.pixels.data();
            const auto* bottomRow = bottom.pixels.data();
            if (under == nullptr)
            {
                const auto start = (size_t) span.getStart();
                blendRow<true> (out + start, topRow + start, bottomRow + start, sample.weight, extra, span.getLength());
                continue;
            }
            // Each run under the span, in the runs' columns.
            const bool opaque = top.opaque && bottom.opaque;
            const int shift = bounds.getX() - underAt.x, underRow = bounds.getY() + y - underAt.y;
            int x = span.getStart() + shift;
            for (auto* run = under->rowBegin (underRow); run != under->rowEnd (underRow) && x < span.getEnd() + shift; ++run)
            {
                if (run->end <= x)
                    continue;
                const int end = juce::jmin (run->end, span.getEnd() + shift);
                const auto start = (size_t) (x - shift);
                if (opaque)
                    opaqueRowOver (out + start, topRow + start, bottomRow + start, sample.weight, extra, end - x,
                                   addedUnder (run->colour, extra));
                else
                    blendRow<false> (out + start, topRow + start, bottomRow + start, sample.weight, extra, end - x, run->colour);
                x = end;
            }
        }
    }
    return true;
}

} // namespace tezmo::ui
