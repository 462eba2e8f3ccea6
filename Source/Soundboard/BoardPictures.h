#pragma once

#include <JuceHeader.h>
#include <functional>
#include <map>
#include <vector>

#include "Soundboard/SoundboardWorker.h"

namespace tezmo
{

/** The board selector's pictures, decoded on the soundboard worker when it has no sound to
    decode, and kept as small thumbnails: a board's picture file may be a 4096-pixel photo, and a
    thousand of them decoded on the message thread kept the window away for minutes.

    Each picture file is decoded once per version of the file (its size and modification time),
    also when it cannot be shown, and is read again only once it changed. Message thread only,
    except the decoding. */
class BoardPictures
{
public:
    /** The chip's 32-pixel thumbnail, at twice the pixel density. */
    static constexpr int thumbnailSide = 64;

    explicit BoardPictures (SoundboardWorker& worker);

    /** Closes the worker: its jobs use this object. */
    ~BoardPictures();

    /** A picture's thumbnail arrived: the chips of boards with this picture path may show it. */
    std::function<void (const juce::String& path, const juce::Image& thumbnail)> onPictureReady;

    /** A picture the user chose (see checkChosen) cannot be shown. */
    std::function<void (const juce::String& path)> onChosenPictureUnreadable;

    /** The thumbnail of the picture at this path (relative paths are in the working directory),
        or a null image: while it decodes, or when the file cannot be shown (missing, a folder,
        not a picture, past the board picture limits). A picture not asked for before is queued
        for decoding, from start() on. */
    juce::Image thumbnailFor (const juce::String& path);

    /** The user chose this picture for a board: onChosenPictureUnreadable is called once it is
        known that it cannot be shown, at once when that is known already. A file that is missing
        (or a folder) is not reported. */
    void checkChosen (const juce::String& path);

    /** The start step: the pictures asked for until now decode, in the order they were asked for. */
    void start();

    /** What a chip shows of a picture: its centred square (the chip's thumbnail is square),
        scaled down to thumbnailSide. Any thread: software images only. */
    static juce::Image makeThumbnail (const juce::Image& picture);

private:
    struct Entry
    {
        juce::int64 size = 0, modified = 0;   // the version of the file asked for
        juce::Image thumbnail;
        bool decoded = false;                  // thumbnail is what that version gives
        bool chosen = false;                   // report it once, when it cannot be shown
    };

    void queue (const juce::String& path, const juce::File& file, juce::int64 size, juce::int64 modified);
    void arrived (const juce::String& path, juce::int64 size, juce::int64 modified, juce::Image thumbnail);

    SoundboardWorker& worker;
    std::map<juce::String, Entry> entries;
    std::vector<juce::String> waiting;   // asked for before start()
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (BoardPictures)
};

} // namespace tezmo
