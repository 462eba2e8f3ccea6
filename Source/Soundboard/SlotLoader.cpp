/*
 * Decodes a board's saved slot sounds, and at start also the recordings that no slot holds, on the
 * soundboard worker, then puts them into live slots on the message thread. takeSavedSlots copies
 * the slot paths a job needs and marks them in filling, tagged with the live board generation.
 * decodeSaved sends one delivery per saved slot to putSaved, and the recordings scan sends its
 * deliveries to putRecording. Both put steps compare the board generation captured when the job
 * was queued, so a result for a board that is no longer live is dropped.
 */
#include "Soundboard/SlotLoader.h"

#include "Platform/FilePatterns.h"
#include "Soundboard/SoundboardDocument.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace tezmo
{

SlotLoader::SlotLoader (SoundboardEngine& e, SoundboardWorker& w) : engine (e), worker (w) {}

SlotLoader::~SlotLoader()
{
    worker.close();
}

std::vector<SlotLoader::Saved> SlotLoader::takeSavedSlots()
{
    // What the worker needs, copied here: it never reads the engine's slots itself.
    std::vector<Saved> saved;
    // Marks left from an earlier board are cleared first, and fillingBoard ties the new marks to
    // the live generation, so isFilling ignores them once another board is live.
    filling.fill ({});
    fillingBoard = engine.boardGeneration;
    // Bounded by both sizes, so a live board with more slots than filling holds never indexes past
    // the array.
    for (size_t i = 0; i < engine.liveSlots.size() && i < filling.size(); ++i)
    {
        const auto& slot = engine.liveSlots[i];
        // Only slots that name a path but hold no sound are waiting; a slot with a sound, or with
        // no path, needs nothing.
        if (slot.buffer == nullptr && slot.path.isNotEmpty())
        {
            saved.push_back ({ (int) i, slot.path });
            filling[i] = slot.path;
        }
    }
    return saved;
}

bool SlotLoader::isFilling (int slot) const
{
    if (slot < 0 || slot >= (int) filling.size() || slot >= (int) engine.liveSlots.size()
        || fillingBoard != engine.boardGeneration || filling[(size_t) slot].isEmpty())
        return false;
    const auto& live = engine.liveSlots[(size_t) slot];
    // Also false once the user has given the slot a sound or another path, even before the
    // delivery has arrived.
    return live.buffer == nullptr && live.path == filling[(size_t) slot];
}

void SlotLoader::decodeSaved (const std::vector<Saved>& saved, juce::uint32 board, const std::atomic<bool>& stop,
                              int& failed)
{
    // Saved paths that are relative resolve against the current working directory.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (const auto& s : saved)
    {
        if (stop)
            return;
        // Every slot hears back, also when its sound did not decode: it is no longer filling.
        auto sound = std::make_shared<SharedAudioBuffer> (engine.decodeForSlot (cwd.getChildFile (s.path), &stop));
        // failed counts the saved sounds that did not decode; start adds it to its free-slot
        // count, since those slots stay empty.
        if (*sound == nullptr)
            ++failed;
        // The sound sits in a shared_ptr so the delivered lambda can be copied, while the buffer
        // is moved out once on the message thread.
        worker.deliver ([this, board, s, sound] { putSaved (board, s, std::move (*sound)); });
    }
}

void SlotLoader::start (const juce::File& recordingsFolder)
{
    // Set before any decoding, so from now on loadLiveBoard queues its own jobs.
    started = true;
    auto saved = takeSavedSlots();
    // heldPaths takes every path a live slot names, filled or still waiting, so the recordings
    // scan never loads a file a second time.
    std::set<juce::String> heldPaths;
    int freeSlots = 0;
    // freeSlots counts slots with neither a path nor a sound. For example, 3 such slots plus one
    // saved sound that fails to decode give free = 4 recordings to place.
    for (const auto& slot : engine.liveSlots)
    {
        if (slot.path.isNotEmpty())
            heldPaths.insert (slot.path);
        else if (slot.buffer == nullptr)
            ++freeSlots;
    }

    const auto board = engine.boardGeneration;
    // The job gets value copies of the deleted recordings, held paths and board generation, so it
    // sees the state as it was when queued.
    worker.run ([this, saved = std::move (saved), heldPaths = std::move (heldPaths), deleted = engine.deletedRecordings,
                 freeSlots, board, recordingsFolder] (const std::atomic<bool>& stop)
                {
                    // A saved sound that does not load leaves its slot free for a recording.
                    int failed = 0;
                    decodeSaved (saved, board, stop, failed);
                    int free = freeSlots + failed;

                    if (stop || ! recordingsFolder.isDirectory())
                        return;
                    for (const auto& file : platform::findFilesMatching (recordingsFolder, recordingFilePatterns))
                    {
                        // Once free reaches zero the scan ends, because no empty slot is left to
                        // take another recording.
                        if (free <= 0 || stop)
                            return;
                        const auto path = file.getFullPathName();
                        if (deleted.count (path) > 0 || heldPaths.count (path) > 0)
                            continue;
                        auto sound = engine.decodeForSlot (file, &stop);
                        // A file that does not decode uses none of the free count.
                        if (sound == nullptr)
                            continue;
                        --free;
                        auto shared = std::make_shared<SharedAudioBuffer> (std::move (sound));
                        worker.deliver ([this, board, path, shared] { putRecording (board, path, std::move (*shared)); });
                    }
                },
                board);
}

void SlotLoader::loadLiveBoard()
{
    // Before the start step (an App Mod switching boards while it loads) nothing decodes yet:
    // start() takes whichever board is live then.
    if (! started)
        return;
    const auto board = engine.boardGeneration;
    worker.boardChanged (board);
    auto saved = takeSavedSlots();
    // With nothing to decode no job is queued, though filling was still reset for the new board.
    if (saved.empty())
        return;
    worker.run ([this, saved = std::move (saved), board] (const std::atomic<bool>& stop)
                {
                    int failed = 0;
                    decodeSaved (saved, board, stop, failed);
                },
                board);
}

void SlotLoader::putSaved (juce::uint32 board, const Saved& saved, SharedAudioBuffer sound)
{
    // A result for an older board generation, or for a slot out of range, is dropped without
    // touching filling.
    if (board != engine.boardGeneration || saved.slot < 0 || saved.slot >= (int) engine.liveSlots.size())
        return;
    // The slot stops filling whether or not its sound decoded, but only while the marks belong to
    // this board.
    if (fillingBoard == board && saved.slot < (int) filling.size())
        filling[(size_t) saved.slot].clear();

    // Cleared, given another sound or another path meanwhile: the user's choice stays.
    const auto& live = engine.liveSlots[(size_t) saved.slot];
    if (sound == nullptr || live.buffer != nullptr || live.path != saved.path)
        return;
    if (engine.putSound (saved.slot, saved.path, std::move (sound), false))
    {
        engine.storeLiveSlots();
        if (onSlotLoaded)
            onSlotLoaded (saved.slot);
    }
}

void SlotLoader::putRecording (juce::uint32 board, const juce::String& path, SharedAudioBuffer sound)
{
    if (board != engine.boardGeneration)
        return;
    auto& slots = engine.liveSlots;
    // A recording that some slot already names, for example one the user placed meanwhile, is
    // skipped.
    if (std::any_of (slots.begin(), slots.end(), [&] (const SoundSlot& s) { return s.path == path; }))
        return;
    // Recordings take the lowest-numbered slot with no sound; when no such slot is left, the
    // recording is dropped.
    const auto empty = std::find_if (slots.begin(), slots.end(), [] (const SoundSlot& s) { return s.buffer == nullptr; });
    if (empty == slots.end())
        return;

    const int slot = (int) (empty - slots.begin());
    if (engine.putSound (slot, path, std::move (sound), false))
    {
        engine.storeLiveSlots();
        if (onSlotLoaded)
            onSlotLoaded (slot);
    }
}

} // namespace tezmo
