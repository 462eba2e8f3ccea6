/*
 * Writes an image's pixels straight into the software renderer's target picture when the current
 * drawing state allows plain row copies, and falls back to ordinary Graphics drawing when it does
 * not. DirectPixelsContext checks the state on top of its stack: a whole-pixel translation or a
 * given grid corner, an opaque fill colour, a rectangle-list clip and packed RGB or ARGB formats.
 * It then picks one row routine for the format pair and runs it over each clip rectangle cut down
 * to the target area. The free functions try that path on the first area and, once it is accepted,
 * on the rest. The AVX2 rows replace the blend and RGB-to-ARGB rows when wideVectorsInUse says so.
 */
#include "UI/Compositor/DirectPixels.h"

#include "UI/Compositor/PixelLanes.h"

#include <cstring>

namespace tezmo::ui
{

namespace
{
    using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleRegion = juce::RenderingHelpers::ClipRegions<SavedState>::RectangleListRegion;

    // The rows below read an RGB pixel as blue, green, red and an ARGB one as the native 32-bit
    // word 0xAARRGGBB, as the framework lays them out on every little-endian desktop.
    constexpr bool knownLayout = ! juce::ByteOrder::isBigEndian() && juce::PixelRGB::indexB == 0 && juce::PixelRGB::indexG == 1 && juce::PixelRGB::indexR == 2
                                 && juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1
                                 && juce::PixelARGB::indexR == 2 && juce::PixelARGB::indexA == 3;

    // The byte count uses the destination's stride, which rowKindFor has checked equals the
    // source's for both copy cases.
    void copyRow (juce::uint8* dest, const juce::uint8* src, int width, int bytesPerPixel)
    {
        std::memcpy (dest, src, (size_t) width * (size_t) bytesPerPixel);
    }

    void rgbOntoArgbRow (juce::uint32* __restrict dest, const juce::uint8* __restrict src, int width)
    {
        // Four pixels from three little-endian words: 12 bytes read at a time, not one.
        int x = 0;
        // Each pass reads exactly 12 bytes for four pixels, so it never reads past the row's last
        // byte.
        for (; x + 4 <= width; x += 4, src += 12)
        {
            juce::uint32 a, b, c;
            std::memcpy (&a, src, 4);
            std::memcpy (&b, src + 4, 4);
            std::memcpy (&c, src + 8, 4);
            // Trace: bytes B0 G0 R0 B1 load as a = B1<<24 | R0<<16 | G0<<8 | B0, so the low 24
            // bits are pixel 0 already as 0xRRGGBB. Pixel 1 then takes B1 from a's top byte and G1
            // R1 from b's low half, shifted up by 8.
            dest[x] = 0xff000000u | (a & 0xffffffu);
            dest[x + 1] = 0xff000000u | (a >> 24) | ((b & 0xffffu) << 8);
            dest[x + 2] = 0xff000000u | (b >> 16) | ((c & 0xffu) << 16);
            dest[x + 3] = 0xff000000u | (c >> 8);
        }
        // The remaining 0 to 3 pixels, one byte at a time.
        for (; x < width; ++x, src += 3)
            dest[x] = 0xff000000u | (juce::uint32) src[0] | ((juce::uint32) src[1] << 8) | ((juce::uint32) src[2] << 16);
    }

    // Alpha is dropped and blue, green, red are written in that byte order; rowKindFor routes only
    // opaque sources here.
    void opaqueArgbOntoRgbRow (juce::uint8* __restrict dest, const juce::uint32* __restrict src, int width)
    {
        for (int x = 0; x < width; ++x)
        {
            dest[3 * x] = (juce::uint8) src[x];
            dest[3 * x + 1] = (juce::uint8) (src[x] >> 8);
            dest[3 * x + 2] = (juce::uint8) (src[x] >> 16);
        }
    }

    // Instantiated with four pixels, the function below is only ever inlined into one built for
    // AVX2, where its vectors are passed in that one's registers.
   #pragma GCC diagnostic push
   #pragma GCC diagnostic ignored "-Wpsabi"

    // PixelARGB::blend (PixelARGB), pixel for pixel: each channel of the destination weighed by
    // what the source's alpha leaves, the source's added, at most 255; `pixels` at a time.
    template <int pixels>
    __attribute__ ((always_inline)) inline void blendArgbRowOf (juce::uint32* __restrict dest, const juce::uint32* __restrict src, int width)
    {
        using V = PixelLanes<pixels>;
        const auto some = [] (juce::uint32* d, const juce::uint32* s)
        {
            const auto source = V::load (s);
            // The destination lanes times leftUnder are shifted down by 8 bits, i.e. divided by
            // 256, before the source is added.
            V::store (d, V::clamped (source + ((typename V::Lanes) (V::load (d) * V::leftUnder (source)) >> 8)));
        };
        int x = 0;
        for (; x + pixels <= width; x += pixels)
            some (dest + x, src + x);
        // Fewer than `pixels` pixels remain. They go through zeroed buffers so the vector load
        // never reads past either row, and only their bytes are written back: width 5 with two
        // lanes leaves one pixel, 4 bytes.
        if (x < width)
        {
            juce::uint32 d[pixels] {}, s[pixels] {};
            const auto rest = (size_t) (width - x) * 4;
            std::memcpy (d, dest + x, rest);
            std::memcpy (s, src + x, rest);
            some (d, s);
            std::memcpy (dest + x, d, rest);
        }
    }

    void blendArgbRow (juce::uint32* __restrict dest, const juce::uint32* __restrict src, int width)
    {
        // Two pixels per vector for the baseline build.
        blendArgbRowOf<2> (dest, src, width);
    }

   #if TEZMO_WIDE_VECTORS
    // The same rows for processors with AVX2 (which has SSSE3's byte shuffle).
    __attribute__ ((target ("avx2"))) void blendArgbRowAvx2 (juce::uint32* __restrict dest, const juce::uint32* __restrict src, int width)
    {
        // Four pixels per vector, for AVX2's wider registers.
        blendArgbRowOf<4> (dest, src, width);
    }

    __attribute__ ((target ("avx2"))) void rgbOntoArgbRowAvx2 (juce::uint32* __restrict dest, const juce::uint8* __restrict src, int width)
    {
        // Four pixels from each 16 bytes read (12 used), while the row has 16 more to read.
        using Bytes = juce::uint8 __attribute__ ((vector_size (16)));
        // The shuffle below fills every alpha byte with byte 0, and this OR overrides it with 255.
        constexpr Bytes opaque { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 };
        int x = 0;
        // A 16-byte load from pixel x reaches the first byte of pixel x + 5, so six pixels must
        // remain. Width 8 runs x = 0 only, since 4 + 6 > 8, and pixels 4 to 7 go to the plain row.
        for (; x + 6 <= width; x += 4, src += 12)
        {
            Bytes bytes;
            std::memcpy (&bytes, src, sizeof (bytes));
            const Bytes argb = __builtin_shufflevector (bytes, bytes, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0) | opaque;
            std::memcpy (dest + x, &argb, sizeof (argb));
        }
        rgbOntoArgbRow (dest + x, src, width - x);
    }
   #endif

   #pragma GCC diagnostic pop

    using BlendRow = void (*) (juce::uint32*, const juce::uint32*, int);
    using RgbOntoArgbRow = void (*) (juce::uint32*, const juce::uint8*, int);

    // Chosen once per putPixelsAt call, before the rows are walked, so one call uses one routine
    // throughout.
    BlendRow blendRowInUse()
    {
       #if TEZMO_WIDE_VECTORS
        if (wideVectorsInUse())
            return blendArgbRowAvx2;
       #endif
        return blendArgbRow;
    }

    RgbOntoArgbRow rgbOntoArgbRowInUse()
    {
       #if TEZMO_WIDE_VECTORS
        if (wideVectorsInUse())
            return rgbOntoArgbRowAvx2;
       #endif
        return rgbOntoArgbRow;
    }

    enum class RowKind { copy, rgbOntoArgb, argbOntoRgb, blend };

    // How a source of this format and kind goes onto a picture of that format, if it can here.
    bool rowKindFor (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, PixelKind kind, RowKind& row)
    {
        // The stride checks keep only tightly packed pixels, the layout the row routines assume.
        const bool destArgb = dest.pixelFormat == juce::Image::ARGB && dest.pixelStride == 4;
        const bool destRgb = dest.pixelFormat == juce::Image::RGB && dest.pixelStride == 3;
        const bool srcArgb = src.pixelFormat == juce::Image::ARGB && src.pixelStride == 4;
        const bool srcRgb = src.pixelFormat == juce::Image::RGB && src.pixelStride == 3;
        // An opaque ARGB source onto ARGB blends to itself, so it is copied. A translucent ARGB
        // source onto RGB, and any other pair, is refused so that the caller draws it the ordinary
        // way.
        if (destArgb && srcArgb)
            row = kind == PixelKind::opaque ? RowKind::copy : RowKind::blend;
        else if (destArgb && srcRgb)
            row = RowKind::rgbOntoArgb;
        else if (destRgb && srcRgb)
            row = RowKind::copy;
        else if (destRgb && srcArgb && kind == PixelKind::opaque)
            row = RowKind::argbOntoRgb;
        else
            return false;
        return true;
    }

    /** The state's clip as rectangles in the picture's pixels, and its whole-pixel offset; false
        when drawing under it is not a plain copy of rows. */
    bool plainTarget (const SavedState& state, const RectangleRegion*& region, juce::Point<int>& offset)
    {
        // A scale or rotation means source rows do not land one-to-one on picture rows.
        if (! state.transform.isOnlyTranslated || ! state.image.isValid())
            return false;
        offset = state.transform.offset;
        if (state.clip == nullptr)
        {
            region = nullptr;   // nothing shows
            return true;
        }
        // A clip of another kind, such as an edge table or a mask, cannot be walked as rectangles,
        // so the direct path is refused.
        region = dynamic_cast<const RectangleRegion*> (state.clip.get());
        return region != nullptr;
    }
}

bool DirectPixelsContext::putPixels (const juce::Image& source, juce::Rectangle<int> area, PixelKind kind)
{
    const RectangleRegion* region = nullptr;
    juce::Point<int> offset;
    // Here the state's own translation is the position, unlike putPixelsAt called from a grid.
    if (! plainTarget (*stack, region, offset))
        return false;
    return putPixelsAt (source, area, offset, kind);
}

bool DirectPixelsContext::putPixelsAt (const juce::Image& source, juce::Rectangle<int> area, juce::Point<int> at, PixelKind kind)
{
    // On a layout the row code does not expect, knownLayout is false and every call falls back.
    if (! knownLayout || ! source.isValid())
        return false;
    const auto& state = *stack;
    // A fill colour below full alpha would have to fade the image, which no row here does. An
    // image drawn onto itself could have rows overlap as they are copied. Both are refused.
    if (! state.image.isValid() || state.fillType.colour.getAlpha() != 255 || source.getPixelData() == state.image.getPixelData())
        return false;
    // A null clip shows nothing; reporting success keeps the caller from drawing it again through
    // the fallback.
    if (state.clip == nullptr)
        return true;   // nothing shows
    const auto* region = dynamic_cast<const RectangleRegion*> (state.clip.get());
    if (region == nullptr)
        return false;

    const juce::Image::BitmapData dest (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    RowKind row;
    if (! rowKindFor (dest, src, kind, row))
        return false;

    // Example: area (0, 0, 100, 50) on an 80 × 40 source becomes (0, 0, 80, 40), and placed at
    // (10, 5) on an 85 × 100 picture it becomes (10, 5, 75, 40).
    const auto target = (area.getIntersection (source.getBounds()) + at).getIntersection ({ dest.width, dest.height });
    const auto blendRow = blendRowInUse();
    const auto rgbRow = rgbOntoArgbRowInUse();
    for (auto r : region->clip)
    {
        r = r.getIntersection (target);
        if (r.isEmpty())
            continue;
        // Picture column minus the offset gives the source column; the source row is found the
        // same way below.
        const int sx = r.getX() - at.x;
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            auto* d = dest.getPixelPointer (r.getX(), y);
            const auto* s = src.getPixelPointer (sx, y - at.y);
            switch (row)
            {
                case RowKind::copy:        copyRow (d, s, r.getWidth(), dest.pixelStride); break;
                case RowKind::rgbOntoArgb: rgbRow (reinterpret_cast<juce::uint32*> (d), s, r.getWidth()); break;
                case RowKind::argbOntoRgb: opaqueArgbOntoRgbRow (d, reinterpret_cast<const juce::uint32*> (s), r.getWidth()); break;
                case RowKind::blend:
                    blendRow (reinterpret_cast<juce::uint32*> (d), reinterpret_cast<const juce::uint32*> (s), r.getWidth());
                    break;
            }
        }
    }
    return true;
}

std::optional<PixelGrid> DirectPixelsContext::getPixelGrid() const
{
    const auto& t = stack->transform;
    if (t.isOnlyTranslated)
        return PixelGrid { 1.0f, t.offset.toFloat() };
    const auto& m = t.complexTransform;
    // Only an equal, positive scale on both axes with no shear or rotation is a pixel grid;
    // anything else returns nullopt.
    if (t.isRotated || m.mat01 != 0.0f || m.mat10 != 0.0f || m.mat00 != m.mat11 || ! (m.mat00 > 0.0f))
        return std::nullopt;
    return PixelGrid { m.mat00, { m.mat02, m.mat12 } };
}

juce::RectangleList<int> DirectPixelsContext::getClipPixels() const
{
    const auto& state = *stack;
    // No clip means nothing is visible, so the list is empty.
    if (state.clip == nullptr)
        return {};
    if (const auto* region = dynamic_cast<const RectangleRegion*> (state.clip.get()))
        return region->clip;
    // Other regions give only their bounding box, which may cover more than actually shows.
    return state.clip->getClipBounds();
}

bool DirectPixelsContext::clearPixels (juce::Rectangle<int> area)
{
    const auto& state = *stack;
    const RectangleRegion* region = nullptr;
    juce::Point<int> offset;
    if (! plainTarget (state, region, offset))
        return false;
    // A null clip shows nothing, so nothing needs clearing.
    if (region == nullptr)
        return true;

    const juce::Image::BitmapData dest (state.image, juce::Image::BitmapData::readWrite);
    if (dest.pixelFormat != juce::Image::ARGB || dest.pixelStride != 4)
        return false;
    // The area is in drawing units, moved by the whole-pixel translation into picture pixels.
    const auto target = (area + offset).getIntersection ({ dest.width, dest.height });
    for (auto r : region->clip)
    {
        r = r.getIntersection (target);
        // An empty intersection leaves this loop without a pass; the memset zeroes all four
        // channels, leaving the pixels transparent.
        for (int y = r.getY(); y < r.getBottom(); ++y)
            std::memset (dest.getPixelPointer (r.getX(), y), 0, (size_t) r.getWidth() * 4);
    }
    return true;
}

void putImagePixels (juce::Graphics& g, const juce::Image& source, const juce::RectangleList<int>& areas, PixelKind kind)
{
    // Whether the context can put pixels does not depend on the area: it puts all or none.
    auto* direct = dynamic_cast<DirectPixelsContext*> (&g.getInternalContext());
    // The first area settles it. If it is refused, nothing has been drawn and the fallback draws
    // every area. If it is accepted, the others are put without checking what they return.
    if (direct != nullptr && ! areas.isEmpty() && direct->putPixels (source, areas.getRectangle (0), kind))
    {
        for (int i = 1; i < areas.getNumRectangles(); ++i)
            direct->putPixels (source, areas.getRectangle (i), kind);
        return;
    }
    drawImageInPieces (g, source, areas);
}

void putPixelsOnGrid (juce::Graphics& g, const juce::Image& source, const PixelGrid& grid,
                      const juce::RectangleList<int>& areas, PixelKind kind)
{
    auto* direct = dynamic_cast<DirectPixelsContext*> (&g.getInternalContext());
    const auto at = grid.corner();
    // The grid's corner is the position instead of the context's transform, so the source lands
    // one pixel per picture pixel even under an allowed scale.
    if (direct != nullptr && ! areas.isEmpty() && direct->putPixelsAt (source, areas.getRectangle (0), at, kind))
    {
        for (int i = 1; i < areas.getNumRectangles(); ++i)
            direct->putPixelsAt (source, areas.getRectangle (i), at, kind);
        return;
    }
    // The fallback draws the whole image through the inverse of the grid's transform, limited only
    // by the context's clip and not by the areas.
    if (! areas.isEmpty())
        g.drawImageTransformed (source, grid.unitsToPixels().inverted());
}

void drawImageInPieces (juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& pieces, int largest)
{
    // A piece outside the clip intersects it as empty, so its loops never run.
    const auto clip = g.getClipBounds();
    for (const auto& r : pieces)
    {
        const auto shown = r.getIntersection (clip);
        // The visible part is drawn in tiles of at most largest × largest. With largest 256, a 600
        // × 300 part gives tiles starting at x 0, 256 and 512 and at y 0 and 256, and the edge
        // tiles are cut to 88 wide and 44 high.
        for (int y = shown.getY(); y < shown.getBottom(); y += largest)
        {
            for (int x = shown.getX(); x < shown.getRight(); x += largest)
            {
                const auto piece = juce::Rectangle<int> (x, y, largest, largest).getIntersection (shown);
                // The source and destination rectangles are the same, so image pixels are drawn at
                // their own coordinates.
                g.drawImage (image, piece.getX(), piece.getY(), piece.getWidth(), piece.getHeight(),
                             piece.getX(), piece.getY(), piece.getWidth(), piece.getHeight());
            }
        }
    }
}

} // namespace tezmo::ui
