#include "Soundboard/SoundImport.h"

#include "Platform/FileNames.h"
#include "Platform/FilePatterns.h"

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

juce::Result SoundImport::extractArchive (juce::ZipFile& zip, const juce::File& targetFolder)
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            return juce::Result::fail ("Unreadable entry");

        // Unpacked as it stands, a link entry would make a "sound" that reads a device, a pipe or
        // a private file, or a folder that sends the search elsewhere.
        if (entry->isSymbolicLink)
            continue;

        const auto entryPath = entry->filename.replaceCharacter ('\\', '/');
        if (entryPath.isNotEmpty() && ! targetFolder.getChildFile (entryPath).isAChildOf (targetFolder))
            return juce::Result::fail ("Entry " + entryPath + " is outside the target folder");

        const auto result = zip.uncompressEntry (i, targetFolder, juce::ZipFile::OverwriteFiles::yes,
                                                 juce::ZipFile::FollowSymlinks::no);
        if (result.failed())
            return result;
    }
    return juce::Result::ok();
}

int SoundImport::importSoundboardZip (const juce::File& archive)
{
    if (archive.getFullPathName().isEmpty() || archive.isDirectory())
        return 0;

    const auto archiveName = platform::fileNameOf (archive.getFullPathName());
    const auto boardName = platform::fileNameWithoutLastExtension (archive.getFullPathName());
    juce::ZipFile zip (archive);
    if (zip.getNumEntries() == 0)
    {
        show (juce::MessageBoxIconType::WarningIcon, "Import Soundboard",
              "Couldn't read " + quote + archiveName + quote + " as a zip file, or it was empty.");
        return 0;
    }

    const auto parent = importedSoundboardsFolder();
    parent.createDirectory();
    const auto target = freeTargetFolder (parent, boardName);
    if (! target.createDirectory().wasOk() || ! extractArchive (zip, target).wasOk())
    {
        show (juce::MessageBoxIconType::WarningIcon, "Import Soundboard",
              "Failed to extract " + quote + archiveName + quote + ".");
        return 0;
    }

    auto sounds = platform::findFilesMatchingRecursively (target, archiveSoundPatterns);
    if (sounds.isEmpty())
    {
        show (juce::MessageBoxIconType::WarningIcon, "Import Soundboard",
              quote + archiveName + quote + " didn't contain any audio files (.wav/.aiff/.flac/.ogg/.mp3).");
        return 0;
    }
    std::stable_sort (sounds.begin(), sounds.end(), compareByFileName);

    const int board = engine.addBoard (boardName);
    if (switchBoard)
        switchBoard (board);
    else
        engine.switchBoard (board);

    int loaded = 0;
    for (const auto& sound : sounds)
    {
        if (loaded >= SoundboardEngine::slotsPerBoard)
            break;
        // A sound that does not decode uses no slot.
        if (engine.loadSlot (loaded, sound.getFullPathName(), false))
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
              + quote + ".");
    return loaded;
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
