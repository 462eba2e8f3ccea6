// The still-picture decoders behind every picture the program shows: each form of PNG, JPEG and
// BMP comes out with its own pixels the right way up, the forms and files they refuse give no
// picture (and, where the header is at fault, fail the header check too), and a stop between
// rows gives no picture.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "PictureFiles.h"
#include "TestImages.h"
#include "UI/Pictures/PictureDecoders.h"
#include "UI/Pictures/PictureReader.h"

#include <cstdlib>
#include <vector>

using namespace tezmo;
using namespace tezmo::test::picturefiles;

namespace
{
    // Shared by most tests here for both decodePicture and pictureHeaderFits, so a file the
    // decoder refuses is judged against the same bounds by the header check.
    constexpr PictureLimits limits { 1 << 20, 256, 256 * 256, 0 };

    // Straight (not premultiplied) ARGB.
    constexpr juce::uint32 red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff, white = 0xffffffff,
                           black = 0xff000000, yellow = 0xffffff00, clear = 0;

    // Concatenates the samples the given number of times: one 3-byte RGB sample repeated 128 times
    // gives 384 bytes, eight rows of a 16-pixel-wide picture.
    Bytes repeat (const std::vector<std::uint8_t>& samples, int times)
    {
        Bytes out;
        for (int i = 0; i < times; ++i)
            out.insert (out.end(), samples.begin(), samples.end());
        return out;
    }

    // A JPEG whose top half is one colour and bottom half another, each half whole blocks.
    Bytes halvesJpeg (int components, const std::vector<std::uint8_t>& top, const std::vector<std::uint8_t>& bottom,
                      bool progressive = false, bool arithmetic = false)
    {
        Jpeg spec;
        // With 16 x 16 pixels, 16 * 8 = 128 pixels per colour make each half exactly eight rows,
        // one row of 8 x 8 blocks, so the colour boundary falls on a block edge.
        spec.width = spec.height = 16;
        spec.components = components;
        spec.pixels = repeat (top, 16 * 8);
        const auto lower = repeat (bottom, 16 * 8);
        spec.pixels.insert (spec.pixels.end(), lower.begin(), lower.end());
        spec.progressive = progressive;
        spec.arithmetic = arithmetic;
        return jpegFile (spec);
    }

    // A negative height asks for a top-down file, so the rows are built from the height's
    // magnitude; the samples are still listed bottom row first.
    Bmp bmp (int width, int height, int bits, const std::vector<std::uint32_t>& samplesFromBottom)
    {
        Bmp spec;
        spec.width = width;
        spec.height = height;
        spec.bits = (std::uint16_t) bits;
        spec.pixels = bmpRows (width, std::abs (height), bits, samplesFromBottom);
        return spec;
    }

    Bmp withPalette (Bmp spec, std::vector<std::uint32_t> palette)
    {
        spec.palette = std::move (palette);
        // The header's colour count follows the palette, so an empty palette gives a count of
        // zero.
        spec.coloursUsed = (std::uint32_t) spec.palette.size();
        return spec;
    }

    // Sets header size, compression code and channel masks together: the bit-field cases pass all
    // three, as in 124, 3 and four masks for the V5 case.
    Bmp with (Bmp spec, std::uint32_t headerBytes, std::uint32_t compression, std::vector<std::uint32_t> masks)
    {
        spec.headerBytes = headerBytes;
        spec.compression = compression;
        spec.masks = std::move (masks);
        return spec;
    }

    struct Expected
    {
        int width, height;
        // Listing fewer pixels than width times height checks only that many from the top-left, as
        // the JPEG cases do with one colour.
        std::vector<juce::uint32> pixels;   // row by row from the top; empty: only the size is checked
        int tolerance = 0;                  // per channel, for lossy files
    };

    // The pixels as straight ARGB; translucent pixels go through premultiplication, so their
    // colour is compared loosely.
    void expectPixels (const juce::Image& image, const Expected& expected, const char* what)
    {
        // An ASSERT here returns from this helper only, so the calling loop moves on to the next
        // case after a wrong size.
        ASSERT_TRUE (image.isValid()) << what;
        ASSERT_EQ (image.getWidth(), expected.width) << what;
        ASSERT_EQ (image.getHeight(), expected.height) << what;
        for (size_t i = 0; i < expected.pixels.size(); ++i)
        {
            // Pixels are indexed row by row: with width 3, index 4 is x = 1, y = 1.
            const int x = (int) i % expected.width, y = (int) i / expected.width;
            const auto got = image.getPixelAt (x, y).getARGB(), want = expected.pixels[i];
            const int alpha = (int) (want >> 24);
            // Opaque pixels use the case's tolerance, fully clear ones compare alpha exactly, and
            // translucent ones get 3 more because their colour is stored premultiplied and rounds
            // on the way back.
            const int tolerance = alpha == 255 ? expected.tolerance : alpha == 0 ? 0 : expected.tolerance + 3;
            // Shifts 0, 8 and 16 are blue, green and red; 24 is alpha, the only byte checked for a
            // see-through pixel.
            for (int shift = 0; shift < 32; shift += 8)
            {
                const int a = (int) ((got >> shift) & 0xff), b = (int) ((want >> shift) & 0xff);
                if (alpha == 0 && shift < 24)
                    continue;   // a see-through pixel has no colour
                EXPECT_LE (std::abs (a - b), tolerance) << what << ": pixel " << x << ", " << y << " is "
                                                        << juce::String::toHexString ((int) got) << ", not "
                                                        << juce::String::toHexString ((int) want);
            }
        }
    }
}

TEST (PictureDecoders, EachFormReadsToItsPixelsTheRightWayUp)
{
    // Every case is decoded and must also pass the header check, so a file the decoder reads is
    // never refused by pictureHeaderFits.
    std::vector<std::uint32_t> gradientPixels;
    Bytes gradientRows;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
        {
            // Red grows with x and green with y, so no two pixels of the 9 x 9 gradient are alike
            // and a pixel that an interlace pass puts in the wrong place shows up; x = 8, y = 8
            // gives 224, 224, 64.
            const std::uint8_t r = (std::uint8_t) (x * 28), g = (std::uint8_t) (y * 28), b = (std::uint8_t) (x * y);
            gradientRows.insert (gradientRows.end(), { r, g, b, 255 });
            // The expected pixel packs the same three bytes as opaque ARGB, keeping rows and
            // expectations in step.
            gradientPixels.push_back (0xff000000u | (juce::uint32) (r << 16) | (juce::uint32) (g << 8) | b);
        }

    Png rgba;
    rgba.width = 3;
    rgba.height = 2;
    // Six RGBA pixels: the fourth has alpha 0 and is expected clear; the fifth, 200, 100, 50 at
    // alpha 128, is expected as 0x80c86432 and compared with the looser translucent tolerance.
    rgba.rows = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 0, 200, 100, 50, 128, 255, 255, 255, 255 };

    Png palette;
    palette.width = 4;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 2;
    palette.rows = { 0x1b };   // indices 0, 1, 2, 3
    palette.palette = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9 };
    // Only the first two palette entries get an alpha, 0 and 128; the third and fourth are
    // expected opaque blue and 0xff090909.
    palette.transparency = { 0, 128 };

    Png gray;
    gray.width = 2;
    gray.colourType = PNG_COLOR_TYPE_GRAY;
    // Gray level 0x80 is expected as the opaque colour 0xff808080.
    gray.rows = { 0x00, 0x80 };

    Png grayBits;
    grayBits.width = 10;
    grayBits.colourType = PNG_COLOR_TYPE_GRAY;
    grayBits.bitDepth = 1;
    grayBits.rows = { 0xa5, 0x40 };   // 1 0 1 0 0 1 0 1 0 1
    grayBits.transparency = { 0, 1 }; // white is see-through

    Png sixteen;
    sixteen.width = 2;
    sixteen.colourType = PNG_COLOR_TYPE_RGB;
    sixteen.bitDepth = 16;
    // Each 16-bit sample is expected to keep its high byte: 0xabcd, 0x1234, 0xff00 give 0xffab12ff
    // and 0x0001, 0x8000, 0xffff give 0xff0080ff, compared with no tolerance.
    sixteen.rows = { 0xab, 0xcd, 0x12, 0x34, 0xff, 0x00, 0x00, 0x01, 0x80, 0x00, 0xff, 0xff };

    Png interlaced;
    interlaced.width = interlaced.height = 9;
    interlaced.interlaced = true;
    interlaced.rows = gradientRows;

    Png interlacedGray;
    interlacedGray.width = 3;
    interlacedGray.height = 2;
    interlacedGray.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    interlacedGray.bitDepth = 16;
    interlacedGray.interlaced = true;
    // Four bytes per pixel, gray then alpha: 0xffff gray at full alpha is white, 0x8000 at alpha 0
    // is clear, and 0x1000 at full alpha gives 0xff101010.
    interlacedGray.rows = { 0xff, 0x00, 0xff, 0xff, 0x00, 0x00, 0xff, 0xff, 0x80, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x10, 0x00, 0xff, 0xff };

    // BMP samples from the bottom row up; 2 x 2 pictures put red and green at the top.
    const std::vector<std::uint32_t> bgrBottomUp { 0x0000ff, 0xffffff, 0xff0000, 0x00ff00 };
    // The bottom-up samples list blue and white first, then red and green, so the top row read
    // back must be red and green.
    const std::vector<juce::uint32> topRedGreen { red, green, blue, white };

    // The placeholder pixels from bmp are replaced below by run-length data; pixels that data
    // never reaches are expected clear, not palette black.
    Bmp rle8 = withPalette (bmp (4, 2, 8, { 0, 0, 0, 0, 0, 0, 0, 0 }), { 0x000000, 0xff0000, 0x00ff00 });
    rle8.compression = 1;
    // The bottom row is written first, so the two reds land on the second row shown and the
    // skipped pixel and the green on the first.
    rle8.pixels = { 2, 1, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1 };   // two reds, end of line; skip one, one green; end

    Bmp rle4 = withPalette (bmp (6, 1, 4, { 0, 0, 0, 0, 0, 0 }), { 0x000000, 0xff0000, 0x00ff00, 0x0000ff, 0xffffff, 0x808080 });
    rle4.compression = 2;
    // Indices 1 2 3 0 then 4 5 map to red, green, blue, black, white and 0xff808080.
    rle4.pixels = { 0, 4, 0x12, 0x30, 2, 0x45, 0, 1 };   // indices 1 2 3 0 as they stand, then a run of 4 5

    Bmp core = withPalette (bmp (2, 1, 8, { 1, 2 }), {});
    core.headerBytes = 12;
    // With a colour count of 0 the palette size follows the bit depth, 2^8 = 256 entries, so all
    // 256 are supplied with red at index 1 and blue at index 2.
    core.coloursUsed = 0;
    for (std::uint32_t i = 0; i < 256; ++i)
        core.palette.push_back (i == 1 ? 0xff0000 : i == 2 ? 0x0000ff : 0);

    struct Case
    {
        const char* what;
        Bytes file;
        Expected expected;
    };
    const Case cases[] = {
        { "PNG, 8-bit RGBA", pngFile (rgba), { 3, 2, { red, green, blue, clear, 0x80c86432, white } } },
        { "PNG, 2-bit palette with transparency", pngFile (palette), { 4, 1, { clear, 0x8000ff00, blue, 0xff090909 } } },
        { "PNG, 8-bit gray", pngFile (gray), { 2, 1, { black, 0xff808080 } } },
        { "PNG, 1-bit gray with a see-through level", pngFile (grayBits),
          { 10, 1, { clear, black, clear, black, black, clear, black, clear, black, clear } } },
        { "PNG, 16-bit RGB", pngFile (sixteen), { 2, 1, { 0xffab12ff, 0xff0080ff } } },
        { "PNG, interlaced RGBA", pngFile (interlaced), { 9, 9, gradientPixels } },
        { "PNG, interlaced 16-bit gray and alpha", pngFile (interlacedGray),
          { 3, 2, { white, black, clear, black, white, 0xff101010 } } },

        { "JPEG, baseline", halvesJpeg (3, { 255, 0, 0 }, { 0, 0, 255 }), { 16, 16, { red }, 3 } },
        { "JPEG, progressive", halvesJpeg (3, { 0, 255, 0 }, { 255, 255, 255 }, true), { 16, 16, { green }, 3 } },
        { "JPEG, arithmetic-coded", halvesJpeg (3, { 0, 0, 255 }, { 0, 0, 0 }, false, true), { 16, 16, { blue }, 3 } },
        { "JPEG, arithmetic-coded progressive", halvesJpeg (3, { 255, 255, 255 }, { 0, 0, 0 }, true, true),
          { 16, 16, { white }, 3 } },
        { "JPEG, grayscale", halvesJpeg (1, { 128 }, { 0 }), { 16, 16, { 0xff808080 }, 3 } },
        { "JPEG, CMYK as Adobe writes it", halvesJpeg (4, { 255, 0, 0, 255 }, { 0, 0, 0, 0 }), { 16, 16, { red }, 3 } },
        { "JPEG, progressive with 150 scans", jpegWithScans (150), { 8, 8, { 0xff808080 }, 3 } },

        { "BMP, 24-bit bottom-up", bmpFile (bmp (2, 2, 24, bgrBottomUp)), { 2, 2, topRedGreen } },
        { "BMP, 24-bit top-down", bmpFile (bmp (2, -2, 24, { 0xff0000, 0x00ff00, 0x0000ff, 0xffffff })), { 2, 2, topRedGreen } },
        { "BMP, 32-bit with an unused fourth byte", bmpFile (bmp (2, 2, 32, bgrBottomUp)), { 2, 2, topRedGreen } },
        { "BMP, 32-bit with alpha in the fourth byte", bmpFile (bmp (2, 1, 32, { 0x80ff0000, 0x0000ff00 })),
          { 2, 1, { 0x80ff0000, clear } } },
        { "BMP, 32-bit bit fields with alpha (V5 header)",
          bmpFile (with (bmp (2, 1, 32, { 0xff0000ff, 0x00ff0000 }), 124, 3, { 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000 })),
          { 2, 1, { red, clear } } },
        { "BMP, 16-bit 5-5-5", bmpFile (bmp (4, 1, 16, { 0x7c00, 0x03e0, 0x001f, 0x4210 })), { 4, 1, { red, green, blue, 0xff838383 } } },
        { "BMP, 16-bit 5-6-5 bit fields", bmpFile (with (bmp (4, 1, 16, { 0xf800, 0x07e0, 0x001f, 0xffff }), 40, 3, { 0xf800, 0x07e0, 0x001f })),
          { 4, 1, { red, green, blue, white } } },
        { "BMP, 8-bit palette", bmpFile (withPalette (bmp (2, 2, 8, { 2, 3, 0, 1 }), { 0xff0000, 0x00ff00, 0x0000ff, 0xffffff })),
          { 2, 2, topRedGreen } },
        { "BMP, 4-bit palette with an index past it", bmpFile (withPalette (bmp (3, 1, 4, { 1, 2, 15 }), { 0xffffff, 0xff0000, 0x00ff00 })),
          { 3, 1, { red, green, black } } },
        { "BMP, 1-bit palette", bmpFile (withPalette (bmp (9, 1, 1, { 1, 0, 1, 0, 1, 0, 1, 0, 1 }), { 0x000000, 0xffffff })),
          { 9, 1, { white, black, white, black, white, black, white, black, white } } },
        { "BMP, OS/2 core header", bmpFile (core), { 2, 1, { red, blue } } },
        { "BMP, 8-bit run-length", bmpFile (rle8), { 4, 2, { clear, green, clear, clear, red, red, clear, clear } } },
        { "BMP, 4-bit run-length", bmpFile (rle4), { 6, 1, { red, green, blue, black, white, 0xff808080 } } },
    };

    for (const auto& c : cases)
    {
        // Each case must decode to its expected pixels and pass the header check with the same
        // limits.
        const auto image = decodePicture (c.file.data(), c.file.size(), limits);
        expectPixels (image, c.expected, c.what);
        EXPECT_TRUE (pictureHeaderFits (c.file.data(), c.file.size(), limits)) << c.what;
    }

    // The two halves of a JPEG stay where they were.
    const auto halves = halvesJpeg (3, { 255, 0, 0 }, { 0, 0, 255 });
    // The case table checks only the top half's first pixel; this clip checks the bottom half's
    // first pixel, at (0, 8), is blue, so the halves are neither swapped nor flipped.
    const auto image = decodePicture (halves.data(), halves.size(), limits);
    expectPixels (image.getClippedImage ({ 0, 8, 16, 8 }), { 16, 8, { blue }, 3 }, "JPEG, bottom half");
}

// The blocks of blocksJpeg as a picture of side-pixel blocks, given column by column in rows
// from the top.
Expected blockPixels (int columns, const std::vector<juce::uint32>& blocks, int side)
{
    // With 3 columns, six blocks and side 8 the picture is 24 x 16, and pixel (17, 9) takes block
    // 1 * 3 + 2 = 5.
    const int rows = (int) blocks.size() / columns;
    Expected expected { columns * side, rows * side, {}, 3 };
    for (int y = 0; y < rows * side; ++y)
        for (int x = 0; x < columns * side; ++x)
            expected.pixels.push_back (blocks[(size_t) ((y / side) * columns + x / side)]);
    return expected;
}

TEST (PictureDecoders, JpegsAreTurnedAsTheirExifOrientationSays)
{
    // The stored blocks, red green blue over white black yellow, as a viewer shows them.
    struct Case
    {
        std::uint16_t orientation;
        // Three columns as stored; two for orientations 5 to 8, where the turn swaps width and
        // height.
        int columns;
        std::vector<juce::uint32> blocks;
    };
    const std::vector<juce::uint32> asStored { red, green, blue, white, black, yellow };
    // For 6 the stored rows red green blue over white black yellow turn a quarter clockwise: the
    // left column read upward, white then red, becomes the top row.
    const Case cases[] = {
        { 1, 3, asStored },
        { 2, 3, { blue, green, red, yellow, black, white } },
        { 3, 3, { yellow, black, white, blue, green, red } },
        { 4, 3, { white, black, yellow, red, green, blue } },
        { 5, 2, { red, white, green, black, blue, yellow } },
        { 6, 2, { white, red, black, green, yellow, blue } },
        { 7, 2, { yellow, blue, black, green, white, red } },
        { 8, 2, { blue, yellow, green, black, red, white } },
    };
    for (const auto& c : cases)
        for (const bool bigEndian : { false, true })
        {
            Exif exif;
            exif.orientation = c.orientation;
            exif.bigEndian = bigEndian;
            // blocksJpeg lays out three columns by two rows of side-pixel blocks: with side 520 it
            // gives the 1560 x 1040 photo of the next test.
            const auto file = blocksJpeg (8, exif);
            const auto what = "orientation " + std::to_string (c.orientation) + (bigEndian ? ", big-endian" : "");
            const auto expected = blockPixels (c.columns, c.blocks, 8);
            expectPixels (decodePicture (file.data(), file.size(), limits), expected, what.c_str());
            // The header check sees the canvas as it is shown.
            int width = 0, height = 0;
            // jpegCanvas reports the size after the turn: for orientations 5 to 8 that is 16 wide
            // and 24 high.
            EXPECT_TRUE (pictures::jpegCanvas (file.data(), file.size(), width, height)) << what;
            EXPECT_EQ (juce::Point<int> (width, height), juce::Point<int> (expected.width, expected.height)) << what;
        }

    // The EXIF segment that counts may come after an XMP one.
    {
        Exif exif;
        exif.orientation = 6;
        const Bytes xmp { 'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e', '.', 'c', 'o', 'm', '/', 0 };
        const auto file = withApp1 (blocksJpeg (8, exif), xmp);
        // The expectation reuses cases[5], orientation 6, so the EXIF segment after the XMP one
        // must still take effect.
        expectPixels (decodePicture (file.data(), file.size(), limits), blockPixels (2, cases[5].blocks, 8), "after XMP");
    }

    // Anything odd in the first EXIF block: shown as stored, whatever a later one says.
    const auto exifWith = [] (auto change)
    {
        Exif exif;
        exif.orientation = 6;
        change (exif);
        return exifPayload (exifTiff (exif));
    };
    const auto cut = [] (Bytes bytes, size_t keep) { bytes.resize (keep); return bytes; };
    const auto sound = exifWith ([] (Exif&) {});
    auto unknownOrder = sound;
    // The first six payload bytes come before the TIFF header, so byte 6 is the first byte of the
    // byte-order mark.
    unknownOrder[6] = 'X';
    Exif turned;
    turned.orientation = 6;
    // A sound orientation-6 block that each odd payload is put in front of: the result must still
    // be shown as stored, so only the first EXIF block is read.
    const auto turnedLater = blocksJpeg (8, turned);

    struct Odd
    {
        const char* what;
        Bytes payload;
    };
    // The cut lengths count the six-byte prefix, then TIFF's 8-byte header, 2-byte entry count and
    // 12-byte entries.
    const Odd odd[] = {
        { "orientation 0", exifWith ([] (Exif& e) { e.orientation = 0; }) },
        { "orientation 9", exifWith ([] (Exif& e) { e.orientation = 9; }) },
        { "the orientation as a LONG", exifWith ([] (Exif& e) { e.orientationType = 4; }) },
        { "two orientation values", exifWith ([] (Exif& e) { e.orientationCount = 2; }) },
        { "not 42 after the byte order", exifWith ([] (Exif& e) { e.magic = 43; }) },
        { "an unknown byte order", unknownOrder },
        { "the directory past the segment's end", exifWith ([] (Exif& e) { e.directoryOffset = 4000; }) },
        { "the directory at the block's last byte", exifWith ([] (Exif& e) { e.directoryOffset = 43; }) },
        { "the directory inside the TIFF header", exifWith ([] (Exif& e) { e.directoryOffset = 4; }) },
        { "more entries than the segment holds", exifWith ([] (Exif& e) { e.entryCount = 200; }) },
        { "the segment cut inside the orientation entry", cut (sound, 6 + 8 + 2 + 12 + 6) },
        { "the segment cut inside the TIFF header", cut (sound, 6 + 7) },
    };
    for (const auto& c : odd)
    {
        const auto file = withApp1 (turnedLater, c.payload);
        // jpegOrientation falls back to 1 for every odd block, and the decode matches the stored
        // three-column layout.
        EXPECT_EQ (pictures::jpegOrientation (file.data(), file.size()), 1) << c.what;
        expectPixels (decodePicture (file.data(), file.size(), limits), blockPixels (3, asStored, 8), c.what);
    }
}

TEST (PictureDecoders, APhonePhotoShownSmallIsDecodedAtAFractionOfItsSizeAndTurned)
{
    // 1560 x 1040 stored, a quarter turn to show: a board picture decodes it at a quarter of its
    // size (390 x 260, turned a band of rows at a time, the last band short), then scales it to
    // 256 pixels on the longer side.
    Exif exif;
    exif.orientation = 6;
    // Three columns by two rows of 520-pixel blocks make the photo 1560 x 1040 as stored.
    const auto photo = blocksJpeg (520, exif);

    test::AllocationCounter counter;
    const auto image = decodePicture (photo.data(), photo.size(), pictureLimits::boardIcon);
    // A full canvas would be 1560 * 1040 * 4 = 6,489,600 bytes; no single allocation may reach an
    // eighth of it, 811,200, while a 390 x 260 canvas needs 405,600.
    EXPECT_LT (counter.largest(), 1560u * 1040 * 4 / 8);

    ASSERT_TRUE (image.isValid());
    // After the turn the decode is 260 x 390; scaling 390 down to 256 makes the width 260 * 256 /
    // 390 = 170.7, which is expected as 171.
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 171, 256));
    const std::vector<juce::uint32> shown { white, red, black, green, yellow, blue };
    for (size_t i = 0; i < shown.size(); ++i)
    {
        // Samples each block's centre, at a quarter or three quarters of the width and a sixth,
        // half or five sixths of the height: block 3 is read at (128, 128).
        const int x = (int) ((i % 2) * 2 + 1) * image.getWidth() / 4, y = (int) ((i / 2) * 2 + 1) * image.getHeight() / 6;
        const auto got = image.getPixelAt (x, y).getARGB();
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR ((int) ((got >> shift) & 0xff), (int) ((shown[i] >> shift) & 0xff), 4) << "block " << i;
    }

    // Every pixel of the quarter-size decode lands where a quarter turn clockwise takes it, the
    // short last band's too: stored (x, y) is shown at (260 - 1 - y, x).
    auto quarter = pictureLimits::boardIcon;
    // Keeping the longer side at 390, the quarter-size decode's own, lets the plain and turned
    // decodes be compared pixel for pixel.
    quarter.scaleDownToSide = 390;
    const auto stored = blocksJpeg (520, {});
    const auto asStored = decodePicture (stored.data(), stored.size(), quarter);
    const auto turned = decodePicture (photo.data(), photo.size(), quarter);
    ASSERT_EQ (asStored.getBounds(), juce::Rectangle<int> (0, 0, 390, 260));
    ASSERT_EQ (turned.getBounds(), juce::Rectangle<int> (0, 0, 260, 390));
    int misplaced = 0;
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 390; ++x)
            misplaced += asStored.getPixelAt (x, y) != turned.getPixelAt (260 - 1 - y, x) ? 1 : 0;
    EXPECT_EQ (misplaced, 0);
}

TEST (PictureDecoders, RefusedFormsAndHostileFilesGiveNoPicture)
{
    const auto direct24 = bmp (2, 2, 24, { 1, 2, 3, 4 });
    const auto paletted8 = withPalette (bmp (2, 2, 8, { 0, 1, 1, 0 }), { 0, 0xffffff });
    const auto direct32 = bmp (2, 2, 32, { 1, 2, 3, 4 });
    const auto direct16 = bmp (2, 2, 16, { 1, 2, 3, 4 });

    // changed edits a spec and builds its file; cut drops bytes from the end; patched overwrites
    // bytes in place, keeping the file's size.
    const auto changed = [] (Bmp spec, auto change) { change (spec); return bmpFile (spec); };
    const auto cut = [] (Bytes file, size_t bytes) { file.resize (file.size() - bytes); return file; };
    const auto patched = [] (Bytes file, size_t at, std::initializer_list<std::uint8_t> bytes)
    {
        std::copy (bytes.begin(), bytes.end(), file.begin() + (long) at);
        return file;
    };
    // The same for a PNG, with its chunks' checksums made right again.
    const auto patchedPng = [&] (const Bytes& file, size_t at, std::initializer_list<std::uint8_t> bytes)
    {
        auto out = patched (file, at, bytes);
        // Checksums are made right after a patch, so the PNG is refused for the patched field and
        // not for a checksum; the wrong-checksum case uses patched alone.
        fixPngChecksums (out);
        return out;
    };

    Png plain;
    plain.width = plain.height = 4;
    plain.rows = Bytes (64, 0x40);
    const auto png = pngFile (plain);
    const auto jpeg = halvesJpeg (3, { 255, 0, 0 }, { 0, 0, 255 });

    struct Case
    {
        const char* what;
        Bytes file;
        // True only where pictureHeaderFits must accept a file that decodePicture still refuses.
        bool headerFits;   // the header itself is sound, the data is not
    };
    // PNG offsets follow its layout: 12 is the first chunk's type, 16 and 20 the width and height,
    // 24 and 25 bit depth and colour type, 27 the filter method and 29 the header's checksum.
    const Case cases[] = {
        { "BMP, 677 bytes: palette past the end, pixels inside the header", hostileBmp677(), false },
        { "BMP, palette count of 2^30", changed (paletted8, [] (Bmp& s) { s.coloursUsed = 0x40000000; }), false },
        { "BMP, palette past the pixel offset", changed (paletted8, [] (Bmp& s) { s.pixelOffset = 14 + 40 + 4; }), false },
        { "BMP, overlapping masks", bmpFile (with (direct32, 40, 3, { 0xff0000, 0x00ff00, 0x00ffff })), false },
        { "BMP, a mask outside a 16-bit pixel", bmpFile (with (direct16, 40, 3, { 0xf800, 0x07e0, 0x1f0000 })), false },
        { "BMP, a mask of two runs", bmpFile (with (direct32, 40, 3, { 0xf0f000, 0x00000f, 0xff000000 })), false },
        { "BMP, a zero colour mask", bmpFile (with (direct32, 40, 3, { 0xff0000, 0x00ff00, 0 })), false },
        { "BMP, bit fields with 24 bits", bmpFile (with (direct24, 40, 3, { 0xff0000, 0x00ff00, 0xff })), false },
        { "BMP, pixel offset past the end", changed (direct24, [] (Bmp& s) { s.pixelOffset = 4000; }), false },
        { "BMP, last row cut short", cut (bmpFile (direct24), 1), false },
        { "BMP, height 2^31 - 1", changed (direct24, [] (Bmp& s) { s.height = 0x7fffffff; }), false },
        { "BMP, height -2^31", changed (direct24, [] (Bmp& s) { s.height = (std::int32_t) 0x80000000u; }), false },
        { "BMP, width 0", changed (direct24, [] (Bmp& s) { s.width = 0; }), false },
        { "BMP, two planes", changed (direct24, [] (Bmp& s) { s.planes = 2; }), false },
        { "BMP, 2 bits", changed (paletted8, [] (Bmp& s) { s.bits = 2; }), false },
        { "BMP, top-down run-length", changed (paletted8, [] (Bmp& s) { s.compression = 1; s.height = -2; }), false },
        { "BMP, run-length with 24 bits", changed (direct24, [] (Bmp& s) { s.compression = 1; }), false },
        { "BMP, an embedded JPEG", changed (direct24, [] (Bmp& s) { s.compression = 4; }), false },
        { "BMP, alpha bit fields", bmpFile (with (direct32, 40, 6, { 0xff0000, 0xff00, 0xff, 0xff000000 })), false },
        { "BMP, the 64-byte OS/2 header", changed (direct24, [] (Bmp& s) { s.headerBytes = 64; }), false },
        { "BMP, a core header with 16 bits", changed (direct16, [] (Bmp& s) { s.headerBytes = 12; }), false },

        { "PNG, a chunk before IHDR", patchedPng (png, 12, { 'I', 'H', 'D', 'X' }), false },
        { "PNG, 16-bit palette", patchedPng (png, 24, { 16, 3 }), false },
        { "PNG, an unknown filter method", patchedPng (png, 27, { 1 }), false },
        { "PNG, a header with a wrong checksum", patched (png, 29, { 0, 0, 0, 0 }), true },
        { "PNG, image data that does not inflate", patchedPng (png, 41, { 0xff, 0xff }), true },
        { "PNG, cut inside its image data", cut (png, 20), true },
        // 250 x 250 fits the limits, but no 100-byte file inflates to its 250 kB of rows.
        { "PNG, more rows than its file could hold", patchedPng (png, 16, { 0, 0, 0, 250, 0, 0, 0, 250 }), true },

        { "JPEG, 129 bytes: a Huffman table used before it is defined", jpegHuffmanTableUsedBeforeDefined(), true },
        { "JPEG, 1000 scans", jpegWithScans (1000), true },
        { "JPEG, lossless frame", patched (jpeg, 0, { 0xff, 0xd8, 0xff, 0xc3, 0x00, 0x0b, 0x08, 0, 8, 0, 8, 1, 1, 0x11, 0 }), false },
        { "JPEG, 12-bit samples", patched (jpeg, 0, { 0xff, 0xd8, 0xff, 0xc0, 0x00, 0x0b, 0x0c, 0, 8, 0, 8, 1, 1, 0x11, 0 }), false },
        { "JPEG, a scan before any frame", patched (jpeg, 0, { 0xff, 0xd8, 0xff, 0xda, 0x00, 0x08 }), false },
        { "JPEG, cut in its headers", Bytes (jpeg.begin(), jpeg.begin() + 120), false },
    };

    // Each case gets its own counter, so the allocation limit is checked per file.
    for (const auto& c : cases)
    {
        test::AllocationCounter counter;
        EXPECT_FALSE (decodePicture (c.file.data(), c.file.size(), limits).isValid()) << c.what;
        EXPECT_EQ (pictureHeaderFits (c.file.data(), c.file.size(), limits), c.headerFits) << c.what;
        // Nothing near the size of a canvas is allocated for a picture that is refused.
        EXPECT_LT (counter.largest(), 200u * 1024) << c.what;
    }
}

TEST (PictureDecoders, AStopBetweenRowsGivesNoPicture)
{
    Png png;
    png.width = png.height = 4;
    png.rows = Bytes (64, 0x40);
    const Bytes files[] = {
        pngFile (png),
        halvesJpeg (3, { 255, 0, 0 }, { 0, 0, 255 }, true),
        bmpFile (bmp (2, 2, 24, { 1, 2, 3, 4 })),
    };
    const auto gif = test::makeGif (4, 4, { { 0, 2 } });

    for (const auto& file : files)
    {
        std::atomic<bool> stop { false };
        // A stop flag still false leaves each file decoding as usual; once true, the same file
        // must give no picture.
        EXPECT_TRUE (decodePicture (file.data(), file.size(), limits, &stop).isValid());
        stop = true;
        EXPECT_FALSE (decodePicture (file.data(), file.size(), limits, &stop).isValid());
    }
    std::atomic<bool> stop { true };
    // The GIF is only decoded with the flag already set, and must give no picture.
    EXPECT_FALSE (decodePicture (gif.getData(), gif.getSize(), limits, &stop).isValid());
}
