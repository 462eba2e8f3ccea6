#pragma once

// The still-picture decoders behind decodePicture, one per format: PNG through libpng, JPEG
// through libjpeg-turbo, BMP by a small reader of our own. Each reads the canvas from the header
// first and refuses it unless it fits the limits, allocates nothing larger than the canvas, reads
// only the rows the header declares, and gives up between rows once the stop flag is set.

#include "UI/PictureReader.h"

#include <atomic>

namespace tezmo::pictures
{

/** The canvas a header declares; false when the header is cut short, malformed, or in a form
    the decoder below refuses. */
bool pngCanvas (const juce::uint8* data, size_t numBytes, int& width, int& height) noexcept;
bool jpegCanvas (const juce::uint8* data, size_t numBytes, int& width, int& height) noexcept;
bool bmpCanvas (const juce::uint8* data, size_t numBytes, int& width, int& height) noexcept;

/** The picture as a premultiplied ARGB software image, or a null image. The header must have
    been checked against the limits (pictureHeaderFits); each decoder checks what its library
    reads again. */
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
