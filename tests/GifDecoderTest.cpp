// The GIF decoder against files written by giflib's own encoder: frames drawn over each other as
// their disposal says, transparency, interlaced rows, delays, the caps and files cut short.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "UI/Pictures/PictureReader.h"

#include <gif_lib.h>

#include <atomic>
#include <string>
#include <vector>

using namespace tezmo;

namespace
{
    // Values are indexes into the four-entry colour map that encodeGif writes, in the same order;
    // black is index 0, which is also the screen's background index, and the last frame of
    // fourFrames makes it the transparent one.
    enum Colour : GifPixelType { black, red, green, blue };

    // One image of an animated GIF, placed at left/top inside the canvas, where each row is a
    // single colour; the other fields default to giflib's "none" values and go into the frame's
    // graphics control block.
    struct Frame
    {
        int left, top, width, height;
        // Only four rows are held, so a frame's height must not exceed 4.
        GifPixelType rows[4]; // every pixel of row y is rows[y]
        int disposal = DISPOSAL_UNSPECIFIED;
        int transparent = NO_TRANSPARENT_COLOR;
        int delayCentiseconds = 0;
        bool interlaced = false;
    };

    // Output callback for giflib: UserData is the MemoryOutputStream passed to EGifOpen, and
    // returning count reports every byte as written.
    int writeToStream (GifFileType* gif, const GifByteType* bytes, int count)
    {
        static_cast<juce::MemoryOutputStream*> (gif->UserData)->write (bytes, (size_t) count);
        return count;
    }

    // Builds a GIF89 file in memory: a screen with a four-colour global map, then for each frame a
    // graphics control extension, an image descriptor and its rows. Return codes from giflib are
    // not checked, so a bad Frame yields a broken file rather than an error.
    juce::MemoryBlock encodeGif (int width, int height, const std::vector<Frame>& frames)
    {
        juce::MemoryOutputStream out;
        int error = 0;
        auto* gif = EGifOpen (&out, writeToStream, &error);
        GifColorType colours[] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
        auto* map = GifMakeMapObject (4, colours);
        // Graphics control extensions, and so disposal, delay and transparency, need the GIF89
        // version.
        EGifSetGifVersion (gif, true);
        // Colour resolution 2 and background index 0; the background index is what
        // DISPOSE_BACKGROUND clears to.
        EGifPutScreenDesc (gif, width, height, 2, 0, map);
        GifFreeMapObject (map);

        for (const auto& frame : frames)
        {
            // Field order is disposal, user-input flag, delay in centiseconds, transparent index.
            const GraphicsControlBlock control { frame.disposal, false, frame.delayCentiseconds, frame.transparent };
            GifByteType extension[4];
            // EGifGCBToExtension fills the four-byte block and returns its length.
            EGifPutExtension (gif, GRAPHICS_EXT_FUNC_CODE, (int) EGifGCBToExtension (&control, extension), extension);
            // No local colour map, so every frame uses the global one.
            EGifPutImageDesc (gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr);

            // An interlaced frame's rows are written in its four passes.
            std::vector<int> order;
            // The four GIF interlace passes: every 8th row from 0, every 8th from 4, every 4th
            // from 2, every 2nd from 1. For a 4-row frame this writes rows 0, 2, 1, 3; the pass
            // starting at 4 writes nothing. A plain frame takes one pass from 0 in steps of 1.
            const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
            for (int pass = 0; pass < (frame.interlaced ? 4 : 1); ++pass)
                for (int y = frame.interlaced ? starts[pass] : 0; y < frame.height; y += frame.interlaced ? steps[pass] : 1)
                    order.push_back (y);
            for (const int y : order)
            {
                // The line is filled with the colour of source row y, not of its place in the
                // write order, so the decoder must put it back at row y to match.
                std::vector<GifPixelType> line ((size_t) frame.width, frame.rows[y]);
                EGifPutLine (gif, line.data(), frame.width);
            }
        }
        // Closing writes the trailer; without it the file ends early.
        EGifCloseFile (gif, &error);
        return out.getMemoryBlock();
    }

    // CapsAndFilesCutShort expects a 65-pixel-wide canvas to be refused under these limits.
    constexpr PictureLimits limits { 1 << 20, 64, 64 * 64, 0 };

    // Reads one pixel as 0xAARRGGBB; the image must be in ARGB format for the cast to be valid.
    juce::uint32 argb (const juce::Image& image, int x, int y)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        return reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getNativeARGB();
    }

    // Fully transparent pixels read as 0, whatever colour lay under them.
    constexpr juce::uint32 opaqueRed = 0xffff0000, opaqueGreen = 0xff00ff00, opaqueBlue = 0xff0000ff, clear = 0;

    // Red all over; green in the middle, then put back; blue in the corner, then cleared; then an
    // interlaced frame with a see-through first and last row over what is left.
    const std::vector<Frame> fourFrames {
        { 0, 0, 4, 4, { red, red, red, red }, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 5 },
        { 1, 1, 2, 2, { green, green }, DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, 0 },
        { 0, 0, 1, 1, { blue }, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, 10 },
        { 0, 0, 4, 4, { black, green, blue, black }, DISPOSAL_UNSPECIFIED, black, 2, true },
    };
}

// fourFrames traced: frame 0 is red all over and kept; frame 1 puts green at (1,1)-(2,2) and is
// restored, so frame 2 sees red there again; frame 2's blue corner is cleared to the background,
// so in frame 3 (0,0) is see-through. Frame 3's black rows 0 and 3 are transparent and keep what
// lies under them, while rows 1 and 2 come out green and blue.
TEST (GifDecoder, FramesAreDrawnOverEachOtherAsTheirDisposalSays)
{
    const auto data = encodeGif (4, 4, fourFrames);
    // The last two arguments are the frame cap and the cap on decoded bytes, which
    // CapsAndFilesCutShort tests.
    const auto gif = decodeGif (data.getData(), data.getSize(), limits, 10, 1 << 20);
    ASSERT_TRUE (gif.has_value());
    ASSERT_EQ (gif->frames.size(), 4u);
    // Delays are centiseconds times 10: 5, 0, 10 and 2 become 50, 0, 100 and 20 ms.
    EXPECT_EQ (gif->delaysMs, (std::vector<int> { 50, 0, 100, 20 }));

    struct Pixel { size_t frame; int x, y; juce::uint32 expected; const char* why; };
    const Pixel pixels[] = {
        { 0, 3, 3, opaqueRed, "the first frame" },
        { 0, 1, 1, opaqueRed, "a frame keeps its picture when the next is drawn over it" },
        { 1, 1, 1, opaqueGreen, "a frame drawn inside the canvas" },
        { 1, 0, 0, opaqueRed, "the frame before shows around it" },
        { 2, 0, 0, opaqueBlue, "the corner frame" },
        { 2, 1, 1, opaqueRed, "a frame that restores the one before leaves no trace" },
        { 3, 0, 0, clear, "a frame cleared to the background leaves it see-through" },
        { 3, 1, 0, opaqueRed, "a transparent index keeps what lies under it" },
        { 3, 0, 1, opaqueGreen, "interlaced rows land in their own rows" },
        { 3, 3, 2, opaqueBlue, "interlaced rows land in their own rows" },
        { 3, 2, 3, opaqueRed, "a transparent index keeps what lies under it" },
    };
    for (const auto& p : pixels)
    {
        // Every frame is given at the full canvas size, whatever rectangle it covered in the file.
        ASSERT_EQ (gif->frames[p.frame].getBounds(), juce::Rectangle<int> (4, 4));
        EXPECT_EQ (argb (gif->frames[p.frame], p.x, p.y), p.expected) << p.why << " (frame " << p.frame << ")";
    }

    // The still picture is the first frame.
    const auto still = decodePicture (data.getData(), data.getSize(), limits);
    ASSERT_TRUE (still.isValid());
    EXPECT_EQ (argb (still, 0, 0), opaqueRed);
}

// Frames that cover a little of a larger canvas: each frame's picture is whole (the canvas
// copied for the next frame only where frames have drawn) and stays as it was.
TEST (GifDecoder, FramesOnPartsOfALargerCanvas)
{
    // On an 8x8 canvas, pixels no frame has drawn read as clear. Frame 2's blue strip covers row 2
    // from x 0 to 3, over the red at x 1 and 2, and is restored, so frame 3 shows the red again.
    const auto data = encodeGif (8, 8, {
        { 1, 1, 2, 2, { red, red }, DISPOSE_DO_NOT },
        { 4, 4, 2, 2, { green, green }, DISPOSE_DO_NOT },
        { 0, 2, 4, 1, { blue }, DISPOSE_PREVIOUS },
        { 7, 7, 1, 1, { red } },
    });
    const auto gif = decodeGif (data.getData(), data.getSize(), limits, 10, 1 << 20);
    ASSERT_TRUE (gif.has_value());
    ASSERT_EQ (gif->frames.size(), 4u);

    // '.' is clear and R, G and B are the opaque colours, row by row from the top.
    const char* const expected[4][8] = {
        { "........", ".RR.....", ".RR.....", "........", "........", "........", "........", "........" },
        { "........", ".RR.....", ".RR.....", "........", "....GG..", "....GG..", "........", "........" },
        { "........", ".RR.....", "BBBB....", "........", "....GG..", "....GG..", "........", "........" },
        { "........", ".RR.....", ".RR.....", "........", "....GG..", "....GG..", "........", ".......R" },
    };
    for (size_t f = 0; f < 4; ++f)
    {
        ASSERT_EQ (gif->frames[f].getBounds(), juce::Rectangle<int> (8, 8));
        for (int y = 0; y < 8; ++y)
        {
            std::string row;
            for (int x = 0; x < 8; ++x)
            {
                const auto pixel = argb (gif->frames[f], x, y);
                // '?' marks any other value, so a wrong colour shows in the failure message.
                row += pixel == clear ? '.' : pixel == opaqueRed ? 'R' : pixel == opaqueGreen ? 'G' : pixel == opaqueBlue ? 'B' : '?';
            }
            EXPECT_EQ (row, expected[f][y]) << "frame " << f << ", row " << y;
        }
    }
}

TEST (GifDecoder, CapsAndFilesCutShort)
{
    const auto data = encodeGif (4, 4, fourFrames);
    // One 4x4 frame at 4 bytes per pixel: 64 bytes.
    const auto frameBytes = 4 * 4 * 4;
    // Gives the number of frames decoded, or -1 when decodeGif returns nothing.
    const auto decode = [&] (size_t bytes, int maxFrames, juce::int64 maxDecoded, bool stopAtMax)
    {
        const auto gif = decodeGif (data.getData(), bytes, limits, maxFrames, maxDecoded, stopAtMax);
        return gif ? (int) gif->frames.size() : -1;
    };

    // Four frames at exactly 4 * 64 = 256 bytes are accepted, so the byte cap is inclusive.
    EXPECT_EQ (decode (data.getSize(), 4, 4 * frameBytes, false), 4);
    // Without stopAtMax, going past the frame cap refuses the whole file rather than shortening
    // it.
    EXPECT_EQ (decode (data.getSize(), 3, 1 << 20, false), -1) << "more frames than allowed";
    EXPECT_EQ (decode (data.getSize(), 10, 4 * frameBytes - 1, false), -1) << "more bytes than allowed";
    // With stopAtMax, the cap keeps the first frames instead of refusing.
    EXPECT_EQ (decode (data.getSize(), 3, 1 << 20, true), 3) << "the first frames only";
    EXPECT_EQ (decode (data.getSize(), 1, frameBytes, true), 1);

    // Cut inside the last frame: the frames before it. Cut inside the first: nothing.
    EXPECT_EQ (decode (data.getSize() - 6, 4, 1 << 20, false), 3);
    // A 6-byte header, 7-byte screen descriptor, 12-byte colour table (4 x 3), 8-byte control
    // extension and 10-byte image descriptor take 43 bytes, so 46 bytes end inside the first
    // frame's image data.
    EXPECT_EQ (decode (46, 4, 1 << 20, false), -1);

    // A canvas past the limits, and frames leaving the canvas, are refused before decoding.
    const auto wide = encodeGif (65, 1, { { 0, 0, 1, 1, { red } } });
    EXPECT_FALSE (decodeGif (wide.getData(), wide.getSize(), limits, 4, 1 << 20).has_value());
    // The 3x3 frame at (2,2) reaches x and y 5, past the 4x4 canvas.
    const auto outside = encodeGif (4, 4, { { 2, 2, 3, 3, { red, red, red } } });
    EXPECT_FALSE (decodeGif (outside.getData(), outside.getSize(), limits, 4, 1 << 20).has_value());
}

TEST (GifDecoder, ASetStopFlagGivesNothing)
{
    const auto data = encodeGif (4, 4, fourFrames);
    for (const bool stopped : { false, true })
    {
        SCOPED_TRACE (stopped ? "stopped" : "running");
        // The flag is already set before decoding starts; both decodeGif and decodePicture must
        // give nothing then and a normal result when it is clear.
        const std::atomic<bool> stop { stopped };
        const auto gif = decodeGif (data.getData(), data.getSize(), limits, 10, 1 << 20, false, &stop);
        EXPECT_EQ (gif.has_value(), ! stopped);
        EXPECT_EQ (decodePicture (data.getData(), data.getSize(), limits, &stop).isValid(), ! stopped);
    }
}
