#include "Themes/BackgroundLayer.h"

#include "Platform/FileNames.h"
#include "UI/PictureReader.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tezmo::ui
{

namespace
{
    bool isExistingFile (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    }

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
            pending = Request { path, generation, std::move (decoder), juce::Component::SafePointer<BackgroundLayer> (&layer),
                                std::make_shared<std::atomic<bool>> (false) };
            if (! thread.joinable())
                thread = std::thread ([this] { run(); });
        }
        wake.notify_one();
    }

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
        juce::Component::SafePointer<BackgroundLayer> layer;
        std::shared_ptr<std::atomic<bool>> stop;
    };

    // Called with the lock held.
    void stopRunning()
    {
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
                wake.wait (guard, [this] { return closing || pending.has_value(); });
                if (closing)
                    return;
                job = std::move (pending);
                pending.reset();
                runningStop = job->stop;
            }

            auto picture = std::make_shared<Picture> (job->decoder (job->path, *job->stop));

            {
                std::lock_guard<std::mutex> guard (lock);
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
    stopTimer();
    worker.reset();
}

void BackgroundLayer::setOpacity (float newOpacity)
{
    opacity = std::isnan (newOpacity) ? 0.0f : juce::jlimit (0.0f, 1.0f, newOpacity);
    repaint();
}

void BackgroundLayer::setDecoder (Decoder newDecoder)
{
    decoder = std::move (newDecoder);
}

void BackgroundLayer::dropPicture()
{
    stopTimer();
    frames.clear();
    frameDelaysMs.clear();
    currentFrame = 0;
    currentPath.clear();
    repaint();
}

void BackgroundLayer::clear()
{
    dropPicture();
    ++generation;
    loading = false;
    onLoaded = nullptr;
    if (worker != nullptr)
        worker->cancel();
}

void BackgroundLayer::load (const juce::String& path, std::function<void (const juce::String& message)> whenLoaded)
{
    clear();
    loading = true;
    loadingPath = path;
    onLoaded = std::move (whenLoaded);
    if (worker == nullptr)
        worker = std::make_unique<Worker>();
    worker->request (path, generation,
                     decoder ? decoder : Decoder ([] (const juce::String& p, const std::atomic<bool>& stop) { return decodeFile (p, &stop); }),
                     *this);
}

void BackgroundLayer::arrived (juce::uint32 forGeneration, Picture picture)
{
    if (forGeneration != generation || ! loading)
        return;

    loading = false;
    frames = std::move (picture.frames);
    frameDelaysMs = std::move (picture.delaysMs);
    frameDelaysMs.resize (frames.size(), 0);
    currentFrame = 0;
    if (! frames.empty())
        currentPath = loadingPath;
    if (frames.size() >= 2)
        startTimer (frameDelaysMs[0]);
    repaint();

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

    const auto name = platform::fileNameOf (path);
    const int dot = name.lastIndexOfChar ('.');
    const bool isGif = dot >= 0 && name.substring (dot).equalsIgnoreCase (".gif");

    if (! isGif || ! (readable && decodeGifFrames (data, stop, picture)))
    {
        auto image = readable ? decodeStill (data, stop) : juce::Image();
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
    return isSet (stop) ? Picture() : picture;
}

juce::String BackgroundLayer::getFileName() const
{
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
