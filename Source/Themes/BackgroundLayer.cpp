#include "Themes/BackgroundLayer.h"

#include "Platform/FileNames.h"
#include "UI/PictureReader.h"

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
    bool canvasFits (int width, int height)
    {
        return pictureCanvasFits (width, height, pictureLimits::background);
    }

    bool isExistingFile (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    }

    // The whole file, when it is a regular file within the size limit and reads completely.
    bool readWholeFile (const juce::String& path, juce::MemoryBlock& data)
    {
        if (! isExistingFile (path))
            return false;
        auto bytes = readPictureBytes (juce::File (path), pictureLimits::background);
        if (! bytes)
            return false;
        data = std::move (*bytes);
        return true;
    }

    juce::Image decodeStill (const juce::MemoryBlock& data)
    {
        return decodePicture (data.getData(), data.getSize(), pictureLimits::background);
    }

    const stbi_uc* bytesOf (const juce::MemoryBlock& data) { return static_cast<const stbi_uc*> (data.getData()); }

    struct StbFree
    {
        void operator() (void* p) const noexcept { stbi_image_free (p); }
    };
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
    if (! outlineGif (data.getData(), data.getSize(), outline) || ! outline.framesInsideCanvas || ! canvasFits (outline.width, outline.height)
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
