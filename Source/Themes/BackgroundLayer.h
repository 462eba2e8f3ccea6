#pragma once

#include <JuceHeader.h>
#include "UI/PictureReader.h"
#include <vector>

namespace tezmo::ui
{

/** The picture behind the pages of the main window: a still image or an animated GIF whose
    frames are decoded up front and played with their own delays. The picture covers the whole
    layer (uniformly scaled, centred, cut off where it overflows) at the layer's opacity.

    The path comes back at every start, so a file that would exhaust memory must never get as far
    as the decoders: its size, its declared canvas and, for a GIF, its frame count and decoded size
    are checked first, and what does not fit is treated as undecodable (a GIF that is merely too
    long shows its first frame). Message thread only. */
class BackgroundLayer : public juce::Component,
                        private juce::Timer
{
public:
    // A file's size and canvas are checked against pictureLimits::background.
    static constexpr int maxGifFrames = 1000;
    static constexpr juce::int64 maxGifDecodedBytes = (juce::int64) 256 * 1024 * 1024;

    // A frame shown for less is shown this long (caps playback at 50 frames a second).
    static constexpr int minFrameDelayMs = 20;

    static constexpr const char* fileMissingText = "File does not exist";
    static constexpr const char* unsupportedImageText = "Unsupported or corrupt image file";
    static constexpr const char* firstFrameOnlyText = "Could not animate this GIF; showing its first frame only.";
    static constexpr const char* gifUndecodableText = "Could not decode this GIF, and the static-image fallback also failed";

    BackgroundLayer();
    ~BackgroundLayer() override;

    /** Clamped to [0, 1]; repaints. */
    void setOpacity (float newOpacity);
    float getOpacity() const noexcept { return opacity; }

    /** Replaces the picture (the old one is gone even when this fails). Returns an empty text when
        the file loaded fully, else one of the texts above. */
    juce::String loadFromFile (const juce::String& path);

    /** Stops the animation and drops the picture and its path. */
    void clear();

    /** The loaded file's name while that file still exists, else empty. */
    juce::String getFileName() const;

    /** Fills the frames and their delays from a GIF; false (frames untouched) when it cannot be
        read, does not decode or does not fit the limits. */
    bool decodeGifFrames (const juce::String& path);

    const std::vector<juce::Image>& getFrames() const noexcept { return frames; }
    const std::vector<int>& getFrameDelaysMs() const noexcept { return frameDelaysMs; }
    int getCurrentFrame() const noexcept { return currentFrame; }
    const juce::String& getCurrentPath() const noexcept { return currentPath; }

    /** The animation timer's interval, 0 while it is stopped. */
    int getAnimationIntervalMs() const noexcept { return isTimerRunning() ? getTimerInterval() : 0; }

    void paint (juce::Graphics&) override;

    /** Shows the next frame (the animation timer's step). */
    void timerCallback() override;

private:
    bool decodeGifFrames (const juce::MemoryBlock& data);

    std::vector<juce::Image> frames;
    std::vector<int> frameDelaysMs;
    int currentFrame = 0;
    float opacity = 0.5f;
    juce::String currentPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundLayer)
};

} // namespace tezmo::ui
