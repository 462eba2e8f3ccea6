#pragma once

#include <JuceHeader.h>
#include "UI/PictureReader.h"
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tezmo::ui
{

/** The picture behind the pages of the main window: a still image or an animated GIF whose
    frames are decoded up front and played with their own delays. The picture covers the whole
    layer (uniformly scaled, centred, cut off where it overflows) at the layer's opacity.

    A GIF within the limits below can take half a minute to decode, so a picture is decoded on the
    layer's own worker thread and shown when it arrives; the window answers meanwhile. Only the
    latest load counts: a new load, clear() or the layer's end stops the decode running before
    it, and its result is dropped. The destructor waits for the worker, which gives up within a
    row of the picture (a file read under way ends first).

    The path comes back at every start, so a file that would exhaust memory must never get as far
    as the decoders: its size, its declared canvas and, for a GIF, its frame count and decoded size
    are checked first, and what does not fit is treated as undecodable (a GIF that is merely too
    long shows its first frame). Message thread only, except decodeFile. */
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
    static constexpr const char* unsupportedImageText = unreadablePictureText;
    static constexpr const char* firstFrameOnlyText = "Could not animate this GIF; showing its first frame only.";
    static constexpr const char* gifUndecodableText = "Could not decode this GIF, and the static-image fallback also failed";

    /** A decoded picture file: its frames with their delays (floored), and an empty message when
        it decoded fully, else one of the texts above. */
    struct Picture
    {
        std::vector<juce::Image> frames;
        std::vector<int> delaysMs;
        juce::String message;
    };

    /** Reads and decodes a picture file as load() shows it (a GIF by its name is animated). Any
        thread. Gives up, with no frames, once the stop flag is set. */
    static Picture decodeFile (const juce::String& path, const std::atomic<bool>* stop = nullptr);

    using Decoder = std::function<Picture (const juce::String& path, const std::atomic<bool>& stop)>;

    BackgroundLayer();
    /** Stops a decode in progress and waits for the worker thread to end. */
    ~BackgroundLayer() override;

    /** Clamped to [0, 1]; repaints. */
    void setOpacity (float newOpacity);
    float getOpacity() const noexcept { return opacity; }

    /** Drops the picture at once and decodes the file on the worker. When the picture arrives it
        is shown and onLoaded gets its message (see Picture) -- unless another load or clear()
        came first, or the layer has gone: then onLoaded is never called. */
    void load (const juce::String& path, std::function<void (const juce::String& message)> onLoaded = {});

    /** True from load() until its picture has arrived (or the load was dropped). */
    bool isLoading() const noexcept { return loading; }

    /** Stops the animation and drops the picture and its path, and any load in progress. */
    void clear();

    /** The loaded file's name while that file still exists, else empty. */
    juce::String getFileName() const;

    const std::vector<juce::Image>& getFrames() const noexcept { return frames; }
    const std::vector<int>& getFrameDelaysMs() const noexcept { return frameDelaysMs; }
    int getCurrentFrame() const noexcept { return currentFrame; }
    const juce::String& getCurrentPath() const noexcept { return currentPath; }

    /** The animation timer's interval, 0 while it is stopped. */
    int getAnimationIntervalMs() const noexcept { return isTimerRunning() ? getTimerInterval() : 0; }

    /** What the worker runs for the loads after this; decodeFile unless replaced (tests hold a
        decode back with it). */
    void setDecoder (Decoder newDecoder);

    void paint (juce::Graphics&) override;

    /** Shows the next frame (the animation timer's step). */
    void timerCallback() override;

private:
    class Worker;

    void arrived (juce::uint32 generation, Picture picture);
    void dropPicture();

    std::vector<juce::Image> frames;
    std::vector<int> frameDelaysMs;
    int currentFrame = 0;
    float opacity = 0.5f;
    juce::String currentPath;

    // Every load and clear counts up; a result of an older count is dropped.
    juce::uint32 generation = 0;
    bool loading = false;
    juce::String loadingPath;
    std::function<void (const juce::String&)> onLoaded;
    Decoder decoder;
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundLayer)
};

} // namespace tezmo::ui
