/*
 * Turns picture bytes into a juce::Image within the given limits. The format is picked by its
 * leading signature, and the declared canvas is checked against the limits before anything is
 * decoded: GIF headers are walked here, the other formats through the decoders' own canvas
 * readers. Decoding goes to the format's decoder, which writes into an RgbaCanvas whose finish
 * premultiplies the pixels. The result is checked against the limits again, then shrunk toward
 * scaleDownToSide. The file readers cap the bytes read at maxFileBytes, and the cached reader keys
 * each image by file and limits.
 */
#include "UI/Pictures/PictureReader.h"

#include "Platform/RegularFiles.h"
#include "UI/Pictures/PictureDecoders.h"

#include <cstring>
#include <limits>

namespace tezmo
{

namespace
{
    const juce::uint8* bytesOf (const void* data) { return static_cast<const juce::uint8*> (data); }

    // A row of straight RGBA bytes into premultiplied ARGB, in place.
    void rgbaToArgb (juce::uint8* pixels, int width) noexcept
    {
        for (int x = 0; x < width; ++x, pixels += 4)
        {
            // All four bytes are read before the pixel is written, because setARGB overwrites the
            // same four bytes in ARGB order.
            const juce::uint8 r = pixels[0], g = pixels[1], b = pixels[2], a = pixels[3];
            auto& pixel = *reinterpret_cast<juce::PixelARGB*> (pixels);
            // Opaque and fully transparent pixels skip the arithmetic. Otherwise x*a is divided by
            // 256 with rounding: a = 128, r = 255 gives (32640 + 127) >> 8 = 127.
            if (a == 255)
                pixel.setARGB (255, r, g, b);
            else if (a == 0)
                pixel.setARGB (0, 0, 0, 0);
            else
                pixel.setARGB (a, (juce::uint8) ((a * r + 127) >> 8), (juce::uint8) ((a * g + 127) >> 8),
                               (juce::uint8) ((a * b + 127) >> 8));
        }
    }

    bool startsWith (const void* data, size_t numBytes, const char* magic, size_t magicBytes)
    {
        return numBytes >= magicBytes && std::memcmp (data, magic, magicBytes) == 0;
    }

    bool isGif (const void* data, size_t numBytes)
    {
        return startsWith (data, numBytes, "GIF87a", 6) || startsWith (data, numBytes, "GIF89a", 6);
    }

    juce::Image scaledDown (const juce::Image& image, const PictureLimits& limits)
    {
        const int longer = juce::jmax (image.getWidth(), image.getHeight());
        // Without a side to scale to, or when the image already fits, the same image comes back
        // unchanged.
        if (limits.scaleDownToSide <= 0 || longer <= limits.scaleDownToSide)
            return image;

        // A 4000 by 3000 image scaled to 500 has factor 0.125 and becomes 500 by 375. The jmax
        // keeps a thin side from rounding to zero: 4000 by 1 becomes 500 by 1.
        const double factor = (double) limits.scaleDownToSide / (double) longer;
        return image.rescaled (juce::jmax (1, juce::roundToInt (image.getWidth() * factor)),
                               juce::jmax (1, juce::roundToInt (image.getHeight() * factor)),
                               juce::Graphics::highResamplingQuality);
    }
}

bool pictureCanvasFits (int width, int height, const PictureLimits& limits) noexcept
{
    // The product is taken in 64 bits, since two sides of 65535 overflow an int.
    return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide
           && (juce::int64) width * height <= limits.maxPixels;
}

bool outlineGif (const void* data, size_t size, GifOutline& outline) noexcept
{
    const auto* bytes = bytesOf (data);
    // Thirteen bytes are the six-byte signature plus the seven-byte screen descriptor, both read
    // below.
    if (size < 13 || ! isGif (data, size))
        return false;

    outline = {};
    outline.width = bytes[6] | (bytes[7] << 8);
    outline.height = bytes[8] | (bytes[9] << 8);
    size_t pos = 13;
    // With the global table flag set, the table holds 2 << n entries of three bytes each: n = 7
    // gives 256 entries, or 768 bytes.
    if ((bytes[10] & 0x80) != 0)
        pos += 3u * (2u << (bytes[10] & 7));

    // Each sub-block is a length byte and that many bytes, and a zero length ends the run. The
    // walk gives false when the data ends first.
    const auto skipSubBlocks = [&]
    {
        while (pos < size)
        {
            const size_t length = bytes[pos++];
            if (length == 0)
                return true;
            pos += length;
        }
        return false;
    };

    while (pos < size)
    {
        const auto code = bytes[pos++];
        if (code == 0x21) // extension: label, then data blocks
        {
            // Passes over the extension's label byte.
            ++pos;
            if (! skipSubBlocks())
                break;
        }
        else if (code == 0x2c) // image: descriptor, optional colour table, LZW size, data blocks
        {
            if (pos + 9 > size)
                break;
            const int left = bytes[pos] | (bytes[pos + 1] << 8);
            const int top = bytes[pos + 2] | (bytes[pos + 3] << 8);
            const int frameWidth = bytes[pos + 4] | (bytes[pos + 5] << 8);
            const int frameHeight = bytes[pos + 6] | (bytes[pos + 7] << 8);
            // A frame reaching past the canvas is noted, but the walk goes on counting frames.
            if (left + frameWidth > outline.width || top + frameHeight > outline.height)
                outline.framesInsideCanvas = false;

            const auto flags = bytes[pos + 8];
            pos += 9;
            if ((flags & 0x80) != 0)
                pos += 3u * (2u << (flags & 7));
            // Passes over the LZW code size byte.
            ++pos;
            ++outline.frames;
            if (! skipSubBlocks())
                break;
        }
        else
        {
            break; // the trailer, or something the decoder will stop at too
        }
    }
    // A cut-short stream still gives true with the frames counted so far, so callers check frames
    // themselves.
    return true;
}

PictureFormat pictureFormatOf (const void* data, size_t numBytes) noexcept
{
    if (data == nullptr)
        return PictureFormat::none;
    if (startsWith (data, numBytes, "\x89PNG\r\n\x1a\n", 8))
        return PictureFormat::png;
    // A start-of-image marker must be followed by the next marker's 0xff.
    if (startsWith (data, numBytes, "\xff\xd8\xff", 3))
        return PictureFormat::jpeg;
    if (isGif (data, numBytes))
        return PictureFormat::gif;
    if (startsWith (data, numBytes, "BM", 2))
        return PictureFormat::bmp;
    return PictureFormat::none;
}

bool pictureHeaderFits (const void* data, size_t numBytes, const PictureLimits& limits)
{
    // Empty input is refused, and so is input larger than an int can count.
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return false;

    const auto format = pictureFormatOf (data, numBytes);
    if (format == PictureFormat::none)
        return false;

    if (format == PictureFormat::gif)
    {
        // Frames that leave the canvas are refused, as the decoder refuses them.
        GifOutline outline;
        return outlineGif (data, numBytes, outline) && outline.framesInsideCanvas && outline.frames > 0
               && pictureCanvasFits (outline.width, outline.height, limits);
    }

    int width = 0, height = 0;
    const auto* bytes = bytesOf (data);
    // Only PNG, JPEG and BMP reach this point, so anything else is read as BMP.
    const bool read = format == PictureFormat::png    ? pictures::pngCanvas (bytes, numBytes, width, height)
                      : format == PictureFormat::jpeg ? pictures::jpegCanvas (bytes, numBytes, width, height)
                                                      : pictures::bmpCanvas (bytes, numBytes, width, height);
    return read && pictureCanvasFits (width, height, limits);
}

namespace pictures
{
    RgbaCanvas::RgbaCanvas (int w, int h) : width (w), height (h)
    {
        image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        // The canvas stays invalid (base null) unless the bitmap has four bytes a pixel and rows
        // long enough for width * 4 RGBA bytes.
        if (pixels.data != nullptr && pixels.pixelStride == 4 && pixels.lineStride >= w * 4)
        {
            base = pixels.data;
            stride = (size_t) pixels.lineStride;
        }
    }

    juce::Image RgbaCanvas::finish()
    {
        // This runs exactly once per decode: a second pass would read ARGB as RGBA and premultiply
        // again.
        for (int y = 0; y < height; ++y)
            rgbaToArgb (row (y), width);
        return image;
    }
}

juce::Image decodePicture (const void* data, size_t numBytes, const PictureLimits& limits,
                           const std::atomic<bool>* stop)
{
    // The header check comes first because the decoders rely on it.
    if (pictures::stopped (stop) || ! pictureHeaderFits (data, numBytes, limits))
        return {};

    try
    {
        // Never the framework's loaders: they allocate by a GIF frame's own descriptor rather
        // than the checked canvas, their JPEG reader lets libjpeg's error handler return into
        // the library, and their PNG reader crashes on a file whose image data is cut short.
        const auto* bytes = bytesOf (data);
        juce::Image image;
        switch (pictureFormatOf (data, numBytes))
        {
            case PictureFormat::gif:
                // Only the first frame of the decoded GIF becomes the picture.
                if (const auto gif = decodeGif (data, numBytes, limits, 1, limits.maxPixels * 4, true, stop))
                    image = gif->frames.front();
                break;
            case PictureFormat::png:  image = pictures::decodePng (bytes, numBytes, limits, stop); break;
            case PictureFormat::jpeg: image = pictures::decodeJpeg (bytes, numBytes, limits, stop); break;
            case PictureFormat::bmp:  image = pictures::decodeBmp (bytes, numBytes, limits, stop); break;
            case PictureFormat::none: break;
        }

        // The decoded size is checked against the limits again, and a stop raised during decoding
        // discards the result.
        if (! image.isValid() || ! pictureCanvasFits (image.getWidth(), image.getHeight(), limits) || pictures::stopped (stop))
            return {};
        return scaledDown (image, limits);
    }
    catch (const std::bad_alloc&)
    {
        // A failed allocation anywhere in decoding gives a null image. Other exceptions pass
        // through.
        return {};
    }
}

std::optional<juce::MemoryBlock> readPictureBytes (const juce::File& file, const PictureLimits& limits)
{
    auto data = platform::readRegularFile (file, limits.maxFileBytes);
    // Bytes that match no known signature are refused before any decoding is tried.
    if (! data || pictureFormatOf (data->getData(), data->getSize()) == PictureFormat::none)
        return std::nullopt;
    return data;
}

juce::Image readPictureFile (const juce::File& file, const PictureLimits& limits, const std::atomic<bool>* stop)
{
    if (const auto data = readPictureBytes (file, limits))
        return decodePicture (data->getData(), data->getSize(), limits, stop);
    return {};
}

juce::Image readPictureFileCached (const juce::File& file, const PictureLimits& limits)
{
    // The key changes with the file's size or modification time, and with maxSide and
    // scaleDownToSide, which shape the result.
    const auto key = (file.getFullPathName() + "|" + juce::String (file.getSize()) + "|"
                      + juce::String (file.getLastModificationTime().toMilliseconds()) + "|"
                      + juce::String (limits.maxSide) + "|" + juce::String (limits.scaleDownToSide))
                         .hashCode64();
    auto image = juce::ImageCache::getFromHashCode (key);
    // Failed reads are not cached, so a file that fails to decode is read again on every call.
    if (image.isNull())
    {
        // This read runs with no stop flag, so it cannot be cut short.
        image = readPictureFile (file, limits);
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
    }
    return image;
}

} // namespace tezmo
