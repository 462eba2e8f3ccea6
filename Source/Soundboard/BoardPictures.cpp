/*
 * Keeps one thumbnail per picture path, tagged with the file size and modification time it was
 * made from. thumbnailFor answers from that cache; for a new or changed file it resets the entry
 * and queues a decode, held in waiting until start(). The worker job reads the file under the
 * board-picture limits, squares and shrinks it, and hands the result back through deliver to
 * arrived. arrived stores it only if the entry still names that version, then fires onPictureReady
 * or, for a chosen picture that failed, onChosenPictureUnreadable. The destructor closes the
 * worker because queued jobs capture this.
 */
#include "Soundboard/BoardPictures.h"

#include "UI/Pictures/PictureReader.h"

#include <set>
#include <utility>

namespace tezmo
{

BoardPictures::BoardPictures (SoundboardWorker& w) : worker (w) {}

BoardPictures::~BoardPictures()
{
    worker.close();
}

juce::Image BoardPictures::makeThumbnail (const juce::Image& picture)
{
    if (! picture.isValid())
        return {};

    const int side = juce::jmin (picture.getWidth(), picture.getHeight());
    // Crops the centred square. A 4096x3000 picture gives side 3000 at x 548, y 0, which is then
    // scaled to 64x64. A 40x60 picture gives a 40x40 square at y 10, which is copied and not
    // scaled up.
    const auto square = picture.getClippedImage ({ (picture.getWidth() - side) / 2, (picture.getHeight() - side) / 2, side, side });
    // Both make an image of their own, so the whole picture is not kept behind the square.
    if (side <= thumbnailSide)
        return square.createCopy();
    return square.rescaled (thumbnailSide, thumbnailSide, juce::Graphics::highResamplingQuality);
}

juce::Image BoardPictures::thumbnailFor (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! file.existsAsFile())
        return {};

    const auto size = file.getSize();
    const auto modified = file.getLastModificationTime().toMilliseconds();
    const auto [found, added] = entries.try_emplace (path);
    auto& entry = found->second;
    // A version seen before returns what is cached; a new or changed file resets the entry but
    // keeps a pending chosen flag.
    if (! added && entry.size == size && entry.modified == modified)
        return entry.thumbnail;   // null while it decodes, or when it cannot be shown

    entry = { size, modified, {}, false, entry.chosen };
    if (started)
        queue (path, file, size, modified);
    else
        waiting.push_back (path);
    return {};
}

void BoardPictures::checkChosen (const juce::String& path)
{
    thumbnailFor (path);   // queues it unless this version was asked for before
    const auto found = entries.find (path);
    // No entry means thumbnailFor stopped early (an empty path, or no existing file), so nothing
    // is reported.
    if (found == entries.end())
        return;
    auto& entry = found->second;
    if (! entry.decoded)
        entry.chosen = true;
    else if (! entry.thumbnail.isValid() && onChosenPictureUnreadable)
        onChosenPictureUnreadable (path);
}

void BoardPictures::start()
{
    if (started)
        return;
    started = true;
    std::set<juce::String> queued;
    // A path asked for several times before start is queued once, at the version its entry holds
    // now.
    for (const auto& path : std::exchange (waiting, {}))
        if (const auto found = entries.find (path); found != entries.end() && queued.insert (path).second)
            queue (path, juce::File::getCurrentWorkingDirectory().getChildFile (path), found->second.size,
                   found->second.modified);
}

void BoardPictures::queue (const juce::String& path, const juce::File& file, juce::int64 size, juce::int64 modified)
{
    worker.runWhenIdle ([this, path, file, size, modified] (const std::atomic<bool>& stop)
                        {
                            if (stop)
                                return;
                            auto thumbnail = makeThumbnail (readPictureFile (file, pictureLimits::boardIcon, &stop));
                            worker.deliver ([this, path, size, modified, thumbnail]
                                            {
                                                arrived (path, size, modified, thumbnail);
                                            });
                        });
}

void BoardPictures::arrived (const juce::String& path, juce::int64 size, juce::int64 modified, juce::Image thumbnail)
{
    const auto found = entries.find (path);
    // The file changed while it decoded: its newer version is on its way.
    if (found == entries.end() || found->second.size != size || found->second.modified != modified)
        return;
    auto& entry = found->second;
    entry.thumbnail = thumbnail;
    entry.decoded = true;
    const bool chosen = std::exchange (entry.chosen, false);
    if (thumbnail.isValid())
    {
        if (onPictureReady)
            onPictureReady (path, thumbnail);
    }
    else if (chosen && onChosenPictureUnreadable)
    {
        onChosenPictureUnreadable (path);
    }
}

} // namespace tezmo
