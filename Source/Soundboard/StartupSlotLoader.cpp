/*
 * Fills the live soundboard's slots at start-up on a worker thread, first with the saved sounds
 * whose audio is not loaded yet, then with recordings from a folder. start takes a snapshot of the
 * slots on the message thread and hands it to the worker job, so the job never reads the engine's
 * slots itself. Each decoded sound is delivered back as a closure that calls putSaved or
 * putRecording. Those two check the board generation and the slot's current state again before
 * putting the sound in, so results that are stale by then are dropped.
 */
#include "Soundboard/StartupSlotLoader.h"

#include "Platform/FilePatterns.h"
#include "Soundboard/SoundboardDocument.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace tezmo
{

StartupSlotLoader::StartupSlotLoader (SoundboardEngine& e) : engine (e) {}

void StartupSlotLoader::start (const juce::File& recordingsFolder)
{
    // What the worker needs, copied here: it never reads the engine's slots itself.
    struct Saved
    {
        int slot;
        juce::String path;
    };
    std::vector<Saved> saved;
    std::set<juce::String> heldPaths;
    int freeSlots = 0;
    // Every non-empty path counts as held, loaded or not, so the folder pass skips it. A slot with
    // a path but no buffer still needs its saved sound, and a slot with neither counts as free.
    for (size_t i = 0; i < engine.liveSlots.size(); ++i)
    {
        const auto& slot = engine.liveSlots[i];
        if (slot.path.isNotEmpty())
            heldPaths.insert (slot.path);
        if (slot.buffer == nullptr && slot.path.isNotEmpty())
            saved.push_back ({ (int) i, slot.path });
        else if (slot.buffer == nullptr)
            ++freeSlots;
    }

    // Recorded now so results that arrive after the board was replaced can be told apart.
    const auto generation = engine.boardGeneration;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    worker.run ([this, saved = std::move (saved), heldPaths = std::move (heldPaths), deleted = engine.deletedRecordings,
                 freeSlots, generation, cwd, recordingsFolder]
                {
                    // A saved sound that does not load leaves its slot free for a recording.
                    int free = freeSlots;
                    for (const auto& s : saved)
                    {
                        if (worker.isCancelled())
                            return;
                        auto sound = engine.decodeForSlot (cwd.getChildFile (s.path), worker.cancelFlag());
                        if (sound == nullptr)
                        {
                            ++free;
                            continue;
                        }
                        // The delivered closure holds the sound through a shared handle and moves
                        // it out once, when it runs.
                        auto shared = std::make_shared<SharedAudioBuffer> (std::move (sound));
                        worker.deliver ([this, generation, s, shared] { putSaved (generation, s.slot, s.path, std::move (*shared)); });
                    }

                    if (! recordingsFolder.isDirectory())
                        return;
                    for (const auto& file : platform::findFilesMatching (recordingsFolder, recordingFilePatterns))
                    {
                        // Checked before each file, so the folder pass stops as soon as the free
                        // slots are used up.
                        if (free <= 0 || worker.isCancelled())
                            return;
                        const auto path = file.getFullPathName();
                        if (deleted.count (path) > 0 || heldPaths.count (path) > 0)
                            continue;
                        auto sound = engine.decodeForSlot (file, worker.cancelFlag());
                        if (sound == nullptr)
                            continue;
                        // Counted when the decode succeeds, before the message thread has actually
                        // placed the sound.
                        --free;
                        auto shared = std::make_shared<SharedAudioBuffer> (std::move (sound));
                        worker.deliver ([this, generation, path, shared] { putRecording (generation, path, std::move (*shared)); });
                    }
                });
}

void StartupSlotLoader::putSaved (juce::uint32 generation, int slot, const juce::String& path, SharedAudioBuffer sound)
{
    // Dropped when the board changed or the slot index no longer exists.
    if (generation != engine.boardGeneration || slot < 0 || slot >= (int) engine.liveSlots.size())
        return;
    const auto& live = engine.liveSlots[(size_t) slot];
    // The user may have filled this slot or given it another path meanwhile. Only a slot that is
    // still empty and still names this path takes the sound.
    if (live.buffer != nullptr || live.path != path)
        return;
    // The slots are stored and the listener told only when putSound accepted the sound.
    if (engine.putSound (slot, path, std::move (sound), false))
    {
        engine.storeLiveSlots();
        if (onSlotLoaded)
            onSlotLoaded (slot);
    }
}

void StartupSlotLoader::putRecording (juce::uint32 generation, const juce::String& path, SharedAudioBuffer sound)
{
    if (generation != engine.boardGeneration)
        return;
    auto& slots = engine.liveSlots;
    // Another slot may have taken this file in the meantime, so the same path is never placed
    // twice.
    if (std::any_of (slots.begin(), slots.end(), [&] (const SoundSlot& s) { return s.path == path; }))
        return;
    // Takes the first slot with no buffer, and drops the recording when none is left.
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
