#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <optional>
#include <vector>

namespace tezmo
{

/** What a picture may be before it is refused. A picture file is small but can declare any
    canvas: 128 bytes of PNG can ask for 100000 by 100000 pixels, and the decoders would try to
    allocate all of it. So the canvas (and, for a GIF, every frame) is read from the header and
    checked against these limits before anything is decoded. */
struct PictureLimits
{
    juce::int64 maxFileBytes;
    int maxSide;
    juce::int64 maxPixels;
    int scaleDownToSide; // a decoded picture with a longer side is scaled down to it; 0 keeps it
};

namespace pictureLimits
{
    // The main window's background picture (one still picture, or one GIF frame).
    inline constexpr PictureLimits background { (juce::int64) 100 * 1024 * 1024, 16384, 50'000'000, 0 };

    // A theme's cursor picture and a board's picture are shown at a few dozen pixels: a phone
    // photo is still taken (and scaled down once), anything larger is refused.
    inline constexpr PictureLimits cursor { (juce::int64) 16 * 1024 * 1024, 4096, 4096 * 4096, 256 };
    inline constexpr PictureLimits boardIcon = cursor;
}

/** What the user is told when a picture they chose cannot be shown: not one of the formats
    read, past the limits, or not decodable. */
inline constexpr const char* unreadablePictureText = "Unsupported or corrupt image file";

/** True when the canvas is non-empty and within the limits. */
bool pictureCanvasFits (int width, int height, const PictureLimits& limits) noexcept;

/** The outline of a GIF, walked block by block without decoding. */
struct GifOutline
{
    int width = 0, height = 0; // the logical screen
    int frames = 0;            // image blocks found before the data stops making sense
    bool framesInsideCanvas = true;
};

/** False when the data is not a GIF. */
bool outlineGif (const void* data, size_t numBytes, GifOutline& outline) noexcept;

/** The formats a picture may have, told by the first bytes alone (never by the file's name).
    Anything else (PSD, TGA, HDR, PNM, PIC...) is refused: PNG is read by libpng, JPEG by
    libjpeg-turbo, GIF by giflib, all made for hostile files, and BMP by a strict reader of our
    own (see BmpDecoder.cpp for what it takes). */
enum class PictureFormat
{
    none,
    png,
    jpeg,
    gif,
    bmp
};

PictureFormat pictureFormatOf (const void* data, size_t numBytes) noexcept;

/** True when the data is one of the formats above and the canvas its header declares (for a GIF
    also each frame's) fits the limits. Reads headers only (a PNG's IHDR, a JPEG's frame header,
    a BMP's headers, palette and pixel offset, a GIF's block outline). */
bool pictureHeaderFits (const void* data, size_t numBytes, const PictureLimits& limits);

/** The picture (PNG, JPEG, BMP, or a GIF's first frame) as an ARGB image, turned upright (a
    JPEG's EXIF orientation) and scaled down as the limits say; a null image when the format is another, the header does not fit the limits or
    the data does not decode. Only the rows the header declares are read, so the work is bounded
    by the canvas and the file's size, whatever compressed data follows. A null image too once
    the stop flag is set (checked between rows). Safe on any thread: the image is a software
    image. */
juce::Image decodePicture (const void* data, size_t numBytes, const PictureLimits& limits,
                           const std::atomic<bool>* stop = nullptr);

/** The frames of a GIF as they are shown one after another (each drawn over what the ones before
    left, as their disposal says), with each frame's delay in milliseconds as the file gives it.
    Frames that look the same may share their pixels: copy a frame before drawing on it. */
struct DecodedGif
{
    std::vector<juce::Image> frames;
    std::vector<int> delaysMs;
};

/** Decodes a GIF's frames. The canvas must fit the limits and every frame lie inside it; the
    frame count and the decoded size (frames x canvas x 4 bytes) are checked against the caps
    before anything is allocated. A GIF with more frames than the caps allow is refused, or, with
    stopAtMaxFrames, gives its first frames only. A file whose data breaks off after at least
    one whole frame gives the frames before the break. Safe on any thread. */
std::optional<DecodedGif> decodeGif (const void* data, size_t numBytes, const PictureLimits& limits,
                                     int maxFrames, juce::int64 maxDecodedBytes, bool stopAtMaxFrames = false,
                                     const std::atomic<bool>* stop = nullptr);

/** The bytes of a picture file: regular files only (a FIFO never blocks, a link to a device is
    refused), no larger than the limits' file size, and in one of the formats above. */
std::optional<juce::MemoryBlock> readPictureBytes (const juce::File& file, const PictureLimits& limits);

/** readPictureBytes then decodePicture: a null image for anything that cannot be shown. */
juce::Image readPictureFile (const juce::File& file, const PictureLimits& limits,
                             const std::atomic<bool>* stop = nullptr);

/** readPictureFile through the framework's image cache, keyed by the file's path, size and
    modification time, for pictures shown again and again (a board's picture on every rebuild of
    the board bar). A picture that cannot be shown is not cached. */
juce::Image readPictureFileCached (const juce::File& file, const PictureLimits& limits);

} // namespace tezmo
