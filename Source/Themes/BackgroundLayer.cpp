#include "Themes/BackgroundLayer.h"

#include "Platform/FileNames.h"

// The implementation lives in the system's stb library.
#include <stb_image.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace tezmo::ui
{

namespace
{
    using Layer = BackgroundLayer;

    bool canvasFits (int width, int height)
    {
        return width > 0 && height > 0 && width <= Layer::maxSide && height <= Layer::maxSide
               && (juce::int64) width * height <= Layer::maxPixels;
    }

    bool isExistingFile (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    }

    // The whole file, when it exists, is within the size limit and reads completely.
    bool readWholeFile (const juce::String& path, juce::MemoryBlock& data)
    {
        if (! isExistingFile (path))
            return false;
        const juce::File file (path);
        const auto size = file.getSize();
        if (size <= 0 || size > Layer::maxFileBytes)
            return false;
        return file.loadFileAsData (data) && (juce::int64) data.getSize() == size;
    }

    const stbi_uc* bytesOf (const juce::MemoryBlock& data) { return static_cast<const stbi_uc*> (data.getData()); }

    // The canvas a file declares, read from its header alone; false when no decoder knows it.
    bool declaredCanvasFits (const juce::MemoryBlock& data)
    {
        int width = 0, height = 0, channels = 0;
        if (stbi_info_from_memory (bytesOf (data), (int) data.getSize(), &width, &height, &channels) == 0)
            return false;
        return canvasFits (width, height);
    }

    struct StbFree
    {
        void operator() (void* p) const noexcept { stbi_image_free (p); }
    };

    // RGBA bytes into a premultiplied ARGB image.
    juce::Image imageFromRgba (const stbi_uc* rgba, int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto* p = rgba + ((size_t) y * (size_t) width + (size_t) x) * 4;
                const int a = p[3];
                auto premultiply = [a] (int v) -> juce::uint8
                {
                    if (a == 255)
                        return (juce::uint8) v;
                    if (a == 0)
                        return 0;
                    return (juce::uint8) ((a * v + 127) >> 8);
                };
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))
                    ->setARGB ((juce::uint8) a, premultiply (p[0]), premultiply (p[1]), premultiply (p[2]));
            }
        }
        return image;
    }

    // A still picture: the framework's loaders first, then stb_image, which also reads what the
    // framework does not (BMP among the offered types). Only a canvas within the limits is decoded.
    juce::Image decodeStill (const juce::MemoryBlock& data)
    {
        if (! declaredCanvasFits (data))
            return {};

        auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        if (image.isValid())
            return image.convertedToFormat (juce::Image::ARGB);

        int width = 0, height = 0, channels = 0;
        std::unique_ptr<stbi_uc, StbFree> rgba (stbi_load_from_memory (bytesOf (data), (int) data.getSize(),
                                                                       &width, &height, &channels, 4));
        if (rgba == nullptr || ! canvasFits (width, height))
            return {};
        return imageFromRgba (rgba.get(), width, height);
    }

    struct GifOutline
    {
        int width = 0, height = 0, frames = 0;
    };

    // Walks a GIF's blocks without decoding them: its canvas and how many frames it holds (up to
    // where the file stops making sense). False when it is no GIF.
    bool outlineGif (const juce::MemoryBlock& data, GifOutline& outline)
    {
        const auto* bytes = bytesOf (data);
        const size_t size = data.getSize();
        if (size < 13 || std::memcmp (bytes, "GIF8", 4) != 0)
            return false;

        outline.width = bytes[6] | (bytes[7] << 8);
        outline.height = bytes[8] | (bytes[9] << 8);
        size_t pos = 13;
        if ((bytes[10] & 0x80) != 0)
            pos += 3u * (2u << (bytes[10] & 7));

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
                ++pos;
                if (! skipSubBlocks())
                    break;
            }
            else if (code == 0x2c) // image: descriptor, optional colour table, LZW size, data blocks
            {
                if (pos + 9 > size)
                    break;
                const auto flags = bytes[pos + 8];
                pos += 9;
                if ((flags & 0x80) != 0)
                    pos += 3u * (2u << (flags & 7));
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
        return true;
    }
}

BackgroundLayer::BackgroundLayer()
{
    setInterceptsMouseClicks (false, false);
}

BackgroundLayer::~BackgroundLayer()
{
    stopTimer();
}

void BackgroundLayer::setOpacity (float newOpacity)
{
    opacity = std::isnan (newOpacity) ? 0.0f : juce::jlimit (0.0f, 1.0f, newOpacity);
    repaint();
}

void BackgroundLayer::clear()
{
    stopTimer();
    frames.clear();
    frameDelaysMs.clear();
    currentFrame = 0;
    currentPath.clear();
    repaint();
}

juce::String BackgroundLayer::loadFromFile (const juce::String& path)
{
    clear();

    if (! isExistingFile (path))
        return fileMissingText;

    juce::MemoryBlock data;
    const bool readable = readWholeFile (path, data);

    const auto name = platform::fileNameOf (path);
    const int dot = name.lastIndexOfChar ('.');
    const bool isGif = dot >= 0 && name.substring (dot).equalsIgnoreCase (".gif");

    juce::String message;
    if (! isGif)
    {
        auto image = readable ? decodeStill (data) : juce::Image();
        if (! image.isValid())
            return unsupportedImageText;
        frames.push_back (image);
        frameDelaysMs.push_back (0);
    }
    else if (! (readable && decodeGifFrames (data)))
    {
        auto image = readable ? decodeStill (data) : juce::Image();
        if (! image.isValid())
            return gifUndecodableText;
        frames.push_back (image);
        frameDelaysMs.push_back (0);
        message = firstFrameOnlyText;
    }

    currentPath = path;
    if (frames.size() >= 2)
        startTimer (frameDelaysMs[0]);
    repaint();
    return message;
}

juce::String BackgroundLayer::getFileName() const
{
    if (currentPath.isEmpty() || ! isExistingFile (currentPath))
        return {};
    return platform::fileNameOf (currentPath);
}

bool BackgroundLayer::decodeGifFrames (const juce::String& path)
{
    juce::MemoryBlock data;
    return readWholeFile (path, data) && decodeGifFrames (data);
}

bool BackgroundLayer::decodeGifFrames (const juce::MemoryBlock& data)
{
    GifOutline outline;
    if (! outlineGif (data, outline) || ! canvasFits (outline.width, outline.height)
        || outline.frames < 1 || outline.frames > maxGifFrames
        || (juce::int64) outline.frames * outline.width * outline.height * 4 > maxGifDecodedBytes)
        return false;

    int* delays = nullptr;
    int width = 0, height = 0, count = 0, channels = 0;
    std::unique_ptr<stbi_uc, StbFree> pixels (stbi_load_gif_from_memory (bytesOf (data), (int) data.getSize(), &delays,
                                                                         &width, &height, &count, &channels, 4));
    std::unique_ptr<int, StbFree> delayList (delays);
    if (pixels == nullptr || count < 1 || ! canvasFits (width, height) || count > outline.frames)
        return false;

    std::vector<juce::Image> decoded;
    std::vector<int> decodedDelays;
    try
    {
        decoded.reserve ((size_t) count);
        const size_t frameBytes = (size_t) width * (size_t) height * 4;
        for (int i = 0; i < count; ++i)
        {
            decoded.push_back (imageFromRgba (pixels.get() + frameBytes * (size_t) i, width, height));
            const int delay = delayList != nullptr ? delayList.get()[i] : 0;
            decodedDelays.push_back (delay < minFrameDelayMs + 1 ? minFrameDelayMs : delay);
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    frames = std::move (decoded);
    frameDelaysMs = std::move (decodedDelays);
    return true;
}

void BackgroundLayer::timerCallback()
{
    if (frames.size() < 2)
    {
        stopTimer();
        return;
    }
    currentFrame = (currentFrame + 1) % (int) frames.size();
    repaint();
    startTimer (frameDelaysMs[(size_t) currentFrame]);
}

void BackgroundLayer::paint (juce::Graphics& g)
{
    if (frames.empty() || opacity <= 0.0f)
        return;

    const auto& frame = frames[(size_t) currentFrame];
    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::fillDestination)
                               .getTransformToFit (frame.getBounds().toFloat(), getLocalBounds().toFloat());
    g.setOpacity (opacity);
    g.drawImageTransformed (frame, transform);
    g.setOpacity (1.0f);
}

} // namespace tezmo::ui
