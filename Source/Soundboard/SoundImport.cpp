/*
 * Imports sounds into the soundboard in three ways: several chosen files into the live board's
 * empty slots, a zip archive unpacked into a new folder and loaded as a new board, and one file
 * into a chosen slot. Each import decodes on the soundboard worker and hands its results to the
 * message thread through worker.deliver. There each result is checked against the board generation
 * captured when the job was queued, and for a single slot also against its edit count, so work for
 * a board that is no longer live is dropped. A file import shares one FilesImport between its job
 * and its deliveries. An archive import keeps all its worker-side state in an ArchiveResult, which
 * finishArchive turns into a new board and a message.
 */
#include "Soundboard/SoundImport.h"

#include "Platform/FileNames.h"
#include "Platform/FilePatterns.h"
#include "Platform/RegularFiles.h"
#include "Soundboard/ZipIndex.h"

#include <algorithm>

namespace tezmo
{
namespace
{
// Wraps archive names in double quotes inside the warnings.
const juce::String quote ("\"");
}

// Orders by the file name alone, ignoring folders, so an archive's sounds take slots in name order
// wherever they sit; String::compare is case-sensitive.
bool compareByFileName (const juce::File& a, const juce::File& b)
{
    return platform::fileNameOf (a.getFullPathName()).compare (platform::fileNameOf (b.getFullPathName())) < 0;
}

SoundImport::SoundImport (SoundboardEngine& e, SoundboardWorker& w) : engine (e), worker (w) {}

SoundImport::~SoundImport()
{
    // The worker is closed first, because its queued jobs and deliveries capture this object.
    worker.close();
}

void SoundImport::show (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    if (showMessage)
        showMessage ({ icon, title, text });
}

juce::File SoundImport::importedSoundboardsFolder()
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (importedSoundboardsFolderName);
}

//==============================================================================
void SoundImport::onImportMenuResult (int itemId)
{
    // Without a chooser nothing opens. Item 1 picks many sound files, item 2 picks one archive,
    // and any other id does nothing.
    if (! openChooser)
        return;

    if (itemId == 1)
        openChooser ("Import sounds", platform::chooserPatternsIgnoringCase (soundFilePatterns), true,
                     [this] (const juce::Array<juce::File>& files) { importSoundFiles (files); });
    else if (itemId == 2)
        openChooser ("Import soundboard", platform::chooserPatternsIgnoringCase (archivePatterns), false,
                     [this] (const juce::Array<juce::File>& files) { importSoundboardZip (files.isEmpty() ? juce::File() : files[0]); });
}

/** One import of several files, shared by its job and its results on the message thread. */
struct SoundImport::FilesImport
{
    juce::uint32 board = 0;           // the generation of the board the files go into
    // The number of files chosen, used as the total in the "Loaded x of y" warning.
    int chosen = 0;
    // cursor is the next slot to try. It only moves forward, so sounds land in slot order and an
    // import never goes back to a slot it has passed.
    int cursor = 0, loaded = 0;       // message thread
    std::atomic<bool> full { false }; // no empty slot was left: the worker decodes no more
};

void SoundImport::importSoundFiles (const juce::Array<juce::File>& files)
{
    // Shared between the job and every delivery, so it outlives whichever of them finishes last.
    auto run = std::make_shared<FilesImport>();
    run->board = engine.boardGeneration;
    run->chosen = files.size();

    // No more sounds can land than there are empty slots now; the results of the work queued
    // before fill some of them first.
    const int emptySlots = (int) std::count_if (engine.liveSlots.begin(), engine.liveSlots.end(),
                                                [] (const SoundSlot& slot) { return slot.buffer == nullptr; });

    // emptySlots caps how many sounds the worker decodes. For example, 5 chosen files and 2 empty
    // slots decode at most 2, and the rest count as not loaded.
    worker.run ([this, files, run, emptySlots] (const std::atomic<bool>& stop)
                {
                    int decoded = 0;
                    for (const auto& file : files)
                    {
                        // full is set on the message thread when a delivery found no empty slot,
                        // which stops the decoding early.
                        if (stop || run->full || decoded >= emptySlots)
                            break;
                        const auto path = file.getFullPathName();
                        // Missing files, and files that do not decode, are skipped without
                        // counting toward the cap.
                        if (path.isEmpty() || ! file.existsAsFile())
                            continue;
                        auto sound = std::make_shared<SharedAudioBuffer> (engine.decodeForSlot (file, &stop));
                        if (*sound == nullptr)
                            continue;
                        ++decoded;
                        worker.deliver ([this, run, path, sound] { placeImportedSound (*run, path, std::move (*sound)); });
                    }
                    // Queued after every placement of this job, so finishFilesImport reads the
                    // final loaded count; a stopped job sends no summary.
                    if (! stop)
                        worker.deliver ([this, run] { finishFilesImport (*run); });
                },
                run->board);
}

void SoundImport::placeImportedSound (FilesImport& run, const juce::String& path, SharedAudioBuffer sound)
{
    // A sound decoded for a board that is no longer live is dropped.
    if (run.board != engine.boardGeneration)
        return;

    const int slotCount = (int) engine.liveSlots.size();
    // Skips slots filled since the job was queued, including by work queued before this import.
    while (run.cursor < slotCount && engine.liveSlots[(size_t) run.cursor].buffer != nullptr)
        ++run.cursor;
    if (run.cursor >= slotCount)
    {
        // Tells the worker to stop decoding; this sound is dropped.
        run.full = true;
        return;
    }

    // Saved as each sound lands, so that a window closed half-way keeps what the board showed.
    if (engine.putSound (run.cursor, path, std::move (sound), true))
    {
        // When putSound fails the cursor stays put, so the next sound tries the same slot.
        if (refreshCard)
            refreshCard (run.cursor);
        ++run.loaded;
        ++run.cursor;
    }
}

void SoundImport::finishFilesImport (FilesImport& run)
{
    // Another board is live: the rest of the import went with its board.
    if (run.board != engine.boardGeneration)
        return;

    if (applySearchFilter)
        applySearchFilter (searchText ? searchText() : juce::String());

    // Only a shortfall is reported; an import that loaded every file shows no message.
    if (run.loaded < run.chosen)
        show (juce::MessageBoxIconType::WarningIcon, "Import Sounds",
              "Loaded " + juce::String (run.loaded) + " of " + juce::String (run.chosen)
                  + " files, ran out of empty slots on this board.");
}

//==============================================================================
juce::File SoundImport::freeTargetFolder (const juce::File& parent, const juce::String& name)
{
    // Tries name, then name_2, name_3 and so on, until a path that does not exist, is not a link
    // and sits directly in parent. For example, with "Drums" and "Drums_2" present it returns
    // "Drums_3". The parent check also passes over a name that getChildFile resolves to somewhere
    // else.
    auto candidate = parent.getChildFile (name);
    for (int n = 2; candidate.exists() || candidate.isSymbolicLink() || candidate.getParentDirectory() != parent; ++n)
        candidate = parent.getChildFile (name + "_" + juce::String (n));
    return candidate;
}

struct SoundImport::ArchiveResult
{
    enum class Outcome { cancelled, notAZip, tooLarge, failed, noSounds, ok };

    Outcome outcome = Outcome::cancelled;
    juce::String archiveName, boardName;
    juce::File target;                                         // the unpacked folder (ok only)
    int skipped = 0;                                           // unsafe entries left out
    std::vector<std::pair<juce::String, SharedAudioBuffer>> sounds;   // decoded, in slot order
};

namespace
{
/** Makes each folder of the path below the target in turn, so no name can make a deep recursion. */
bool createFoldersFor (const juce::File& target, const juce::StringArray& folderParts)
{
    auto folder = target;
    for (const auto& part : folderParts)
    {
        // Joined with '/' rather than with getChildFile, so each part is appended exactly as it
        // stands; a folder that already exists is reused.
        folder = juce::File (folder.getFullPathName() + "/" + part);
        if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
            return false;
    }
    return true;
}

/** "2 GB", "1 MB": the limits are whole units. */
juce::String sizeText (juce::int64 bytes)
{
    constexpr juce::int64 mb = 1024 * 1024, gb = mb * 1024;
    // For example, 2 GB exactly gives "2 GB", 1536 MB gives "1536 MB" because it is not a whole
    // number of GB, and any other size falls back to JUCE's description.
    if (bytes >= gb && bytes % gb == 0)
        return juce::String (bytes / gb) + " GB";
    if (bytes >= mb && bytes % mb == 0)
        return juce::String (bytes / mb) + " MB";
    return juce::File::descriptionOfSizeInBytes (bytes);
}

juce::String skippedNote (int skipped)
{
    // Nothing skipped gives an empty note, so the message ends without it.
    if (skipped == 0)
        return {};
    return " Skipped " + juce::String (skipped) + (skipped == 1 ? " entry" : " entries")
         + " that could not be unpacked safely (links, or names that are not UTF-8 or lead outside the folder).";
}
} // namespace

bool SoundImport::importSoundboardZip (const juce::File& archive)
{
    // An empty path or a folder is refused at once and no job is queued; the return value tells
    // the caller whether the import started.
    if (archive.getFullPathName().isEmpty() || archive.isDirectory())
        return false;

    // The limits are captured by value, so the job uses the limits that held when it was queued.
    worker.run ([this, archive, limits = archiveLimits] (const std::atomic<bool>& stop)
                {
                    auto result = std::make_shared<ArchiveResult> (unpackAndDecode (archive, limits, stop));
                    // A cancelled unpack is never reported.
                    if (result->outcome != ArchiveResult::Outcome::cancelled)
                        worker.deliver ([this, result] { finishArchive (std::move (*result)); });
                });
    return true;
}

/** Worker thread: touches nothing of the message thread's, only files and the engine's decoder. */
SoundImport::ArchiveResult SoundImport::unpackAndDecode (const juce::File& archive, ArchiveLimits limits,
                                                         const std::atomic<bool>& stop)
{
    using Outcome = ArchiveResult::Outcome;
    using Kind = ZipIndex::Entry::Kind;

    ArchiveResult result;
    result.archiveName = platform::fileNameOf (archive.getFullPathName());
    result.boardName = platform::fileNameWithoutLastExtension (archive.getFullPathName());

    // fail deletes a partly unpacked folder and drops any decoded sounds, so only an ok result
    // carries them. It moves result out, so every caller returns right away.
    const auto fail = [&result] (Outcome outcome)
    {
        if (result.target != juce::File())
            result.target.deleteRecursively();
        result.target = juce::File();
        result.sounds.clear();
        result.outcome = outcome;
        return std::move (result);
    };

    if (! platform::isReadableRegularFile (archive))
        return fail (Outcome::notAZip);
    juce::FileInputStream in (archive);
    if (! in.openedOk())
        return fail (Outcome::notAZip);

    // Both limits are checked before anything is written: more than maxEntries entries, or a
    // declared total above maxBytes, gives tooLarge.
    const auto index = ZipIndex::read (in, limits.maxEntries);
    if (index.status == ZipIndex::Status::tooManyEntries)
        return fail (Outcome::tooLarge);
    if (index.status != ZipIndex::Status::ok || index.entries.empty())
        return fail (Outcome::notAZip);
    if (index.declaredFileBytes() > limits.maxBytes)
        return fail (Outcome::tooLarge);
    // Unsafe entries are counted for the message; they are never written, because only file
    // entries are unpacked.
    result.skipped = index.count (Kind::unsafe);

    const auto parent = importedSoundboardsFolder();
    parent.createDirectory();
    result.target = freeTargetFolder (parent, result.boardName);
    if (! result.target.createDirectory().wasOk())
        return fail (Outcome::failed);

    const auto cancelled = [&stop] { return stop.load(); };
    juce::Array<juce::File> sounds;
    juce::int64 unpacked = 0;
    for (const auto& entry : index.entries)
    {
        if (cancelled())
            return fail (Outcome::cancelled);
        if (entry.kind != Kind::file)
            continue;

        // Every part but the last names a folder; the last part is the file name.
        auto folders = entry.pathParts;
        folders.remove (folders.size() - 1);
        if (! createFoldersFor (result.target, folders))
            return fail (Outcome::failed);

        const juce::File file (result.target.getFullPathName() + "/" + entry.pathParts.joinIntoString ("/"));
        file.deleteFile(); // a later entry of the same name replaces the earlier one
        bool overBudget = false;
        juce::Result written = juce::Result::fail ("not opened");
        {
            juce::FileOutputStream out (file);
            if (out.openedOk())
                written = ZipIndex::unpackEntry (in, entry, out, [&] (juce::int64 bytes)
                                                 {
                                                     // Returning false ends the unpack. overBudget
                                                     // records whether the byte budget, rather than a
                                                     // cancel, was the cause, so the failure becomes
                                                     // tooLarge.
                                                     overBudget = unpacked + bytes > limits.maxBytes;
                                                     return ! overBudget && ! cancelled();
                                                 });
            out.flush();
            // A stream error found at the flush replaces an OK result.
            if (written.wasOk() && out.getStatus().failed())
                written = out.getStatus();

            // The stream keeps the last piece until this flush, and a short write there (a full
            // disk, a file-size limit) leaves its status OK: the size on disk is the final word.
            if (written.wasOk() && file.getSize() != entry.uncompressedSize)
                written = juce::Result::fail ("cut short on disk");
        }
        if (cancelled())
            return fail (Outcome::cancelled);
        if (written.failed())
            return fail (overBudget ? Outcome::tooLarge : Outcome::failed);

        // The declared size is added, which the check above matched to the size on disk.
        unpacked += entry.uncompressedSize;
        // Only names matching the archive sound patterns become candidates; addIfNotAlreadyThere
        // keeps a file written twice from taking two slots.
        if (platform::fileNameMatches (file.getFileName(), archiveSoundPatterns))
            sounds.addIfNotAlreadyThere (file);
    }

    if (sounds.isEmpty())
        return fail (Outcome::noSounds);
    // The stable sort keeps entry order among equal names that sit in different folders.
    std::stable_sort (sounds.begin(), sounds.end(), compareByFileName);

    for (const auto& sound : sounds)
    {
        // At most slotsPerBoard sounds are decoded; further sound files stay unpacked in the
        // folder but take no slot.
        if ((int) result.sounds.size() >= SoundboardEngine::slotsPerBoard)
            break;
        // A sound that does not decode, or would pass the audio budget, uses no slot.
        if (auto decoded = engine.decodeForSlot (sound, &stop))
            result.sounds.emplace_back (sound.getFullPathName(), std::move (decoded));
        if (cancelled())
            return fail (Outcome::cancelled);
    }

    result.outcome = Outcome::ok;
    return result;
}

void SoundImport::finishArchive (ArchiveResult&& result)
{
    using Outcome = ArchiveResult::Outcome;
    const auto name = quote + result.archiveName + quote;
    const auto warn = [this] (const juce::String& text) { show (juce::MessageBoxIconType::WarningIcon, "Import Soundboard", text); };

    switch (result.outcome)
    {
        case Outcome::cancelled: return;
        case Outcome::notAZip: return warn ("Couldn't read " + name + " as a zip file, or it was empty.");
        case Outcome::failed: return warn ("Failed to extract " + name + ".");
        case Outcome::tooLarge:
            return warn (name + " is too large to import: it holds more than " + juce::String (archiveLimits.maxEntries)
                         + " entries or unpacks to more than " + sizeText (archiveLimits.maxBytes) + ".");
        case Outcome::noSounds:
            return warn (name + " didn't contain any audio files (.wav/.aiff/.flac/.ogg/.mp3)." + skippedNote (result.skipped));
        case Outcome::ok: break;
    }

    // A negative board means none could be added; the unpacked folder is then deleted.
    const int board = engine.addBoard (result.boardName);
    if (board < 0)
    {
        result.target.deleteRecursively();
        return warn ("Couldn't import " + name + ": there are already " + juce::String (SoundboardEngine::maxBoards)
                     + " boards, the most there can be.");
    }
    if (switchBoard)
        switchBoard (board);
    else
        engine.switchBoard (board);

    int loaded = 0;
    for (auto& [path, sound] : result.sounds)
    {
        // Slots fill from 0 in order, and a failed put leaves loaded unchanged, so the next sound
        // tries the same slot. Each put passes false, and onChanged runs once after the loop.
        if (engine.putSound (loaded, path, std::move (sound), false))
        {
            if (refreshCard)
                refreshCard (loaded);
            ++loaded;
        }
    }

    if (engine.onChanged)
        engine.onChanged();
    // The filter is cleared because the new board is shown.
    if (applySearchFilter)
        applySearchFilter ({});
    if (rebuildChips)
        rebuildChips();

    show (juce::MessageBoxIconType::InfoIcon, "Import Soundboard",
          "Imported " + juce::String (loaded) + " sound(s) into a new board, " + quote + engine.boards[(size_t) board].name
              + quote + "." + skippedNote (result.skipped));
}

//==============================================================================
bool SoundImport::loadSlotFromChooser (int slot, const juce::Array<juce::File>& results)
{
    // An empty selection or an out-of-range slot returns false, and nothing is queued.
    if (results.isEmpty() || slot < 0 || slot >= (int) engine.liveSlots.size())
        return false;

    const auto& file = results.getReference (0);
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! file.existsAsFile())
        return false;

    const auto board = engine.boardGeneration;
    // The edit count is captured now; the delivery compares it, so any change to the slot after
    // this point discards the decoded sound.
    const auto edits = engine.slotEdits (slot);
    worker.run ([this, file, path, slot, board, edits] (const std::atomic<bool>& stop)
                {
                    auto sound = std::make_shared<SharedAudioBuffer> (engine.decodeForSlot (file, &stop));
                    // A file that fails to decode leaves the slot untouched and reports nothing.
                    if (*sound == nullptr)
                        return;
                    worker.deliver ([this, path, slot, board, edits, sound]
                                    {
                                        // Another board, or the user cleared the slot or recorded
                                        // into it since: that stays.
                                        if (board != engine.boardGeneration || edits != engine.slotEdits (slot))
                                            return;
                                        // Saves the document through the engine's change callback.
                                        if (engine.putSound (slot, path, std::move (*sound), true) && refreshCard)
                                            refreshCard (slot);
                                    });
                },
                board);
    return true;
}

} // namespace tezmo
