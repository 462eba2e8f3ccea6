#include "SaveStore.h"

#include "App/JsonFiles.h"
#include "App/SaveStoreFolders.h"
#include "App/SaveStoreText.h"
#include "App/SaveStoreWords.h"
#include "Platform/RegularFiles.h"
#include "Platform/SafeFiles.h"
#include "UI/ToastHost.h"

#include <algorithm>

namespace tezmo
{

const std::array<const char*, SaveStore::numSaveFiles> SaveStore::fileNames {
    "tezmo_ui_prefs.json",
    "tezmo_behavior_prefs.json",
    "tezmo_soundboard.json",
    "tezmo_content.json",
};

const std::array<SaveStore::KeyRoute, 17> SaveStore::keyRoutes { {
    { "theme", 0 },
    { "uiPreset", 0 },
    { "language", 0 },
    { "background", 0 },
    { "splashStyle", 0 },
    { "device", 0 },
    { "rgb", 0, &maxContentFileBytes },
    { "startupSound", 0 },
    { "supportPopup", 0 },
    { "recordHotkey", 1 },
    { "experimental", 1 },
    { "discordRpc", 1 },
    { "performance", 1 },
    { "soundboardConfig", 2 },
    { "deletedRecordings", 2 },
    { "fxPresets", 3 },
    { "arpSongs", 3, &maxContentFileBytes },
} };

const char* const SaveStore::headerLine =
    "// DO NOT TOUCH this is a tezmo save file, tampering with it can cause TOTAL tezmo annihilation"
    "...well not really but its better not to touch this as it can cause a crash or break the app";

const char* const SaveStore::stagingFolderName = "TEZMO_staging";

const char* const SaveStore::keptSuffix = ".kept";

using namespace savestore;

void SaveStore::tell (const juce::String& message)
{
    if (onSaveRefused)
        onSaveRefused (message);
}

SaveStore::SaveStore()
    : onSaveRefused ([this] (const juce::String& message)
                     {
                         // The start-up's stores read the same files, and a slider dragged over a
                         // refused key is refused at every step: each finding is logged once.
                         if (! ui::isFailureToastWaiting (message))
                             refusalLog.write (message, message);
                         ui::showFailureToast (message);
                     })
{
    for (size_t i = 0; i < saveFiles.size(); ++i)
        saveFiles[i].fileName = fileNames[i];

    stagingFolder = makeStagingFolder();

    removeLeftoverTempFiles (juce::File::getCurrentWorkingDirectory());

    for (auto& entry : saveFiles)
    {
        if (const auto why = entry.load(); why.isNotEmpty())
        {
            entry.unreadableNotice = unreadableMessage (entry.fileName, why);
            tell (entry.unreadableNotice);
        }
        else if (! entry.file.exists())
        {
            if (const auto keptAs = newestKeptAside (entry.file); keptAs != juce::File())
                tell (missingButKeptMessage (entry.fileName, keptAs));
        }
    }
}

SaveStore::~SaveStore()
{
    removeStagingFolder (stagingFolder);
}

int SaveStore::fileIndexForKey (const juce::String& key)
{
    for (const auto& route : keyRoutes)
        if (key == route.key)
            return route.fileIndex;
    return 0;
}

juce::int64 SaveStore::maxStagedBytesForKey (const juce::String& key)
{
    for (const auto& route : keyRoutes)
        if (key == route.key)
            return *route.maxStagedBytes;
    return maxSaveFileBytes;
}

juce::File SaveStore::getStagedFile (const juce::String& key) const
{
    if (stagingFolder == juce::File())
        return {};
    return stagingFolder.getChildFile (juce::File::createLegalFileName (key) + ".json");
}

juce::File SaveStore::exportKey (const juce::String& key)
{
    const auto staged = getStagedFile (key);
    if (staged == juce::File())
        return staged;

    const auto& entry = saveFiles[(size_t) fileIndexForKey (key)];
    const auto value = entry.root->getProperty (key);

    // A held value has not changed since it was found too large: no need to write it out again.
    if (value.isVoid() || heldKeys.contains (key))
    {
        staged.deleteFile();
        return staged;
    }

    // A save file written on one line by another tool reads within the cap, but its values can
    // be larger than that written multi-line; on one line they are never larger than in the file.
    const auto text = jsonFileText (value, maxStagedBytesForKey (key), {}, entry.layout);
    if (! text.has_value())
    {
        staged.deleteFile();
        heldKeys.add (key);
        tell (tooLargeToShowMessage (key, entry.fileName));
        return staged;
    }

    // A staged file that could not be rewritten must not hand its owner an older value.
    if (! replaceFileWithText (staged, *text))
        staged.deleteFile();

    return staged;
}

juce::File SaveStore::lockFileFor (const juce::File& saveFile)
{
    return saveFile.getSiblingFile ("." + saveFile.getFileName() + ".lock");
}

bool SaveStore::takeOverFromDisk (SaveFile& entry, juce::String& why)
{
    if (! entry.file.exists())
        return true;

    if (entry.file.isDirectory())
    {
        why = "a folder has its name";
        return false;
    }

    juce::String unreadable;
    auto problem = platform::FileReadProblem::none;
    if (const auto bytes = platform::readRegularFile (entry.file, maxSaveFileBytes, &problem))
    {
        // Still what this store last read or wrote: every key in it is in the root already. A file
        // near the size cap takes seconds to parse, so this spares each commit that.
        if (entry.holdsKnownBytes (*bytes))
            return true;

        const auto text = decodeText (*bytes);

        // Another instance may have committed keys since we last wrote the file: take them over,
        // so this rewrite does not put their older values back. Keys changed here and not yet
        // written keep our value.
        if (const auto onDisk = parseSaveText (text, &entry.layout))
        {
            for (const auto& property : onDisk->getProperties())
                if (! entry.unsavedKeys.contains (property.name.toString()))
                    entry.root->setProperty (property.name, property.value);
            return true;
        }

        unreadable = whySaveTextIsUnreadable (text);
        if (unreadable.isEmpty())
            return true;
    }
    else if (entry.file.getSize() == 0)
    {
        return true;
    }
    else
    {
        unreadable = whyFileIsUnreadable (entry.file, problem);
    }

    // Renamed, never overwritten, so a stray character does not silently cost the user every
    // key in it. A regular file tezmo could open is on the disk before it changes name; there is
    // nothing to flush of one it may not open, nor of a device, which is not opened again.
    const bool opened = problem == platform::FileReadProblem::none || problem == platform::FileReadProblem::tooLarge;
    const bool flushed = ! opened || platform::flushFileToDisk (entry.file);
    const auto keptAs = flushed ? platform::moveAsideWithoutReplacing (entry.file, ".unreadable") : juce::File();
    if (keptAs == juce::File())
    {
        why = "it " + unreadable + ", and it could not be kept aside under another name, so it is not written over";
        return false;
    }

    // Said once, where it is now, in place of the word given at start that is still waiting.
    ui::withdrawFailureToast (std::exchange (entry.unreadableNotice, {}));
    tell (keptAsideMessage (entry.fileName, unreadable, keptAs));

    // Its new name is on the disk before the new file takes the old one, so that a power cut
    // cannot leave the new file with the old one under neither name.
    if (! platform::flushFolderToDisk (entry.file.getParentDirectory()))
    {
        why = "its folder could not be flushed to disk after it was kept aside, so nothing is written in its place yet";
        return false;
    }
    return true;
}

SaveStore::Rewrite SaveStore::rewrite (SaveFile& entry)
{
    Rewrite result;
    const platform::InterProcessLock lock (lockFileFor (entry.file), lockTimeoutMs);
    if (! lock.isLocked())
    {
        result.why = "another tezmo kept it locked, or its folder cannot be written";
        return result;
    }

    if (! takeOverFromDisk (entry, result.why))
        return result;

    const auto text = buildSaveTextWithin (*entry.root, maxSaveFileBytes, entry.layout, &result.refusal);
    if (! text.has_value())
    {
        result.outcome = Rewrite::refused;
        return result;
    }

    // The new text is on disk in full, flushed, before anything is moved: a write that fails
    // leaves the file in its place, also one that is to be kept aside, and a power cut after the
    // rename cannot leave the name on an empty or partial file.
    const auto* replaced = valueThisWriteReplaces (entry);
    platform::OwnedTempFile temp (entry.file);
    if (! writeTextToFreshFile (temp.getFile(), *text) || ! platform::flushFileToDisk (temp.getFile()))
    {
        result.why = "writing it failed: a full disk, or a folder tezmo may not write in";
        if (replaced != nullptr)
            result.told = partlyReadNotWrittenMessage (replaced->key, entry.file, result.why);
        return result;
    }

    // The kept file's bytes are on the disk before it changes name, and its new name before the
    // new file takes the old one: after a power cut it is whole under one of the two.
    const auto folder = entry.file.getParentDirectory();
    juce::File keptAs;
    if (replaced != nullptr)
    {
        if (platform::flushFileToDisk (entry.file))
            keptAs = platform::moveAsideWithoutReplacing (entry.file, keptSuffix);
        if (keptAs == juce::File())
        {
            result.why = "it holds more " + nameOfKey (replaced->key) + " than tezmo could read, and it could not be kept aside under "
                         "another name, so it is not written over";
            return result;
        }
    }

    if (keptAs != juce::File() && ! platform::flushFolderToDisk (folder))
        result.why = "its folder could not be flushed to disk";
    else if (! temp.replaceTarget())
        result.why = "putting the new file in its place failed";

    if (result.why.isNotEmpty())
    {
        if (keptAs == juce::File())
            return result;

        // Put back where it was when nothing took its name meanwhile; else it stays where it is
        // kept, and the next start says so while the file is missing.
        if (! entry.file.exists() && platform::replaceFileInOneStep (keptAs, entry.file))
        {
            result.told = partlyReadNotWrittenMessage (replaced->key, entry.file, result.why);
            return result;
        }
        result.told = partlyReadLeftAsideMessage (replaced->key, entry.file, result.why, keptAs);
        forgetPartlyRead (entry);
        return result;
    }

    // The new name on the disk too: else a power cut can bring the old file back.
    const bool namesFlushed = platform::flushFolderToDisk (folder);

    if (replaced != nullptr)
    {
        // Said once, where it is now, in place of the word given when it was read. The whole file
        // is kept, so every value of it read in part is.
        const auto message = partlyReadKeptAsideMessage (replaced->key, entry.fileName, replaced->why, keptAs);
        forgetPartlyRead (entry);
        tell (message);
    }

    // In place, but not sure to outlast a power cut: not counted as saved, so the next change
    // writes it again.
    if (! namesFlushed)
    {
        result.why = "it is in place, but its folder could not be flushed to disk";
        return result;
    }

    entry.rememberBytes (text->toRawUTF8(), text->getNumBytesAsUTF8());
    entry.unsavedKeys.clear();
    result.outcome = Rewrite::written;
    return result;
}

void SaveStore::keepAsideBeforeReplacing (const juce::String& key, const juce::String& why)
{
    auto& entry = saveFiles[(size_t) fileIndexForKey (key)];
    const auto notice = partlyReadMessage (key, entry.fileName, why);
    entry.partlyRead.push_back ({ key, why, notice });
    tell (notice);
}

const SaveStore::SaveFile::PartlyRead* SaveStore::valueThisWriteReplaces (SaveFile& entry)
{
    // A key changed here and not yet written is one this write replaces; the file's other keys
    // are written back as they were read.
    const auto replaced = std::find_if (entry.partlyRead.begin(), entry.partlyRead.end(),
                                        [&] (const SaveFile::PartlyRead& p) { return entry.unsavedKeys.contains (p.key); });
    if (replaced == entry.partlyRead.end())
        return nullptr;

    // Gone already (another instance kept it aside, or the user moved it): nothing left to keep.
    if (! entry.file.existsAsFile())
    {
        entry.partlyRead.clear();
        return nullptr;
    }
    return &*replaced;
}

void SaveStore::forgetPartlyRead (SaveFile& entry)
{
    for (const auto& p : entry.partlyRead)
        ui::withdrawFailureToast (p.notice);
    entry.partlyRead.clear();
}

bool SaveStore::holdsSavedValue (const SaveFile& entry, const juce::String& key)
{
    // A key saved as null (its owner had nothing to save) gives its owner nothing back either.
    return ! entry.root->getProperty (key).isVoid();
}

bool SaveStore::refuseStaged (const juce::String& key, const juce::String& message)
{
    exportKey (key);
    tell (message);
    return false;
}

bool SaveStore::commitKey (const juce::String& key)
{
    const auto staged = getStagedFile (key);

    auto& entry = saveFiles[(size_t) fileIndexForKey (key)];

    if (heldKeys.contains (key))
    {
        // Its owner never saw the saved value, so what it saves would put less in its place.
        staged.deleteFile();
        tell (heldKeyMessage (key, entry.fileName));
        return false;
    }

    // A staged file its reader refuses for a limit would be stored as null in place of the saved
    // value; only a missing or broken one is.
    juce::var value;
    if (const auto text = readTextFile (staged))
    {
        value = parseJson (*text);
        if (value.isVoid())
            if (const auto passed = findJsonLimitPassed (*text); passed != JsonRefusal::none)
                return refuseStaged (key, pastLimitsMessage (key, entry.fileName, passed, holdsSavedValue (entry, key)));
    }
    else if (staged.getSize() > maxSaveFileBytes)
    {
        return refuseStaged (key, tooLargeMessage (key, holdsSavedValue (entry, key)));
    }

    const bool savedBefore = holdsSavedValue (entry, key);
    const bool hadValue = entry.root->hasProperty (key);
    const auto previous = entry.root->getProperty (key);
    const bool wasUnsaved = entry.unsavedKeys.contains (key);

    entry.root->setProperty (key, value);
    entry.unsavedKeys.addIfNotAlreadyThere (key);

    const auto outcome = rewrite (entry);
    if (outcome.outcome == Rewrite::refused)
    {
        // Measured while the refused value is in place: it is part of what does not fit.
        const auto takingTheRoom = keysTakingTheRoom (*entry.root, outcome.refusal);

        // Kept in memory, this value would make every later save of the file too large as well.
        if (hadValue)
            entry.root->setProperty (key, previous);
        else
            entry.root->removeProperty (key);
        if (! wasUnsaved)
            entry.unsavedKeys.removeString (key);
        exportKey (key);

        tell (pastLimitsMessage (key, entry.fileName, outcome.refusal, savedBefore, takingTheRoom));
    }
    else if (outcome.outcome == Rewrite::failed)
    {
        tell (outcome.told.isNotEmpty() ? outcome.told : notWrittenMessage (entry.file, outcome.why));
    }
    return outcome.outcome == Rewrite::written;
}

bool SaveStore::storeKey (const juce::String& key, const juce::var& value)
{
    // The cap the commit reads the staged file with. A save file on one line is staged on one line
    // too: its values are mostly far too large multi-line, and trying costs a whole write.
    const auto& entry = saveFiles[(size_t) fileIndexForKey (key)];
    auto refusal = JsonRefusal::none;
    const auto text = jsonFileText (value, maxSaveFileBytes, {}, entry.layout, &refusal);
    if (! text.has_value())
    {
        // Committed, it would be read back as nothing and stored as null over the saved value.
        const bool savedBefore = holdsSavedValue (entry, key);
        tell (refusal == JsonRefusal::tooLarge ? tooLargeMessage (key, savedBefore)
                                               : pastLimitsMessage (key, entry.fileName, refusal, savedBefore));
        return false;
    }

    const auto staged = getStagedFile (key);
    if (! replaceFileWithText (staged, *text))
    {
        tell (stagedNotWrittenMessage (key, staged, holdsSavedValue (entry, key)));
        return false;
    }
    return commitKey (key);
}

} // namespace tezmo
