#pragma once

// The still-picture decoders behind decodePicture, one per format: PNG through libpng, JPEG
// through libjpeg-turbo, BMP by a small reader of our own. Each reads the canvas from the header
// first and refuses it unless it fits the limits, allocates nothing larger than the canvas, reads
// only the rows the header declares, and gives up between rows once the stop flag is set.

#include "UI/Pictures/PictureReader.h"

#include <atomic>

namespace tezmo::pictures
{

/** The canvas a header declares, as the picture is shown (a JPEG turned by its EXIF
    orientation); false when the header is cut short, malformed, or in a form the decoder below
    refuses. */
bool pngCanvas (const juce::uint8* data, size_t numBytes, int& width, int& height) noexcept;
bool jpegCanvas (const juce::uint8* data, size_t numBytes, int& width, int& height) noexcept;
bool bmpCanvas (const juce::uint8* data, size_t numBytes, int& width, int& height) noexcept;

/** How a JPEG's stored pixels are to be turned to be shown, as EXIF numbers it: 1 as stored,
    2 mirrored left to right, 3 turned half way, 4 mirrored top to bottom, 5 mirrored along the
    main diagonal, 6 a quarter turn clockwise (most phone photos), 7 mirrored along the other
    diagonal, 8 a quarter turn anticlockwise. Read from the first APP1 segment that starts
    "Exif\0\0", as image viewers and browsers do; 1 when there is none, and when anything in it
    is out of place (every offset is checked against the segment). */
int jpegOrientation (const juce::uint8* data, size_t numBytes) noexcept;

/** The orientation from the TIFF block of an EXIF segment (what follows "Exif\0\0"): the tag
    0x0112 of the first directory, one SHORT of 1 to 8, in either byte order; 1 otherwise. */
int exifOrientation (const juce::uint8* tiff, size_t numBytes) noexcept;

/** Orientations 5 to 8 turn the picture a quarter: its width and height swap. */
constexpr bool orientationSwapsSides (int orientation) noexcept { return orientation >= 5 && orientation <= 8; }

/** The picture as a premultiplied ARGB software image, or a null image. The header must have
    been checked against the limits (pictureHeaderFits); each decoder checks what its library
    reads again. A JPEG comes out turned the way its EXIF orientation says, and one that is to be
    scaled down (limits.scaleDownToSide) is decoded at 1/2, 1/4 or 1/8 of its size where that
    still leaves at least the side it is scaled down to. */
juce::Image decodePng (const juce::uint8* data, size_t numBytes, const PictureLimits& limits,
                       const std::atomic<bool>* stop);
juce::Image decodeJpeg (const juce::uint8* data, size_t numBytes, const PictureLimits& limits,
                        const std::atomic<bool>* stop);
juce::Image decodeBmp (const juce::uint8* data, size_t numBytes, const PictureLimits& limits,
                       const std::atomic<bool>* stop);

/** The pixels the decoders write into: a cleared ARGB software image whose rows first take
    straight RGBA bytes (four per pixel, as the libraries give them), then are turned into
    premultiplied ARGB in place. Null when the memory cannot be had. */
struct RgbaCanvas
{
    RgbaCanvas (int width, int height);

    bool isValid() const noexcept { return base != nullptr; }
    juce::uint8* row (int y) const noexcept { return base + (size_t) y * stride; }

    /** The finished picture: every row converted from RGBA. */
    juce::Image finish();

    juce::Image image;
    juce::uint8* base = nullptr;
    size_t stride = 0;
    int width = 0, height = 0;
};

inline bool stopped (const std::atomic<bool>* stop) noexcept
{
    return stop != nullptr && stop->load (std::memory_order_relaxed);
}

} // namespace tezmo::pictures
