#include "Themes/BackgroundLayer.h"

#include "Platform/FileNames.h"
#include "UI/PictureReader.h"

#include <cmath>

namespace tezmo::ui
{

namespace
{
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
    auto gif = decodeGif (data.getData(), data.getSize(), pictureLimits::background, maxGifFrames, maxGifDecodedBytes);
    if (! gif)
        return false;

    for (auto& delay : gif->delaysMs)
        delay = delay < minFrameDelayMs + 1 ? minFrameDelayMs : delay;

    frames = std::move (gif->frames);
    frameDelaysMs = std::move (gif->delaysMs);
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
