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
const juce::String quote ("\"");
}

bool compareByFileName (const juce::File& a, const juce::File& b)
{
    return platform::fileNameOf (a.getFullPathName()).compare (platform::fileNameOf (b.getFullPathName())) < 0;
}

SoundImport::SoundImport (SoundboardEngine& e) : engine (e) {}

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
    if (! openChooser)
        return;

    if (itemId == 1)
        openChooser ("Import sounds", platform::chooserPatternsIgnoringCase (soundFilePatterns), true,
                     [this] (const juce::Array<juce::File>& files) { importSoundFiles (files); });
    else if (itemId == 2)
        openChooser ("Import soundboard", platform::chooserPatternsIgnoringCase (archivePatterns), false,
                     [this] (const juce::Array<juce::File>& files) { importSoundboardZip (files.isEmpty() ? juce::File() : files[0]); });
}

int SoundImport::importSoundFiles (const juce::Array<juce::File>& files)
{
    const int slotCount = (int) engine.liveSlots.size();
    int loaded = 0, cursor = 0;

    for (const auto& file : files)
    {
        const auto path = file.getFullPathName();
        if (path.isEmpty() || ! file.existsAsFile())
            continue;

        while (cursor < slotCount && engine.liveSlots[(size_t) cursor].buffer != nullptr)
            ++cursor;
        if (cursor >= slotCount)
            break;

        // A file that does not decode leaves the slot for the next one.
        if (engine.loadSlot (cursor, path, false))
        {
            if (refreshCard)
                refreshCard (cursor);
            ++loaded;
            ++cursor;
        }
    }

    if (loaded > 0 && engine.onChanged)
        engine.onChanged();

    if (applySearchFilter)
        applySearchFilter (searchText ? searchText() : juce::String());

    if (loaded < files.size())
        show (juce::MessageBoxIconType::WarningIcon, "Import Sounds",
              "Loaded " + juce::String (loaded) + " of " + juce::String (files.size())
                  + " files, ran out of empty slots on this board.");

    return loaded;
}

//==============================================================================
juce::File SoundImport::freeTargetFolder (const juce::File& parent, const juce::String& name)
{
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
    if (bytes >= gb && bytes % gb == 0)
        return juce::String (bytes / gb) + " GB";
    if (bytes >= mb && bytes % mb == 0)
        return juce::String (bytes / mb) + " MB";
    return juce::File::descriptionOfSizeInBytes (bytes);
}

juce::String skippedNote (int skipped)
{
    if (skipped == 0)
        return {};
    return " Skipped " + juce::String (skipped) + (skipped == 1 ? " entry" : " entries")
         + " that could not be unpacked safely (links, or names that are not UTF-8 or lead outside the folder).";
}
} // namespace

bool SoundImport::importSoundboardZip (const juce::File& archive)
{
    if (archive.getFullPathName().isEmpty() || archive.isDirectory())
        return false;

    worker.run ([this, archive, limits = archiveLimits]
                {
                    auto result = std::make_shared<ArchiveResult> (unpackAndDecode (archive, limits));
                    if (result->outcome != ArchiveResult::Outcome::cancelled)
                        worker.deliver ([this, result] { finishArchive (std::move (*result)); });
                });
    return true;
}

/** Worker thread: touches nothing of the message thread's, only files and the engine's decoder. */
SoundImport::ArchiveResult SoundImport::unpackAndDecode (const juce::File& archive, ArchiveLimits limits)
{
    using Outcome = ArchiveResult::Outcome;
    using Kind = ZipIndex::Entry::Kind;

    ArchiveResult result;
    result.archiveName = platform::fileNameOf (archive.getFullPathName());
    result.boardName = platform::fileNameWithoutLastExtension (archive.getFullPathName());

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

    const auto index = ZipIndex::read (in, limits.maxEntries);
    if (index.status == ZipIndex::Status::tooManyEntries)
        return fail (Outcome::tooLarge);
    if (index.status != ZipIndex::Status::ok || index.entries.empty())
        return fail (Outcome::notAZip);
    if (index.declaredFileBytes() > limits.maxBytes)
        return fail (Outcome::tooLarge);
    result.skipped = index.count (Kind::unsafe);

    const auto parent = importedSoundboardsFolder();
    parent.createDirectory();
    result.target = freeTargetFolder (parent, result.boardName);
    if (! result.target.createDirectory().wasOk())
        return fail (Outcome::failed);

    const auto cancelled = [this] { return worker.isCancelled(); };
    juce::Array<juce::File> sounds;
    juce::int64 unpacked = 0;
    for (const auto& entry : index.entries)
    {
        if (cancelled())
            return fail (Outcome::cancelled);
        if (entry.kind != Kind::file)
            continue;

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
                                                     overBudget = unpacked + bytes > limits.maxBytes;
                                                     return ! overBudget && ! cancelled();
                                                 });
            out.flush();
            if (written.wasOk() && out.getStatus().failed())
                written = out.getStatus();
        }
        if (cancelled())
            return fail (Outcome::cancelled);
        if (written.failed())
            return fail (overBudget ? Outcome::tooLarge : Outcome::failed);

        unpacked += entry.uncompressedSize;
        if (platform::fileNameMatches (file.getFileName(), archiveSoundPatterns))
            sounds.addIfNotAlreadyThere (file);
    }

    if (sounds.isEmpty())
        return fail (Outcome::noSounds);
    std::stable_sort (sounds.begin(), sounds.end(), compareByFileName);

    for (const auto& sound : sounds)
    {
        if ((int) result.sounds.size() >= SoundboardEngine::slotsPerBoard)
            break;
        // A sound that does not decode, or would pass the audio budget, uses no slot.
        if (auto decoded = engine.decodeForSlot (sound, worker.cancelFlag()))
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
        if (engine.putSound (loaded, path, std::move (sound), false))
        {
            if (refreshCard)
                refreshCard (loaded);
            ++loaded;
        }
    }

    if (engine.onChanged)
        engine.onChanged();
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
    if (results.isEmpty())
        return false;

    const auto& file = results.getReference (0);
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    // Saves the document through the engine's change callback.
    if (! engine.loadSlot (slot, file.getFullPathName(), true))
        return false;

    if (refreshCard)
        refreshCard (slot);
    return true;
}

} // namespace tezmo
