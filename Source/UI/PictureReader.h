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
    Anything else (PSD, TGA, HDR, PNM, PIC...) is not handed to a decoder at all: the system's
    image library reads those too, and a 16-bit PNM there crashes it while a cut-off run-length
    HDR keeps it looping for ever. */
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
    also each frame's) fits the limits. Reads headers only. */
bool pictureHeaderFits (const void* data, size_t numBytes, const PictureLimits& limits);

/** The picture (PNG, JPEG, BMP, or a GIF's first frame) as an ARGB image, scaled down as the
    limits say; a null image when the format is another, the header does not fit the limits or
    the data does not decode, or when the stop flag is set. Safe on any thread: the image is a
    software image. */
juce::Image decodePicture (const void* data, size_t numBytes, const PictureLimits& limits,
                           const std::atomic<bool>* stop = nullptr);

/** The frames of a GIF as they are shown one after another (each drawn over what the ones before
    left, as their disposal says), with each frame's delay in milliseconds as the file gives it. */
struct DecodedGif
{
    std::vector<juce::Image> frames;
    std::vector<int> delaysMs;
};

/** Decodes a GIF's frames. The canvas must fit the limits and every frame lie inside it; the
    frame count and the decoded size (frames x canvas x 4 bytes) are checked against the caps
    before anything is allocated. A GIF with more frames than the caps allow is refused, or, with
    stopAtMaxFrames, gives its first frames only. A file whose data breaks off after at least
    one whole frame gives the frames before the break. Nothing once the stop flag is set: it is
    checked between frames and between rows, so a long GIF gives up at once. Safe on any thread. */
std::optional<DecodedGif> decodeGif (const void* data, size_t numBytes, const PictureLimits& limits,
                                     int maxFrames, juce::int64 maxDecodedBytes, bool stopAtMaxFrames = false,
                                     const std::atomic<bool>* stop = nullptr);

/** The bytes of a picture file: regular files only (a FIFO never blocks, a link to a device is
    refused), no larger than the limits' file size, and in one of the formats above. */
std::optional<juce::MemoryBlock> readPictureBytes (const juce::File& file, const PictureLimits& limits);

/** readPictureBytes then decodePicture: a null image for anything that cannot be shown. */
juce::Image readPictureFile (const juce::File& file, const PictureLimits& limits);

/** readPictureFile through the framework's image cache, keyed by the file's path, size and
    modification time, for pictures shown again and again (a board's picture on every rebuild of
    the board bar). A picture that cannot be shown is not cached. */
juce::Image readPictureFileCached (const juce::File& file, const PictureLimits& limits);

/** RGBA bytes (straight alpha) into a premultiplied ARGB software image. */
juce::Image imageFromRgba (const juce::uint8* rgba, int width, int height);

} // namespace tezmo
