#pragma once

#include <JuceHeader.h>
#include "UI/Compositor/DirectPixels.h"
#include "UI/Compositor/PictureScaler.h"
#include "UI/Pictures/PictureReader.h"
#include "UI/TextOverPicture.h"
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
                        public PictureBackdrop,
                        private juce::Timer
{
public:
    // A file's size and canvas are checked against pictureLimits::background.
    static constexpr int maxGifFrames = 1000;
    static constexpr juce::int64 maxGifDecodedBytes = (juce::int64) 256 * 1024 * 1024;

    // A frame shown for less is shown this long (caps playback at 50 frames a second).
    static constexpr int minFrameDelayMs = 20;

    // Frames drawn to the layer's size are kept while all of them fit in this many bytes. Past
    // it (a long GIF, a large window) one picture of the layer is kept and a new frame is drawn
    // into it only where it changes and shows.
    static constexpr juce::int64 maxScaledBytes = (juce::int64) 160 * 1024 * 1024;

    static constexpr const char* fileMissingText = "File does not exist";
    static constexpr const char* unsupportedImageText = unreadablePictureText;
    static constexpr const char* firstFrameOnlyText = "Could not animate this GIF; showing its first frame only.";
    static constexpr const char* gifUndecodableText = "Could not decode this GIF, and the static-image fallback also failed";

    /** A decoded picture file: its frames with their delays (floored), and an empty message when
        it decoded fully, else one of the texts above. changedAreas (when given, one per frame) is
        where each frame differs from the one shown before it (the first from the last), in the
        frames' pixels: a new frame repaints only there. */
    struct Picture
    {
        std::vector<juce::Image> frames;
        std::vector<int> delaysMs;
        juce::String message;
        std::vector<juce::Rectangle<int>> changedAreas;
    };

    /** Where each frame differs from the one before it (the first from the last): the bounds of
        the differing pixels, empty where none differ. Frames of different sizes differ all over. */
    static std::vector<juce::Rectangle<int>> findChangedAreas (const std::vector<juce::Image>& frames,
                                                              const std::atomic<bool>* stop = nullptr);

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

    /** What lies under the layer: `paint` draws it (the window's own background), `stamp` changes
        whenever that drawing would. With it set, the layer is opaque while it holds a picture, and
        keeps each frame already laid over what lies under it: a repaint of the window then only
        copies the frame. */
    void setUnderneath (std::function<void (juce::Graphics&)> paint, std::function<juce::uint64()> stamp);

    /** What lies in front of the layer, kept as images (see KeptImage): the parts that it
        covered fully opaque when last drawn, in the layer's units, which a new frame need not
        repaint; and bringing it up to date ahead of a paint on the layer's grid, which tells the
        pixels (from the grid's corner) it will cover fully opaque, where the layer then need not
        draw. */
    struct Front
    {
        std::function<juce::RectangleList<int>()> coveredArea;
        std::function<juce::RectangleList<int> (const PixelGrid&)> update;
    };
    void setFront (Front newFront);

    /** The share of the picture (0 to 1) that its frames change from one to the next, on
        average: 0 for a still picture. */
    float getChangingShare() const noexcept { return changingShare; }

    /** True while a picture is on screen: loaded, visible and not fully transparent. */
    bool isShowingPicture() const noexcept { return ! frames.empty() && opacity > 0.0f && isVisible(); }
    /** The opacity while a picture is on screen, else 0: what texts in front of the layer lay
        their plates for. */
    float getPictureOpacity() const override { return isShowingPicture() ? opacity : 0.0f; }
    /** Called whenever isShowingPicture() turns true or false. */
    std::function<void()> onShowingChanged;

    const std::vector<juce::Image>& getFrames() const noexcept { return frames; }
    const std::vector<int>& getFrameDelaysMs() const noexcept { return frameDelaysMs; }
    int getCurrentFrame() const noexcept { return currentFrame; }
    const juce::String& getCurrentPath() const noexcept { return currentPath; }

    /** The animation timer's interval, 0 while it is stopped. */
    int getAnimationIntervalMs() const noexcept { return isTimerRunning() ? getTimerInterval() : 0; }

    /** What the worker runs for the loads after this; decodeFile unless replaced (tests hold a
        decode back with it). */
    void setDecoder (Decoder newDecoder);

    /** The bytes that frames drawn to the layer's size may take, maxScaledBytes unless set (a
        smaller budget makes a small layer keep what a large one would); drops what was drawn. */
    void setScaledBytesBudget (juce::int64 bytes);

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    /** Shows the next frame (the animation timer's step). */
    void timerCallback() override;

private:
    class Worker;

    void arrived (juce::uint32 generation, Picture picture);
    void dropPicture();

    /** A frame over the whole layer on the grid's pixels (from its corner), as paint() shows it:
        laid over what lies underneath at the opacity when that is set, else before the opacity.
        Scaling a picture to the window costs far more than copying it, and a GIF or colour
        cycling repaints the layer many times a second: each frame is drawn once per size, scale,
        opacity and underneath, and kept while it fits in the budget. Past it: without an
        underneath the frame is drawn again each time it is shown (scaledFrame); over one,
        keptFrame gives none and the frame is drawn into one picture of the layer only where it
        changed and shows (framePicture), whose bytes are kept aside in the budget first. */
    const juce::Image& scaledFrame (int index, const PixelGrid& grid);
    const juce::Image* keptFrame (int index, const PixelGrid& grid);
    const juce::Image& framePicture (const PixelGrid& grid, const juce::RectangleList<int>& shown);
    juce::Image drawnFrame (int index, const PixelGrid& grid);
    // Drops what was drawn for another scale, phase or underneath.
    void keepScaledFor (const PixelGrid& grid);
    void dropScaledFrames();
    // Draws the current frame over what lies underneath into the picture, within the pixels; quick
    // draws the frame with drawScaledOver (a level or two apart from the framework here and there).
    // The grid's corner is the picture's pixel `at`.
    void drawFrameOver (juce::Image& picture, juce::Point<int> at, const PixelGrid& grid, const juce::RectangleList<int>& pixels,
                        bool quick);
    /** What lies underneath on the grid (the scaled frames' one: see keepScaledFor) as runs of
        colour, read once per size, scale and underneath; none when it is not made of a few runs
        a row. */
    const ColourRuns* underneathAsRuns (const PixelGrid& grid);
    /** Draws the current frame straight onto the window's picture where it shows, when it changed
        (nearly) everywhere there since the kept picture was drawn: drawing it into that picture
        first would only add a copy. False when it did not. */
    bool drawnStraight (DirectPixelsContext& window, const PixelGrid& grid, const juce::RectangleList<int>& shown);
    void updateOpaque();

    /** Where the layer shows past the front, given what the front covers fully opaque: exactly,
        and in few rectangles for the repaint of a new frame (which also lays the front's kept
        images over the area they join, at less cost than more rectangles). */
    struct Uncovered
    {
        juce::Rectangle<int> bounds;
        juce::RectangleList<int> covering, exact, joined;
    };
    static const Uncovered& uncoveredBy (Uncovered& cache, juce::Rectangle<int> bounds, const juce::RectangleList<int>& covering);
    // In the layer's units (what a new frame repaints) and in the pixels of its picture.
    Uncovered uncoveredUnits, uncoveredPixels;
    // About what putting one more rectangle of a repaint on the screen costs, in pixels.
    static constexpr int repaintWaste = 4096;
    // Tells onShowingChanged when isShowingPicture() changed since it was last told.
    void showingMayHaveChanged();
    bool toldShowing = false;

    std::vector<juce::Image> frames;
    std::vector<int> frameDelaysMs;
    std::vector<juce::Rectangle<int>> frameChanges;   // see Picture::changedAreas
    float changingShare = 0.0f;
    int currentFrame = 0;
    float opacity = 0.5f;
    juce::String currentPath;

    std::vector<juce::Image> scaledFrames;   // by frame; null until shown at the current size
    juce::Image scaledSpare;                 // a frame past the budget, scaled for this showing
    int scaledSpareFrame = -1;
    juce::int64 scaledBytes = 0;
    juce::int64 scaledBytesBudget = maxScaledBytes;
    PixelGrid scaledGrid;
    juce::uint64 scaledUnderneath = 0;
    juce::Image picture;                     // see framePicture
    juce::RectangleList<int> stale;          // its pixels a frame changed since they were drawn
    ColourRuns underneathRuns;               // see underneathAsRuns
    bool underneathRunsRead = false;

    std::function<void (juce::Graphics&)> paintUnderneath;
    std::function<juce::uint64()> underneathStamp;
    Front front;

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
