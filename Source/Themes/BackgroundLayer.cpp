/*
 * Shows a background picture, a still image or an animated GIF, scaled to fill the component and
 * optionally blended at an opacity over a backdrop painted by a caller-supplied function. load
 * bumps a generation and hands the path to a single worker thread, which decodes it and posts the
 * result back; arrived keeps only results of the current generation. A timer then steps GIF frames
 * and repaints only the area each frame changes. Paint draws a scaled copy with opacity when there
 * is no backdrop; otherwise it uses a frame kept with the backdrop baked in, a draw straight into
 * the window's pixels, or one picture redrawn only where stale. These cached images share a byte
 * budget and are dropped when the size, pixel grid, backdrop or, over a backdrop, the opacity
 * changes.
 */
#include "Themes/BackgroundLayer.h"

#include "Platform/FileNames.h"
#include "UI/Compositor/DirectPixels.h"
#include "UI/Compositor/KeptImages.h"
#include "UI/Compositor/PictureScaler.h"
#include "UI/Pictures/PictureReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tezmo::ui
{

namespace
{
    // Only an absolute path to an existing regular file passes; a relative path is refused
    // whatever the working directory.
    bool isExistingFile (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    }

    // A null stop flag counts as never stopped.
    bool isSet (const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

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

    juce::Image decodeStill (const juce::MemoryBlock& data, const std::atomic<bool>* stop)
    {
        return decodePicture (data.getData(), data.getSize(), pictureLimits::background, stop);
    }

    // The frames and their delays from a GIF; false (picture untouched) when it does not decode
    // or does not fit the limits.
    bool decodeGifFrames (const juce::MemoryBlock& data, const std::atomic<bool>* stop, BackgroundLayer::Picture& picture)
    {
        auto gif = decodeGif (data.getData(), data.getSize(), pictureLimits::background, BackgroundLayer::maxGifFrames,
                              BackgroundLayer::maxGifDecodedBytes, false, stop);
        if (! gif)
            return false;

        // Any delay of at most minFrameDelayMs, zero included, is raised to minFrameDelayMs, which
        // bounds how fast the frame timer can run.
        for (auto& delay : gif->delaysMs)
            delay = delay < BackgroundLayer::minFrameDelayMs + 1 ? BackgroundLayer::minFrameDelayMs : delay;

        picture.frames = std::move (gif->frames);
        picture.delaysMs = std::move (gif->delaysMs);
        return true;
    }
}

//==============================================================================
/** One thread that decodes the latest load. A new request stops the decode running (its result
    would be dropped anyway) and replaces one still waiting; results go to the message thread
    through the layer's safe pointer, and the layer drops those of an older generation. The
    thread starts with the first request and ends in the destructor. */
class BackgroundLayer::Worker
{
public:
    // closing and the running decode's stop are set under the lock so run sees them on waking;
    // join then waits only until the decoder notices its stop flag, and must finish before the
    // members run uses are destroyed.
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            closing = true;
            stopRunning();
            pending.reset();
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void request (const juce::String& path, juce::uint32 generation, Decoder decoder, BackgroundLayer& layer)
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            stopRunning();
            // Each request carries its own stop flag, shared with run while it decodes, so
            // stopping an older job never stops this one.
            pending = Request { path, generation, std::move (decoder), juce::Component::SafePointer<BackgroundLayer> (&layer),
                                std::make_shared<std::atomic<bool>> (false) };
            // The thread starts with the first request; its lambda captures this, which is why the
            // destructor joins it.
            if (! thread.joinable())
                thread = std::thread ([this] { run(); });
        }
        wake.notify_one();
    }

    // A decode already running is told to stop and a waiting request is dropped; the thread stays
    // and waits for the next request.
    void cancel()
    {
        std::lock_guard<std::mutex> guard (lock);
        stopRunning();
        pending.reset();
    }

private:
    struct Request
    {
        juce::String path;
        juce::uint32 generation = 0;
        Decoder decoder;
        // A safe pointer, so a result that lands after the layer is deleted finds null and is
        // ignored.
        juce::Component::SafePointer<BackgroundLayer> layer;
        std::shared_ptr<std::atomic<bool>> stop;
    };

    // Called with the lock held.
    void stopRunning()
    {
        // Only the decode in progress is stopped; callers replace or reset pending themselves.
        if (runningStop != nullptr)
            runningStop->store (true);
    }

    void run()
    {
        juce::Thread::setCurrentThreadName ("Background picture");
        for (;;)
        {
            std::optional<Request> job;
            {
                std::unique_lock<std::mutex> guard (lock);
                // The predicate covers a request posted before this wait began, and spurious
                // wakeups.
                wake.wait (guard, [this] { return closing || pending.has_value(); });
                // Closing wins over a pending request, which is then never decoded.
                if (closing)
                    return;
                job = std::move (pending);
                pending.reset();
                // Publishing the job's stop flag lets request and cancel stop this decode while
                // the lock is released.
                runningStop = job->stop;
            }

            // The decode runs without the lock so new requests can arrive meanwhile; the shared
            // pointer lets the non-mutable posted lambda still move the picture out.
            auto picture = std::make_shared<Picture> (job->decoder (job->path, *job->stop));

            {
                std::lock_guard<std::mutex> guard (lock);
                // Cleared so that a later stopRunning does not flag a finished job.
                runningStop.reset();
            }
            // A stop that comes after this check is caught by the generation on arrival.
            if (! job->stop->load())
                juce::MessageManager::callAsync ([layer = job->layer, generation = job->generation, picture]
                                                 {
                                                     if (auto* l = layer.getComponent())
                                                         l->arrived (generation, std::move (*picture));
                                                 });
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::optional<Request> pending;                   // guarded by lock
    std::shared_ptr<std::atomic<bool>> runningStop;   // guarded by lock
    bool closing = false;                             // guarded by lock
    std::thread thread;
};

//==============================================================================
BackgroundLayer::BackgroundLayer()
{
    setInterceptsMouseClicks (false, false);
}

BackgroundLayer::~BackgroundLayer()
{
    // The timer stops first; resetting worker runs its destructor, which stops the current decode
    // and joins the thread.
    stopTimer();
    worker.reset();
}

void BackgroundLayer::setOpacity (float newOpacity)
{
    // NaN becomes 0, and other values are clamped to 0..1, so 1.5 gives 1.
    const auto clamped = std::isnan (newOpacity) ? 0.0f : juce::jlimit (0.0f, 1.0f, newOpacity);
    // Over a backdrop, the cached frames have the opacity blended in, so a new value drops them;
    // with no backdrop, the opacity is applied at paint time and the caches stay.
    if (clamped != opacity && paintUnderneath)
        dropScaledFrames();
    opacity = clamped;
    repaint();
    showingMayHaveChanged();
}

void BackgroundLayer::setUnderneath (std::function<void (juce::Graphics&)> paint, std::function<juce::uint64()> stamp)
{
    // Cached frames may contain the old backdrop, so all are dropped; the stamp is compared later
    // to tell when the backdrop itself changes.
    paintUnderneath = std::move (paint);
    underneathStamp = std::move (stamp);
    dropScaledFrames();
    updateOpaque();
    repaint();
}

void BackgroundLayer::setScaledBytesBudget (juce::int64 bytes)
{
    // Dropping everything resets scaledBytes, so the new budget is measured from zero.
    scaledBytesBudget = bytes;
    dropScaledFrames();
    repaint();
}

void BackgroundLayer::setFront (Front newFront)
{
    const bool had = front.update != nullptr;
    front = std::move (newFront);
    if (had != (front.update != nullptr))
        repaint();
}

void BackgroundLayer::updateOpaque()
{
    // Opaque only when there is a backdrop and a picture, since every pixel is then drawn over the
    // backdrop; with no backdrop the picture is blended at its opacity and what lies behind may
    // show through.
    setOpaque (paintUnderneath != nullptr && ! frames.empty());
}

void BackgroundLayer::visibilityChanged()
{
    showingMayHaveChanged();
}

void BackgroundLayer::showingMayHaveChanged()
{
    // toldShowing holds the last state reported, so onShowingChanged fires only on a change,
    // however often this is called.
    if (isShowingPicture() == toldShowing)
        return;
    toldShowing = ! toldShowing;
    if (onShowingChanged)
        onShowingChanged();
}

void BackgroundLayer::setDecoder (Decoder newDecoder)
{
    decoder = std::move (newDecoder);
}

void BackgroundLayer::dropPicture()
{
    // Drops what is shown but leaves generation and loading alone, so a load in flight can still
    // arrive; clear adds those.
    stopTimer();
    dropScaledFrames();
    frames.clear();
    frameDelaysMs.clear();
    frameChanges.clear();
    changingShare = 0.0f;
    currentFrame = 0;
    currentPath.clear();
    updateOpaque();
    repaint();
    showingMayHaveChanged();
}

void BackgroundLayer::clear()
{
    dropPicture();
    // Any result still in flight carries the old generation and is dropped in arrived.
    ++generation;
    loading = false;
    onLoaded = nullptr;
    if (worker != nullptr)
        worker->cancel();
}

void BackgroundLayer::load (const juce::String& path, std::function<void (const juce::String& message)> whenLoaded)
{
    // Clearing first hides the old picture and bumps the generation before the request takes it.
    clear();
    loading = true;
    loadingPath = path;
    onLoaded = std::move (whenLoaded);
    if (worker == nullptr)
        worker = std::make_unique<Worker>();
    // Without a decoder from setDecoder, decodeFile is used, given the request's stop flag.
    worker->request (path, generation,
                     decoder ? decoder : Decoder ([] (const juce::String& p, const std::atomic<bool>& stop) { return decodeFile (p, &stop); }),
                     *this);
}

void BackgroundLayer::arrived (juce::uint32 forGeneration, Picture picture)
{
    // A result of an older generation, or one arriving after clear set loading false, is ignored.
    if (forGeneration != generation || ! loading)
        return;

    loading = false;
    dropScaledFrames();
    frames = std::move (picture.frames);
    frameDelaysMs = std::move (picture.delaysMs);
    // Missing delays become 0, and extra ones are cut.
    frameDelaysMs.resize (frames.size(), 0);
    frameChanges = std::move (picture.changedAreas);
    // When the areas do not match the frames in number, each frame is marked changed over a
    // rectangle large enough for any frame; every use clips it to the frame's bounds.
    if (frameChanges.size() != frames.size())
        frameChanges.assign (frames.size(), juce::Rectangle<int> (0, 0, std::numeric_limits<int>::max() / 4,
                                                                  std::numeric_limits<int>::max() / 4));
    changingShare = 0.0f;
    if (frames.size() >= 2)
    {
        // The mean share of each frame's area that differs from the frame before it: two 100×100
        // frames changing over 50×100 and over all of it give (0.5 + 1) / 2 = 0.75.
        double changed = 0.0;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const auto area = frameChanges[i].getIntersection (frames[i].getBounds());
            changed += (double) area.getWidth() * area.getHeight() / juce::jmax (1.0, (double) frames[i].getWidth() * frames[i].getHeight());
        }
        changingShare = (float) (changed / (double) frames.size());
    }
    currentFrame = 0;
    // The path is kept only when something decoded, so a failed load reports no file name.
    if (! frames.empty())
        currentPath = loadingPath;
    // Only an animation needs the timer; the first frame stays up for its own delay.
    if (frames.size() >= 2)
        startTimer (frameDelaysMs[0]);
    updateOpaque();
    repaint();
    showingMayHaveChanged();

    // onLoaded is emptied before the call, so a callback that starts another load keeps the
    // callback that load sets.
    if (auto callback = std::exchange (onLoaded, nullptr))
        callback (picture.message);
}

BackgroundLayer::Picture BackgroundLayer::decodeFile (const juce::String& path, const std::atomic<bool>* stop)
{
    Picture picture;
    if (! isExistingFile (path))
    {
        picture.message = fileMissingText;
        return picture;
    }

    juce::MemoryBlock data;
    const bool readable = readWholeFile (path, data);

    // GIF is judged by the extension alone, in any letter case: picture.GIF counts, and a name
    // with no dot does not.
    const auto name = platform::fileNameOf (path);
    const int dot = name.lastIndexOfChar ('.');
    const bool isGif = dot >= 0 && name.substring (dot).equalsIgnoreCase (".gif");

    // A GIF whose frames do not decode falls back to a still decode, giving its first frame; an
    // unreadable file falls through too and ends with an invalid image.
    if (! isGif || ! (readable && decodeGifFrames (data, stop, picture)))
    {
        auto image = readable ? decodeStill (data, stop) : juce::Image();
        // A stopped decode returns an empty picture with no message.
        if (isSet (stop))
            return {};
        if (! image.isValid())
        {
            picture.message = isGif ? gifUndecodableText : unsupportedImageText;
            return picture;
        }
        picture.frames.push_back (image);
        picture.delaysMs.push_back (0);
        if (isGif)
            picture.message = firstFrameOnlyText;
    }
    picture.changedAreas = findChangedAreas (picture.frames, stop);
    return isSet (stop) ? Picture() : picture;
}

// For each frame, the smallest rectangle of pixels that differ from the frame before it, with the
// first frame compared against the last; a single frame is compared with itself and gets an empty
// rectangle. A stop leaves the list short.
std::vector<juce::Rectangle<int>> BackgroundLayer::findChangedAreas (const std::vector<juce::Image>& frames,
                                                                    const std::atomic<bool>* stop)
{
    std::vector<juce::Rectangle<int>> changes;
    for (size_t i = 0; i < frames.size() && ! isSet (stop); ++i)
    {
        const auto& frame = frames[i];
        const auto& before = frames[(i + frames.size() - 1) % frames.size()];
        // A size or format change makes the whole frame count as changed.
        if (frame.getBounds() != before.getBounds() || frame.getFormat() != before.getFormat())
        {
            changes.push_back (frame.getBounds());
            continue;
        }
        const juce::Image::BitmapData a (frame, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (before, juce::Image::BitmapData::readOnly);
        int left = a.width, right = -1, top = a.height, bottom = -1;
        for (int y = 0; y < a.height; ++y)
        {
            const auto* rowA = a.getLinePointer (y);
            const auto* rowB = b.getLinePointer (y);
            const auto rowBytes = (size_t) (a.width * a.pixelStride);
            if (std::memcmp (rowA, rowB, rowBytes) == 0)
                continue;
            top = juce::jmin (top, y);
            bottom = y;
            int x = 0;
            // The scan stops at the leftmost change found so far, since nothing to its right can
            // lower left: with left at 10 and a row differing only from column 30, the scan ends
            // at 10.
            while (x < left && std::memcmp (rowA + x * a.pixelStride, rowB + x * a.pixelStride, (size_t) a.pixelStride) == 0)
                ++x;
            left = juce::jmin (left, x);
            x = a.width - 1;
            while (x > right && std::memcmp (rowA + x * a.pixelStride, rowB + x * a.pixelStride, (size_t) a.pixelStride) == 0)
                --x;
            right = juce::jmax (right, x);
        }
        // When no row differs, bottom stays −1 and the rectangle is empty.
        changes.push_back (bottom < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1));
    }
    return changes;
}

juce::String BackgroundLayer::getFileName() const
{
    // Empty when the file has since gone, even while its picture is still shown.
    if (currentPath.isEmpty() || ! isExistingFile (currentPath))
        return {};
    return platform::fileNameOf (currentPath);
}

void BackgroundLayer::timerCallback()
{
    if (frames.size() < 2)
    {
        stopTimer();
        return;
    }
    currentFrame = (currentFrame + 1) % (int) frames.size();

    // Only where the frame differs from the one before it (a pixel of the layer draws on the
    // frame's pixels around it), and where the front is opaque the window looks the same
    // whatever the frame.
    const auto& frame = frames[(size_t) currentFrame];
    const auto changed = frameChanges[(size_t) currentFrame].getIntersection (frame.getBounds());
    // Mapped with the same fill placement the frames are drawn with, then clipped to the layer; an
    // empty change repaints nothing.
    const auto area = changed.isEmpty() ? juce::Rectangle<int>()
                                        : changed.expanded (1).toFloat()
                                              .transformedBy (juce::RectanglePlacement (juce::RectanglePlacement::fillDestination)
                                                                  .getTransformToFit (frame.getBounds().toFloat(), getLocalBounds().toFloat()))
                                              .getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds());
    if (! area.isEmpty())
    {
        // The cached picture is marked stale there, so the next paint redraws it from this frame.
        if (picture.isValid())
            stale.add (scaledGrid.pixelsOf (area));
        if (front.coveredArea)
        {
            // Only the parts the front leaves uncovered are repainted.
            for (const auto& r : uncoveredBy (uncoveredUnits, getLocalBounds(), front.coveredArea()).joined)
                if (const auto shown = r.getIntersection (area); ! shown.isEmpty())
                    repaint (shown);
        }
        else
        {
            repaint (area);
        }
    }
    startTimer (frameDelaysMs[(size_t) currentFrame]);
}

void BackgroundLayer::resized()
{
    dropScaledFrames();
}

void BackgroundLayer::dropScaledFrames()
{
    scaledFrames.clear();
    scaledSpare = {};
    scaledSpareFrame = -1;
    scaledBytes = 0;
    // Resets every cache and its byte count together; the next paint redraws what it needs.
    picture = {};
    stale.clear();
    underneathRuns.clear();
    underneathRunsRead = false;
}

const ColourRuns* BackgroundLayer::underneathAsRuns (const PixelGrid& grid)
{
    // Read once per cache and reused until dropScaledFrames; null is returned when no rows were
    // kept.
    if (! underneathRunsRead)
    {
        underneathRunsRead = true;
        // Painted a strip at a time and read back: a backdrop of bands and lines has a few runs a
        // row, a picture too many.
        constexpr int stripRows = 64, mostRunsPerRow = 16;
        const auto size = grid.pixelsOf (getLocalBounds());
        const int width = juce::jmax (1, size.getRight()), height = juce::jmax (1, size.getBottom());
        juce::Image strip (juce::Image::ARGB, width, stripRows, false);
        for (int top = 0; top < height; top += stripRows)
        {
            const int rows = juce::jmin (stripRows, height - top);
            strip.clear (strip.getBounds());
            {
                // Offset by −top so that backdrop row top lands on the strip's first row, clipped
                // to this strip's rows.
                juce::LowLevelGraphicsSoftwareRenderer context (strip, { 0, -top }, juce::Rectangle<int> (width, rows));
                juce::Graphics g (context);
                g.addTransform (grid.unitsToPixels());
                paintUnderneath (g);
            }
            if (! underneathRuns.addRows (strip.getClippedImage ({ width, rows }), mostRunsPerRow))
                break;
        }
    }
    return underneathRuns.getHeight() > 0 ? &underneathRuns : nullptr;
}

void BackgroundLayer::drawFrameOver (juce::Image& target, juce::Point<int> at, const PixelGrid& grid,
                                     const juce::RectangleList<int>& area, bool quick)
{
    // area is in the layer's pixel grid; at shifts it to where that grid lies in target.
    auto pixels = area;
    pixels.offsetAll (at);
    const auto toPixels = grid.unitsToPixels().translated (at);
    // The same placement and resampling as drawing the frame straight into the window.
    const bool over = paintUnderneath != nullptr;
    const auto& frame = frames[(size_t) currentFrame];
    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::fillDestination)
                               .getTransformToFit (frame.getBounds().toFloat(), getLocalBounds().toFloat());
    // Over what lies underneath kept as runs of colour, the frame is laid in one pass, without
    // painting that first.
    if (quick && over && opacity > 0.0f)
        if (const auto* runs = underneathAsRuns (grid))
            if (drawScaledOver (target, pixels, frame, placement.followedBy (toPixels), opacity, runs, at))
                return;
    {
        // When the run-based pass did not apply, the backdrop is painted into target and the frame
        // is blended over it.
        juce::LowLevelGraphicsSoftwareRenderer context (target, {}, pixels);
        juce::Graphics g (context);
        g.addTransform (toPixels);
        if (over)
            paintUnderneath (g);
        // A second try at the quick blend, now over the backdrop just painted into target.
        if (quick && over && opacity > 0.0f && drawScaledOver (target, pixels, frame, placement.followedBy (toPixels), opacity))
            return;
        if (over)
            g.setOpacity (opacity);
        // With no backdrop the frame is drawn whatever the opacity, which the caller applies; over
        // a backdrop at 0, only the backdrop remains.
        if (! over || opacity > 0.0f)
            g.drawImageTransformed (frame, placement);
    }
}

// Caches are kept while the scale, the grid phase, the backdrop's stamp and the frame count all
// match; any difference drops them and sizes the frame slots afresh.
void BackgroundLayer::keepScaledFor (const PixelGrid& grid)
{
    const auto underneath = underneathStamp ? underneathStamp() : 0;
    const bool sameDrawing = grid.scale == scaledGrid.scale && grid.phase() == scaledGrid.phase();
    if (sameDrawing && underneath == scaledUnderneath && scaledFrames.size() == frames.size())
        return;
    dropScaledFrames();
    scaledGrid = grid;
    scaledUnderneath = underneath;
    scaledFrames.resize (frames.size());
}

juce::Image BackgroundLayer::drawnFrame (int index, const PixelGrid& grid)
{
    // Opaque over what lies underneath: three bytes a pixel, and copied rather than blended.
    const bool over = paintUnderneath != nullptr;
    const auto size = grid.pixelsOf (getLocalBounds());
    juce::Image image (over ? juce::Image::RGB : juce::Image::ARGB, juce::jmax (1, size.getRight()),
                       juce::jmax (1, size.getBottom()), ! over);
    // drawFrameOver always draws currentFrame, so it is switched to index for this call and
    // restored afterwards.
    const juce::ScopedValueSetter<int> shown (currentFrame, index);
    drawFrameOver (image, {}, grid, image.getBounds(), false);
    return image;
}

// A kept frame comes first, then the single spare slot, which holds the last frame that did not
// fit the budget and is overwritten by the next one.
const juce::Image& BackgroundLayer::scaledFrame (int index, const PixelGrid& grid)
{
    keepScaledFor (grid);
    auto& kept = scaledFrames[(size_t) index];
    if (kept.isValid())
        return kept;
    if (scaledSpareFrame == index)
        return scaledSpare;

    auto image = drawnFrame (index, grid);
    const auto bytes = (juce::int64) image.getWidth() * image.getHeight() * (paintUnderneath != nullptr ? 3 : 4);
    // Kept only while the total stays within the budget; a frame that would cross it goes to the
    // spare instead.
    if (scaledBytes + bytes <= scaledBytesBudget)
    {
        scaledBytes += bytes;
        kept = std::move (image);
        return kept;
    }
    scaledSpare = std::move (image);
    scaledSpareFrame = index;
    return scaledSpare;
}

// Used over a backdrop, where frames take three bytes a pixel; returns null rather than draw a
// frame that cannot be kept.
const juce::Image* BackgroundLayer::keptFrame (int index, const PixelGrid& grid)
{
    keepScaledFor (grid);
    auto& kept = scaledFrames[(size_t) index];
    if (kept.isValid())
        return &kept;

    // When not every frame fits, the picture that the others are drawn into takes its share first.
    const auto size = grid.pixelsOf (getLocalBounds());
    const auto pixels = (juce::int64) juce::jmax (1, size.getRight()) * juce::jmax (1, size.getBottom());
    const bool allFit = pixels * 3 * (juce::int64) frames.size() <= scaledBytesBudget;
    // For 1000 pixels, ten frames and a 20000-byte budget, not all fit, so each keep needs 3000
    // bytes plus 4000 held back for the picture: frames are kept while scaledBytes is at most
    // 13000, which is five frames.
    if (scaledBytes + pixels * 3 + (allFit ? 0 : pixels * 4) > scaledBytesBudget)
        return nullptr;
    kept = drawnFrame (index, grid);
    scaledBytes += pixels * 3;
    return &kept;
}

// One ARGB picture serves every frame and is redrawn only where it is both stale and shown; a new
// picture is stale everywhere.
const juce::Image& BackgroundLayer::framePicture (const PixelGrid& grid, const juce::RectangleList<int>& shown)
{
    keepScaledFor (grid);
    if (! picture.isValid())
    {
        const auto size = grid.pixelsOf (getLocalBounds());
        picture = juce::Image (juce::Image::ARGB, juce::jmax (1, size.getRight()), juce::jmax (1, size.getBottom()), false);
        stale = picture.getBounds();
    }

    auto due = stale;
    due.clipTo (shown);
    if (! due.isEmpty())
    {
        drawFrameOver (picture, {}, grid, due, true);
        // Parts outside shown stay stale for a later paint.
        stale.subtract (due);
    }
    return picture;
}

// When at least nine tenths of what is shown is stale anyway, the frame goes straight into the
// window's pixels instead of through the picture: with 1000 pixels shown, 950 stale passes and 850
// does not. The picture's stale area is left as it was.
bool BackgroundLayer::drawnStraight (DirectPixelsContext& window, const PixelGrid& grid, const juce::RectangleList<int>& shown)
{
    auto target = window.getPicture();
    if (target.getFormat() != juce::Image::ARGB || ! picture.isValid() || shown.isEmpty())
        return false;
    auto due = stale;
    due.clipTo (shown);
    const auto size = [] (const juce::RectangleList<int>& list)
    {
        juce::int64 total = 0;
        for (const auto& r : list)
            total += (juce::int64) r.getWidth() * r.getHeight();
        return total;
    };
    if (size (due) * 10 < size (shown) * 9)
        return false;
    // Drawn at the grid's corner in the window picture, over all of shown and not only the stale
    // part.
    drawFrameOver (target, grid.corner(), grid, shown, true);
    return true;
}

void BackgroundLayer::paint (juce::Graphics& g)
{
    if (frames.empty() || getWidth() <= 0 || getHeight() <= 0)
        return;
    // With no backdrop, opacity 0 would show nothing.
    if (paintUnderneath == nullptr && opacity <= 0.0f)
        return;

    // Pictures drawn ahead on the pixels the window paints on are copied; a context that
    // cannot say where those are gets them resampled.
    auto* direct = dynamic_cast<DirectPixelsContext*> (&g.getInternalContext());
    // A context that knows its pixel grid supplies it; otherwise the grid is built from the scale
    // factor alone.
    const auto onGrid = direct != nullptr ? direct->getPixelGrid() : std::nullopt;
    const auto grid = onGrid ? *onGrid : PixelGrid { g.getInternalContext().getPhysicalPixelScaleFactor(), {} };
    if (paintUnderneath == nullptr)
    {
        g.setOpacity (opacity);
        // The scaled frame is in grid pixels, so the inverse transform maps it back to layer units
        // one pixel to one.
        g.drawImageTransformed (scaledFrame (currentFrame, grid), grid.unitsToPixels().inverted());
        g.setOpacity (1.0f);
        return;
    }

    // What the front will cover fully opaque need not be drawn; the rest is copied, only where
    // the window repaints.
    const auto covered = onGrid && front.update != nullptr ? front.update (grid) : juce::RectangleList<int>();
    // The front's opaque area is asked for only on a known grid, and what it covers is left
    // undrawn.
    const auto& uncovered = uncoveredBy (uncoveredPixels, grid.pixelsOf (getLocalBounds()).withZeroOrigin(), covered).exact;
    if (const auto* kept = keptFrame (currentFrame, grid))
    {
        putPixelsOnGrid (g, *kept, grid, uncovered, PixelKind::opaque);
        return;
    }
    auto shown = uncovered;
    if (direct != nullptr)
    {
        // Clipped to where the window is repainting, in grid pixels relative to the layer.
        auto clip = direct->getClipPixels();
        clip.offsetAll (-grid.corner());
        shown.clipTo (clip);
        if (drawnStraight (*direct, grid, shown))
            return;
    }
    // Otherwise the cached picture is brought up to date where shown, then copied.
    putPixelsOnGrid (g, framePicture (grid, shown), grid, shown, PixelKind::opaque);
}

const BackgroundLayer::Uncovered& BackgroundLayer::uncoveredBy (Uncovered& cache, juce::Rectangle<int> bounds,
                                                                 const juce::RectangleList<int>& covering)
{
    // The front covers the same while only colours change in it: worked out again only when it
    // covers something else.
    const bool same = cache.bounds == bounds && cache.covering.getNumRectangles() == covering.getNumRectangles()
                      && std::equal (covering.begin(), covering.end(), cache.covering.begin());
    // Only a different bounds or covering, compared rectangle by rectangle, recomputes the exact
    // area and its joined form for repaints.
    if (! same)
    {
        cache.bounds = bounds;
        cache.covering = covering;
        cache.exact = uncoveredArea (bounds, covering);
        cache.joined = joinedForRepaint (cache.exact, repaintWaste);
    }
    return cache;
}

} // namespace tezmo::ui
