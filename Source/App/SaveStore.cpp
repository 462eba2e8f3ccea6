#include "SaveStore.h"

#include "App/JsonFiles.h"
#include "Platform/FolderListing.h"
#include "Platform/RegularFiles.h"
#include "Platform/SafeFiles.h"
#include "Platform/TempFolder.h"
#include "UI/ToastHost.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string_view>
#include <vector>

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

namespace
{
    // Only lines at the very start count as comments, and only when "//" begins them.
    juce::String stripLeadingCommentLines (juce::String text)
    {
        while (text.startsWith ("//"))
        {
            const auto lineFeed = text.indexOfChar ('\n');
            text = lineFeed < 0 ? juce::String() : text.substring (lineFeed + 1);
        }
        return text;
    }

    // Each store stages into a folder of its own inside the shared staging folder, named after the
    // process and a running number, so several stores (in one process or several instances of
    // the program) never remove or overwrite each other's staged files.
    juce::String nextInstanceFolderName()
    {
        static std::atomic<int> counter { 0 };
        return juce::String (platform::getCurrentProcessId()) + "-" + juce::String (counter++);
    }

    int processIdOfInstanceFolder (const juce::File& folder)
    {
        const auto name = folder.getFileName();
        const auto pid = name.upToFirstOccurrenceOf ("-", false, false);
        if (pid.isEmpty() || ! pid.containsOnly ("0123456789") || ! name.contains ("-"))
            return 0;
        return pid.getIntValue();
    }

    // Folders left behind by instances that ended without cleaning up (a crash, a kill).
    void removeFoldersOfEndedInstances (const juce::File& sharedFolder)
    {
        for (const auto& child : platform::listFolder (sharedFolder, platform::FolderEntries::folders))
        {
            const auto pid = processIdOfInstanceFolder (child);
            if (pid > 0 && pid != platform::getCurrentProcessId() && ! platform::isProcessRunning (pid))
                child.deleteRecursively (false);
        }
    }

    // Temporary files beside the save files that were left by a process that ended mid-save:
    // those named after their process, and those of the older naming without an owner
    // (".tezmo_ui_prefs_temp123.json"), which no save keeps for an hour.
    void removeLeftoverTempFiles (const juce::File& folder)
    {
        platform::removeStaleTempFiles (folder);

        const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
        for (const auto& file : platform::listFolder (folder, platform::FolderEntries::files))
        {
            const auto name = file.getFileName();
            for (const auto* saveFileName : SaveStore::fileNames)
            {
                const auto stem = "." + juce::String (saveFileName).upToLastOccurrenceOf (".json", false, false) + "_temp";
                const auto number = name.fromFirstOccurrenceOf (stem, false, false).upToLastOccurrenceOf (".json", false, false);
                if (name.startsWith (stem) && name.endsWith (".json") && number.isNotEmpty()
                    && number.containsOnly ("0123456789") && file.getLastModificationTime() < anHourAgo)
                    file.deleteFile();
            }
        }
    }

    // The newest copy of a save file kept aside whole beside it (name + keptSuffix, then "2",
    // "3", ...); an empty File when there is none.
    juce::File newestKeptAside (const juce::File& saveFile)
    {
        const auto stem = saveFile.getFileName() + SaveStore::keptSuffix;
        juce::File newest;
        for (const auto& file : platform::listFolder (saveFile.getParentDirectory(), platform::FolderEntries::files))
        {
            const auto name = file.getFileName();
            if (name.startsWith (stem) && name.substring (stem.length()).containsOnly ("0123456789")
                && (newest == juce::File() || file.getLastModificationTime() > newest.getLastModificationTime()))
                newest = file;
        }
        return newest;
    }

    // Why a save file's text reads as no object, as the end of a sentence naming the file; empty
    // when it holds nothing (no bytes, or only the header).
    juce::String whySaveTextIsUnreadable (const juce::String& text)
    {
        const auto json = stripLeadingCommentLines (text);
        return json.trim().isEmpty() ? juce::String() : whyNotAJsonObject (json);
    }

    // Why a save file that is there could not be read at all; empty when it is missing.
    juce::String whyFileIsUnreadable (const juce::File& file, platform::FileReadProblem problem)
    {
        switch (problem)
        {
            case platform::FileReadProblem::missing:
                return file.exists() ? "cannot be opened (tezmo may not read it)" : juce::String();
            case platform::FileReadProblem::notRegularFile:
                return "is not a file tezmo can read (a folder, or a device)";
            case platform::FileReadProblem::tooLarge:
                return "is larger than " + juce::String (maxSaveFileBytes / (1024 * 1024)) + " MB, more than tezmo reads";
            case platform::FileReadProblem::unreadable:
                return "could not be read from the disk";
            case platform::FileReadProblem::none:
                break;
        }
        return {};
    }

    // How the user knows what a key keeps, and whether it is a list of named things (said in the
    // plural) that the user deletes one by one in tezmo, so that deleting some makes room.
    enum class KeyKind
    {
        settings,
        list,
        listTheUserDeletes
    };

    struct KeyWords
    {
        const char* key;
        const char* name;
        KeyKind kind;
        bool plural;
    };

    // Every key of the routing table has words here: no text the user reads names one of them.
    const KeyWords keyWords[] = {
        { "theme", "theme choice", KeyKind::settings, false },
        { "uiPreset", "UI preset choice", KeyKind::settings, false },
        { "language", "language choice", KeyKind::settings, false },
        { "background", "background settings", KeyKind::settings, true },
        { "splashStyle", "splash screen style", KeyKind::settings, false },
        { "device", "audio device choice", KeyKind::settings, false },
        { "rgb", "colour-cycling settings", KeyKind::settings, true },
        { "startupSound", "startup sound settings", KeyKind::settings, true },
        { "supportPopup", "support popup settings", KeyKind::settings, true },
        { "recordHotkey", "record hotkey", KeyKind::settings, false },
        { "experimental", "experimental feature settings", KeyKind::settings, true },
        { "discordRpc", "Discord Rich Presence settings", KeyKind::settings, true },
        { "performance", "performance settings", KeyKind::settings, true },
        { "soundboardConfig", "soundboards", KeyKind::settings, true },
        { "deletedRecordings", "list of deleted recordings", KeyKind::settings, false },
        { "fxPresets", "FX presets", KeyKind::listTheUserDeletes, true },
        // Songs come with the save file; tezmo has no way to delete one.
        { "arpSongs", "songs", KeyKind::list, true },
    };

    const KeyWords* wordsOfKey (const juce::String& key)
    {
        for (const auto& words : keyWords)
            if (key == words.key)
                return &words;
        return nullptr;
    }

    KeyKind kindOfKey (const juce::String& key)
    {
        const auto* words = wordsOfKey (key);
        return words != nullptr ? words->kind : KeyKind::settings;
    }

    // What the key keeps, without an article: "colour-cycling settings". A key outside the table
    // (none of the program's own) can only be named as it is: "\"key\" settings".
    juce::String nameOfKey (const juce::String& key)
    {
        const auto* words = wordsOfKey (key);
        return words != nullptr ? juce::String (words->name) : "\"" + key + "\" settings";
    }

    bool isPlural (const juce::String& key)
    {
        const auto* words = wordsOfKey (key);
        return words == nullptr || words->plural;
    }

    // The key's words as the subject of a sentence that goes on with "is" or "are".
    juce::String nameWithVerb (const juce::String& key, const juce::String& verbOne, const juce::String& verbSeveral)
    {
        return nameOfKey (key) + " " + (isPlural (key) ? verbSeveral : verbOne);
    }

    // What stays of the key after a save was refused: the value saved before, when there is one.
    // A sentence without its full stop.
    juce::String whatIsKept (const juce::String& key, bool savedBefore)
    {
        const auto name = nameOfKey (key);
        if (kindOfKey (key) != KeyKind::settings)
            return savedBefore ? "The " + name + " saved before are kept" : "No " + name + " have been saved yet";

        if (savedBefore)
            return "The last save of the " + name + " is kept";
        return "The " + nameWithVerb (key, "has", "have") + " not been saved yet, so tezmo starts with "
               + (isPlural (key) ? "their defaults" : "its default") + " next time";
    }

    // The same for a key refused on its own: a list the user can shorten says so.
    juce::String whatIsKeptOfAlone (const juce::String& key, bool savedBefore)
    {
        return whatIsKept (key, savedBefore) + (kindOfKey (key) == KeyKind::listTheUserDeletes ? "; delete some to make room." : ".");
    }

    juce::String megabytes (juce::int64 bytes)
    {
        return juce::String (bytes / (1024 * 1024)) + " MB";
    }

    // "a", "a and b", "a, b and c".
    juce::String listInWords (const juce::StringArray& items, const juce::String& lastJoin = " and ")
    {
        juce::String text;
        for (int i = 0; i < items.size(); ++i)
            text << (i == 0 ? "" : i == items.size() - 1 ? lastJoin : juce::String (", ")) << items[i];
        return text;
    }
}

juce::DynamicObject::Ptr SaveStore::parseSaveText (const juce::String& text, JsonLayout* layout)
{
    const auto json = stripLeadingCommentLines (text);
    const auto parsed = parseJson (json);
    if (! parsed.isObject())
        return nullptr;

    if (layout != nullptr)
        *layout = isOnOneLine (json) ? JsonLayout::oneLine : JsonLayout::multiLineOrOneLine;
    return parsed.getDynamicObject();
}

std::optional<juce::String> SaveStore::buildSaveTextWithin (const juce::DynamicObject& root, juce::int64 maxBytes, JsonLayout layout,
                                                            JsonRefusal* refusal)
{
    const juce::var rootVar (const_cast<juce::DynamicObject*> (&root));
    return jsonFileText (rootVar, maxBytes, headerLine, layout, refusal);
}

juce::String SaveStore::buildSaveText (const juce::DynamicObject& root)
{
    const juce::var rootVar (const_cast<juce::DynamicObject*> (&root));
    return *writeJson (rootVar, JsonForm::multiLine, std::numeric_limits<juce::int64>::max(), juce::String (headerLine) + "\r\n");
}

juce::String SaveStore::tooLargeMessage (const juce::String& key, bool savedBefore)
{
    return "Not saved: the " + nameOfKey (key) + " would take more than " + megabytes (maxSaveFileBytes)
           + ", more than tezmo can read back. " + whatIsKeptOfAlone (key, savedBefore);
}

juce::String SaveStore::tooLargeToShowMessage (const juce::String& key, const juce::String& fileName)
{
    const bool plural = isPlural (key);
    return "The saved " + nameWithVerb (key, "in " + fileName + " is", "in " + fileName + " are")
           + " too large for tezmo to show (more than " + megabytes (maxStagedBytesForKey (key)) + " as tezmo writes "
           + (plural ? "them" : "it") + "). " + (plural ? "They are kept as they are, and changes to them are not saved."
                                                         : "It is kept as it is, and changes to it are not saved.");
}

juce::String SaveStore::heldKeyMessage (const juce::String& key, const juce::String& fileName)
{
    const bool plural = isPlural (key);
    return "Not saved: the saved " + nameWithVerb (key, "in " + fileName + " is", "in " + fileName + " are")
           + " too large for tezmo to show (more than " + megabytes (maxStagedBytesForKey (key)) + " as tezmo writes "
           + (plural ? "them" : "it") + "), and this save would replace " + (plural ? "them. They are kept as they are."
                                                                                  : "it. It is kept as it is.");
}

juce::StringArray SaveStore::keysTakingTheRoom (const juce::DynamicObject& root, JsonRefusal refusal)
{
    struct Share
    {
        juce::String key;
        juce::int64 taken;
    };
    std::vector<Share> shares;
    juce::int64 total = 0;
    // The framework's objects give their properties through a non-const call only.
    for (const auto& property : const_cast<juce::DynamicObject&> (root).getProperties())
    {
        shares.push_back ({ property.name.toString(), jsonShareOfLimit (property.value, refusal) });
        total += shares.back().taken;
    }
    std::stable_sort (shares.begin(), shares.end(), [] (const Share& a, const Share& b) { return a.taken > b.taken; });

    // Nesting is too deep in one place: the deepest part is the one to name.
    const size_t most = refusal == JsonRefusal::tooDeep ? 1 : 3;
    juce::StringArray keys;
    juce::int64 taken = 0;
    for (const auto& share : shares)
    {
        if (keys.size() == (int) most || share.taken == 0 || (! keys.isEmpty() && 2 * taken > total))
            break;
        keys.add (share.key);
        taken += share.taken;
    }
    return keys;
}

juce::String SaveStore::pastLimitsMessage (const juce::String& key, const juce::String& fileName, JsonRefusal refusal,
                                           bool savedBefore, const juce::StringArray& takingTheRoom)
{
    const auto name = nameOfKey (key);
    const auto refusalText = describeJsonRefusal (refusal, maxSaveFileBytes);

    // The key saved takes the file past the limit, alone or with little else.
    if (takingTheRoom.isEmpty() || takingTheRoom == juce::StringArray (key))
    {
        // A list past the size or the counts has too many in it; one nested too deep has not.
        if (kindOfKey (key) != KeyKind::settings && refusal != JsonRefusal::tooDeep)
            return "Not saved: too many " + name + " for tezmo to read back (" + fileName + " would hold " + refusalText
                   + "). " + whatIsKeptOfAlone (key, savedBefore);

        return "Not saved: the " + name + " would take " + fileName + " past what tezmo can read back (it would hold "
               + refusalText + "). " + whatIsKeptOfAlone (key, savedBefore);
    }

    juce::StringArray parts, lists;
    for (const auto& part : takingTheRoom)
    {
        parts.add (nameOfKey (part));
        if (kindOfKey (part) == KeyKind::listTheUserDeletes)
            lists.add (nameOfKey (part));
    }

    juce::String full;
    switch (refusal)
    {
        case JsonRefusal::tooLarge:
            full = "it would be larger than " + megabytes (maxSaveFileBytes) + ", more than tezmo can read back, most of it taken by its "
                   + listInWords (parts);
            break;
        case JsonRefusal::tooDeep:
            full = "it would hold " + refusalText + ", more than tezmo can read back, in its " + listInWords (parts);
            break;
        case JsonRefusal::tooManyNames:
        case JsonRefusal::tooManyMembers:
        case JsonRefusal::none:
            full = "it would hold " + refusalText + ", more than tezmo can read back, most of them in its " + listInWords (parts);
            break;
    }

    auto message = "Not saved: " + fileName + " is full: " + full + ". " + whatIsKept (key, savedBefore);
    if (! lists.isEmpty())
        message << "; delete some " << listInWords (lists, " or ") << " to make room";
    return message + ".";
}

juce::String SaveStore::notWrittenMessage (const juce::File& saveFile, const juce::String& why)
{
    return "Not saved: tezmo could not write " + saveFile.getFullPathName() + " (" + why
           + "). The change is kept while tezmo runs and saved with the next change that can be written.";
}

juce::String SaveStore::stagedNotWrittenMessage (const juce::String& key, const juce::File& stagedFile, bool savedBefore)
{
    const auto where = stagedFile == juce::File() ? juce::String ("its temporary folder could not be made")
                                                  : "writing " + stagedFile.getFullPathName() + " failed";
    return "Not saved: tezmo could not keep the " + nameOfKey (key) + " (" + where
           + "; a full disk, or a folder tezmo may not write in). " + whatIsKept (key, savedBefore) + ".";
}

juce::String SaveStore::unreadableMessage (const juce::String& fileName, const juce::String& why)
{
    return "Could not read " + fileName + ": it " + why + ". The settings in it start from their defaults; the file "
           + "stays as it is until they are next saved, and is then kept under another name.";
}

juce::String SaveStore::keptAsideMessage (const juce::String& fileName, const juce::String& why, const juce::File& keptAs)
{
    return "Could not read " + fileName + ": it " + why + ". It is kept as " + keptAs.getFullPathName()
           + ", and the settings in it start from their defaults.";
}

juce::String SaveStore::partlyReadMessage (const juce::String& key, const juce::String& fileName, const juce::String& why)
{
    return "Not all of the " + nameOfKey (key) + " in " + fileName + " could be read: it " + why + ". The file stays as it is until the "
           + nameWithVerb (key, "is", "are") + " next saved, and is then kept under another name.";
}

juce::String SaveStore::partlyReadKeptAsideMessage (const juce::String& key, const juce::String& fileName, const juce::String& why,
                                                    const juce::File& keptAs)
{
    return "Not all of the " + nameOfKey (key) + " in " + fileName + " could be read: it " + why + ". It is kept as "
           + keptAs.getFullPathName() + ", with all it holds, and the " + nameWithVerb (key, "is", "are") + " saved in its place.";
}

juce::String SaveStore::partlyReadNotWrittenMessage (const juce::String& key, const juce::File& saveFile, const juce::String& why)
{
    return "Not saved: tezmo could not write " + saveFile.getFullPathName() + " (" + why + "). It stays as it was, with all the "
           + nameOfKey (key) + " it holds, and is kept under another name once a save can be written. The change is kept while "
           + "tezmo runs and saved with the next change that can be written.";
}

juce::String SaveStore::partlyReadLeftAsideMessage (const juce::String& key, const juce::File& saveFile, const juce::String& why,
                                                    const juce::File& keptAs)
{
    return "Not saved: tezmo kept " + saveFile.getFullPathName() + " aside as " + keptAs.getFullPathName() + ", with all the "
           + nameOfKey (key) + " it holds, but the new file could not take its place (" + why + "). The change is kept while "
           + "tezmo runs and saved with the next change that can be written.";
}

juce::String SaveStore::missingButKeptMessage (const juce::String& fileName, const juce::File& keptAs)
{
    return "Could not find " + fileName + ", but tezmo kept it aside as " + keptAs.getFullPathName() + " (a save of it may have "
           + "been cut short). The settings in it start from their defaults; to have them back, close tezmo and rename that file to "
           + fileName + ".";
}

void SaveStore::tell (const juce::String& message)
{
    if (onSaveRefused)
        onSaveRefused (message);
}

namespace
{
    size_t hashOf (const void* data, size_t numBytes)
    {
        return std::hash<std::string_view>() (std::string_view (static_cast<const char*> (data), numBytes));
    }
}

void SaveStore::SaveFile::rememberBytes (const void* data, size_t numBytes)
{
    knownSize = (juce::int64) numBytes;
    knownHash = hashOf (data, numBytes);
}

bool SaveStore::SaveFile::holdsKnownBytes (const juce::MemoryBlock& bytes) const
{
    return knownSize == (juce::int64) bytes.getSize() && knownHash == hashOf (bytes.getData(), bytes.getSize());
}

juce::String SaveStore::SaveFile::load()
{
    file = juce::File::getCurrentWorkingDirectory().getChildFile (fileName);

    auto problem = platform::FileReadProblem::none;
    if (const auto bytes = platform::readRegularFile (file, maxSaveFileBytes, &problem))
    {
        const auto text = decodeText (*bytes);
        if (auto parsed = parseSaveText (text, &layout))
        {
            root = parsed;
            rememberBytes (bytes->getData(), bytes->getSize());
            return {};
        }
        return whySaveTextIsUnreadable (text);
    }
    return whyFileIsUnreadable (file, problem);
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

    const auto base = platform::getPrivateTempFolder();
    if (base != juce::File())
    {
        const auto shared = base.getChildFile (stagingFolderName);
        if (shared.createDirectory().wasOk())
        {
            removeFoldersOfEndedInstances (shared);
            stagingFolder = shared.getChildFile (nextInstanceFolderName());

            // Left by an ended process that had our id: nothing in it is ours to read.
            if (stagingFolder.exists())
                stagingFolder.deleteRecursively (false);

            if (! stagingFolder.createDirectory().wasOk())
                stagingFolder = juce::File();
        }
    }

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
    if (stagingFolder != juce::File())
    {
        stagingFolder.deleteRecursively (false);
        // Removes the shared folder only when no other store still stages in it.
        stagingFolder.getParentDirectory().deleteFile();
    }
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
    // key in it.
    const auto keptAs = platform::moveAsideWithoutReplacing (entry.file, ".unreadable");
    if (keptAs == juce::File())
    {
        why = "it " + unreadable + ", and it could not be kept aside under another name, so it is not written over";
        return false;
    }

    // Said once, where it is now, in place of the word given at start that is still waiting.
    ui::withdrawFailureToast (std::exchange (entry.unreadableNotice, {}));
    tell (keptAsideMessage (entry.fileName, unreadable, keptAs));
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

    // The new text is on disk in full before anything is moved: a write that fails leaves the
    // file in its place, also one that is to be kept aside.
    const auto* replaced = valueThisWriteReplaces (entry);
    platform::OwnedTempFile temp (entry.file);
    if (! writeTextToFreshFile (temp.getFile(), *text))
    {
        result.why = "writing it failed: a full disk, or a folder tezmo may not write in";
        if (replaced != nullptr)
            result.told = partlyReadNotWrittenMessage (replaced->key, entry.file, result.why);
        return result;
    }

    juce::File keptAs;
    if (replaced != nullptr)
    {
        keptAs = platform::moveAsideWithoutReplacing (entry.file, keptSuffix);
        if (keptAs == juce::File())
        {
            result.why = "it holds more " + nameOfKey (replaced->key) + " than tezmo could read, and it could not be kept aside under "
                         "another name, so it is not written over";
            return result;
        }
    }

    if (! temp.replaceTarget())
    {
        result.why = "putting the new file in its place failed";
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

    if (replaced != nullptr)
    {
        // Said once, where it is now, in place of the word given when it was read. The whole file
        // is kept, so every value of it read in part is.
        const auto message = partlyReadKeptAsideMessage (replaced->key, entry.fileName, replaced->why, keptAs);
        forgetPartlyRead (entry);
        tell (message);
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
