#include "SaveStore.h"

#include "App/JsonFiles.h"
#include "Platform/FolderListing.h"
#include "Platform/SafeFiles.h"
#include "Platform/TempFolder.h"

#include <atomic>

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
    { "rgb", 0 },
    { "startupSound", 0 },
    { "supportPopup", 0 },
    { "recordHotkey", 1 },
    { "experimental", 1 },
    { "discordRpc", 1 },
    { "performance", 1 },
    { "soundboardConfig", 2 },
    { "deletedRecordings", 2 },
    { "fxPresets", 3 },
    { "arpSongs", 3 },
} };

const char* const SaveStore::headerLine =
    "// DO NOT TOUCH this is a tezmo save file, tampering with it can cause TOTAL tezmo annihilation"
    "...well not really but its better not to touch this as it can cause a crash or break the app";

const char* const SaveStore::stagingFolderName = "TEZMO_staging";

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

    // A save file that is there but cannot be read as an object is renamed, never overwritten,
    // so a stray character does not silently cost the user every key in it.
    bool keepAside (const juce::File& file)
    {
        auto target = file.getSiblingFile (file.getFileName() + ".unreadable");
        for (int n = 2; target.exists(); ++n)
            target = file.getSiblingFile (file.getFileName() + ".unreadable" + juce::String (n));
        return file.moveFileTo (target);
    }
}

juce::DynamicObject::Ptr SaveStore::parseSaveText (const juce::String& text)
{
    const auto parsed = parseJson (stripLeadingCommentLines (text));
    if (parsed.isObject())
        return parsed.getDynamicObject();
    return nullptr;
}

juce::String SaveStore::buildSaveText (const juce::DynamicObject& root)
{
    const juce::var rootVar (const_cast<juce::DynamicObject*> (&root));
    return withCrLfLineEnds (juce::String (headerLine) + "\n" + juce::JSON::toString (rootVar, false));
}

void SaveStore::SaveFile::load()
{
    file = juce::File::getCurrentWorkingDirectory().getChildFile (fileName);

    if (const auto text = readTextFile (file))
        if (auto parsed = parseSaveText (*text))
            root = parsed;
}

SaveStore::SaveStore()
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
        entry.load();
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

    // A staged file that could not be rewritten must not hand its owner an older value.
    if (value.isVoid() || ! saveJsonFile (staged, value))
        staged.deleteFile();

    return staged;
}

juce::File SaveStore::lockFileFor (const juce::File& saveFile)
{
    return saveFile.getSiblingFile ("." + saveFile.getFileName() + ".lock");
}

bool SaveStore::takeOverFromDisk (SaveFile& entry)
{
    if (! entry.file.exists())
        return true;

    if (entry.file.isDirectory())
        return false;

    if (const auto text = readTextFile (entry.file))
    {
        // Another instance may have committed keys since we last wrote the file: take them over,
        // so this rewrite does not put their older values back. Keys changed here and not yet
        // written keep our value.
        if (const auto onDisk = parseSaveText (*text))
        {
            for (const auto& property : onDisk->getProperties())
                if (! entry.unsavedKeys.contains (property.name.toString()))
                    entry.root->setProperty (property.name, property.value);
            return true;
        }

        if (stripLeadingCommentLines (*text).trim().isEmpty())
            return true;
    }
    else if (entry.file.getSize() == 0)
    {
        return true;
    }

    return keepAside (entry.file);
}

bool SaveStore::rewrite (SaveFile& entry)
{
    const platform::InterProcessLock lock (lockFileFor (entry.file), lockTimeoutMs);
    if (! lock.isLocked())
        return false;

    if (! takeOverFromDisk (entry) || ! replaceFileWithText (entry.file, buildSaveText (*entry.root)))
        return false;

    entry.unsavedKeys.clear();
    return true;
}

bool SaveStore::commitKey (const juce::String& key)
{
    const auto staged = getStagedFile (key);

    juce::var value;
    if (const auto text = readTextFile (staged))
        value = parseJson (*text);

    auto& entry = saveFiles[(size_t) fileIndexForKey (key)];
    entry.root->setProperty (key, value);
    entry.unsavedKeys.addIfNotAlreadyThere (key);

    return rewrite (entry);
}

bool SaveStore::storeKey (const juce::String& key, const juce::var& value)
{
    return saveJsonFile (getStagedFile (key), value) && commitKey (key);
}

} // namespace tezmo
