#include "UI/Pictures/PictureDecoders.h"

#include <cstring>
#include <limits>

// A strict reader of the BMP forms that image programs write, and nothing else:
// - headers: the 12-byte OS/2 core header, and the Windows headers of 40, 52, 56, 108 and 124
//   bytes (one plane; the fields past the masks, colour spaces and profiles, are not read);
// - uncompressed rows of 1, 4 or 8 bits (palette), 16 bits (5-5-5), 24 bits (BGR) and 32 bits
//   (BGR and a fourth byte taken as alpha, unless it is 0 everywhere);
// - bit-field masks with 16 and 32 bits: red, green and blue each one run of set bits, alpha
//   optional, none overlapping another, all inside the pixel;
// - run-length coded 8-bit and 4-bit pictures (bottom-up only), where pixels the runs skip stay
//   see-through and a run past the row's end is cut off there;
// - bottom-up rows, and top-down rows (negative height) for uncompressed and bit-field pictures.
// The palette holds the header's colour count (at most 2^bits) or 2^bits colours; a pixel
// pointing past it is black. The palette lies before the pixels, the pixels inside the file:
// every uncompressed row must be there, or the picture is refused. Everything else (embedded
// JPEG or PNG, alpha bit-field compression, the 64-byte OS/2 header, Huffman or 24-bit
// run-length coding, other bit depths) is refused.

namespace tezmo::pictures
{

namespace
{
    juce::uint32 u16 (const juce::uint8* p) noexcept { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); }
    juce::uint32 u32 (const juce::uint8* p) noexcept { return u16 (p) | (u16 (p + 2) << 16); }

    enum class Coding { rgb, rle8, rle4, bitFields };

    struct Layout
    {
        int width = 0, height = 0;
        bool topDown = false;
        int bits = 0;
        Coding coding = Coding::rgb;
        size_t paletteOffset = 0;
        int paletteEntries = 0, paletteEntryBytes = 4;
        juce::uint32 masks[4] {};   // red, green, blue, alpha
        size_t pixelOffset = 0;
        size_t rowBytes = 0;
    };

    // A mask's first set bit and its number of bits; false unless the set bits are one run.
    bool maskRun (juce::uint32 mask, int& shift, int& bits) noexcept
    {
        shift = bits = 0;
        if (mask == 0)
            return true;
        while ((mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        while ((mask & 1) != 0)
        {
            mask >>= 1;
            ++bits;
        }
        return mask == 0;
    }

    bool masksMakeSense (const juce::uint32 (&masks)[4], int pixelBits) noexcept
    {
        const juce::uint32 inside = pixelBits == 32 ? 0xffffffffu : (1u << pixelBits) - 1;
        juce::uint32 seen = 0;
        for (int i = 0; i < 4; ++i)
        {
            int shift = 0, bits = 0;
            if ((i < 3 && masks[i] == 0) || (masks[i] & ~inside) != 0 || (masks[i] & seen) != 0
                || ! maskRun (masks[i], shift, bits))
                return false;
            seen |= masks[i];
        }
        return true;
    }

    bool readLayout (const juce::uint8* d, size_t n, Layout& out) noexcept
    {
        if (n < 26 || d[0] != 'B' || d[1] != 'M')
            return false;

        const auto pixelOffset = (size_t) u32 (d + 10);
        const auto headerBytes = u32 (d + 14);
        size_t headerEnd = 14 + (size_t) headerBytes;
        juce::uint32 planes = 0, compression = 0, coloursUsed = 0;
        juce::int64 width = 0, height = 0;

        if (headerBytes == 12)
        {
            width = u16 (d + 18);
            height = u16 (d + 20);
            planes = u16 (d + 22);
            out.bits = (int) u16 (d + 24);
            out.paletteEntryBytes = 3;
            if (out.bits != 1 && out.bits != 4 && out.bits != 8 && out.bits != 24)
                return false;
        }
        else if (headerBytes == 40 || headerBytes == 52 || headerBytes == 56 || headerBytes == 108 || headerBytes == 124)
        {
            if (n < headerEnd)
                return false;
            width = (juce::int32) u32 (d + 18);
            height = (juce::int32) u32 (d + 22);
            planes = u16 (d + 26);
            out.bits = (int) u16 (d + 28);
            compression = u32 (d + 30);
            coloursUsed = u32 (d + 46);
            if (height < 0)
            {
                out.topDown = true;
                height = -height;
            }
        }
        else
        {
            return false;
        }

        if (planes != 1 || width <= 0 || height <= 0 || width > std::numeric_limits<int>::max()
            || height > std::numeric_limits<int>::max())
            return false;
        out.width = (int) width;
        out.height = (int) height;

        switch (compression)
        {
            case 0:
                if (out.bits != 1 && out.bits != 4 && out.bits != 8 && out.bits != 16 && out.bits != 24 && out.bits != 32)
                    return false;
                out.coding = Coding::rgb;
                if (out.bits == 16)
                    out.masks[0] = 0x7c00, out.masks[1] = 0x03e0, out.masks[2] = 0x001f;
                if (out.bits == 32)
                    out.masks[0] = 0xff0000, out.masks[1] = 0xff00, out.masks[2] = 0xff, out.masks[3] = 0xff000000;
                break;
            case 1:
            case 2:
                if (out.bits != (compression == 1 ? 8 : 4) || out.topDown)
                    return false;
                out.coding = compression == 1 ? Coding::rle8 : Coding::rle4;
                break;
            case 3:
                if (out.bits != 16 && out.bits != 32)
                    return false;
                out.coding = Coding::bitFields;
                if (headerBytes == 40)
                {
                    // The three masks follow the header.
                    if (n < headerEnd + 12)
                        return false;
                    for (int i = 0; i < 3; ++i)
                        out.masks[i] = u32 (d + headerEnd + 4 * (size_t) i);
                    headerEnd += 12;
                }
                else
                {
                    for (int i = 0; i < 3; ++i)
                        out.masks[i] = u32 (d + 54 + 4 * (size_t) i);
                    out.masks[3] = headerBytes >= 56 ? u32 (d + 66) : 0;
                }
                if (! masksMakeSense (out.masks, out.bits))
                    return false;
                break;
            default:
                return false;
        }

        size_t paletteEnd = headerEnd;
        if (out.bits <= 8)
        {
            const juce::uint32 most = 1u << out.bits;
            if (coloursUsed > most)
                return false;
            out.paletteEntries = (int) (coloursUsed != 0 ? coloursUsed : most);
            out.paletteOffset = headerEnd;
            paletteEnd = headerEnd + (size_t) out.paletteEntries * (size_t) out.paletteEntryBytes;
        }
        if (pixelOffset < paletteEnd || pixelOffset >= n)
            return false;
        out.pixelOffset = pixelOffset;

        if (out.coding == Coding::rgb || out.coding == Coding::bitFields)
        {
            const auto rowBytes = ((juce::uint64) out.width * (juce::uint64) out.bits + 31) / 32 * 4;
            if (rowBytes > n || rowBytes * (juce::uint64) out.height > n - pixelOffset)
                return false;
            out.rowBytes = (size_t) rowBytes;
        }
        return true;
    }

    struct Palette
    {
        juce::uint8 rgba[256][4] {};
        int entries = 0;

        Palette (const juce::uint8* d, const Layout& layout)
        {
            entries = layout.paletteEntries;
            for (int i = 0; i < entries; ++i)
            {
                const auto* p = d + layout.paletteOffset + (size_t) i * (size_t) layout.paletteEntryBytes;
                rgba[i][0] = p[2];
                rgba[i][1] = p[1];
                rgba[i][2] = p[0];
                rgba[i][3] = 255;
            }
        }

        void put (int index, juce::uint8* out) const noexcept
        {
            static const juce::uint8 black[4] { 0, 0, 0, 255 };
            std::memcpy (out, index < entries ? rgba[index] : black, 4);
        }
    };

    struct Channel
    {
        juce::uint32 mask = 0;
        int shift = 0, bits = 0;

        explicit Channel (juce::uint32 m) : mask (m) { maskRun (m, shift, bits); }

        juce::uint8 of (juce::uint32 pixel) const noexcept
        {
            const auto value = (pixel & mask) >> shift;
            if (bits >= 8)
                return (juce::uint8) (value >> (bits - 8));
            return (juce::uint8) (value * 255 / ((1u << bits) - 1));
        }
    };

    bool readRows (const juce::uint8* d, const Layout& layout, const RgbaCanvas& canvas, const std::atomic<bool>* stop)
    {
        const Palette palette (d, layout);
        const Channel red (layout.masks[0]), green (layout.masks[1]), blue (layout.masks[2]), alpha (layout.masks[3]);
        bool anyAlpha = false;

        for (int y = 0; y < layout.height; ++y)
        {
            if (stopped (stop))
                return false;

            const auto fileRow = layout.topDown ? y : layout.height - 1 - y;
            const auto* src = d + layout.pixelOffset + (size_t) fileRow * layout.rowBytes;
            auto* out = canvas.row (y);

            for (int x = 0; x < layout.width; ++x, out += 4)
            {
                switch (layout.bits)
                {
                    case 1:  palette.put ((src[x >> 3] >> (7 - (x & 7))) & 1, out); break;
                    case 4:  palette.put ((src[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 15, out); break;
                    case 8:  palette.put (src[x], out); break;
                    case 24:
                        out[0] = src[3 * x + 2];
                        out[1] = src[3 * x + 1];
                        out[2] = src[3 * x];
                        out[3] = 255;
                        break;
                    default:
                    {
                        const auto pixel = layout.bits == 16 ? u16 (src + 2 * x) : u32 (src + 4 * x);
                        out[0] = red.of (pixel);
                        out[1] = green.of (pixel);
                        out[2] = blue.of (pixel);
                        out[3] = alpha.bits > 0 ? alpha.of (pixel) : 255;
                        anyAlpha = anyAlpha || out[3] != 0;
                        break;
                    }
                }
            }
        }

        // An alpha channel that is 0 everywhere is an unused fourth byte, not a see-through picture.
        if (alpha.bits > 0 && ! anyAlpha)
            for (int y = 0; y < layout.height; ++y)
                for (int x = 0; x < layout.width; ++x)
                    canvas.row (y)[4 * x + 3] = 255;
        return true;
    }

    bool readRuns (const juce::uint8* d, size_t n, const Layout& layout, const RgbaCanvas& canvas,
                   const std::atomic<bool>* stop)
    {
        const Palette palette (d, layout);
        const bool eightBit = layout.coding == Coding::rle8;
        int x = 0, row = 0;   // row counts from the bottom

        // Called only while x is inside the row and the row inside the picture.
        const auto put = [&] (int index)
        {
            palette.put (index, canvas.row (layout.height - 1 - row) + 4 * (size_t) x);
            ++x;
        };

        size_t pos = layout.pixelOffset;
        while (pos + 2 <= n && row < layout.height)
        {
            const int count = d[pos], value = d[pos + 1];
            pos += 2;

            if (count > 0)
            {
                // A run of one index, or of two alternating ones for 4 bits, cut at the row's end.
                const int shown = juce::jmin (count, juce::jmax (0, layout.width - x));
                for (int i = 0; i < shown; ++i)
                    put (eightBit ? value : ((i & 1) != 0 ? value & 15 : value >> 4));
                continue;
            }

            if (value == 0)   // end of line
            {
                x = 0;
                ++row;
                if (stopped (stop))
                    return false;
            }
            else if (value == 1)   // end of picture
            {
                break;
            }
            else if (value == 2)   // move right and up
            {
                if (pos + 2 > n)
                    break;
                x = juce::jmin (layout.width, x + d[pos]);
                row = juce::jmin (layout.height, row + d[pos + 1]);
                pos += 2;
                if (stopped (stop))
                    return false;
            }
            else   // that many indices as they stand, padded to a whole 16-bit word
            {
                const size_t bytes = eightBit ? (size_t) value : ((size_t) value + 1) / 2;
                if (bytes > n - pos)
                    break;
                for (int i = 0; i < value && x < layout.width; ++i)
                    put (eightBit ? d[pos + (size_t) i] : ((i & 1) != 0 ? d[pos + (size_t) i / 2] & 15 : d[pos + (size_t) i / 2] >> 4));
                pos += bytes + (bytes & 1);
            }
        }
        return true;
    }
}

bool bmpCanvas (const juce::uint8* data, size_t numBytes, int& width, int& height) noexcept
{
    Layout layout;
    if (! readLayout (data, numBytes, layout))
        return false;
    width = layout.width;
    height = layout.height;
    return true;
}

juce::Image decodeBmp (const juce::uint8* data, size_t numBytes, const PictureLimits& limits,
                       const std::atomic<bool>* stop)
{
    Layout layout;
    if (! readLayout (data, numBytes, layout) || ! pictureCanvasFits (layout.width, layout.height, limits))
        return {};

    RgbaCanvas canvas (layout.width, layout.height);
    if (! canvas.isValid())
        return {};

    const bool read = layout.coding == Coding::rle8 || layout.coding == Coding::rle4
                          ? readRuns (data, numBytes, layout, canvas, stop)
                          : readRows (data, layout, canvas, stop);
    return read ? canvas.finish() : juce::Image();
}

} // namespace tezmo::pictures
