#include "App/SaveStoreFolders.h"

#include "App/SaveStore.h"
#include "Platform/FolderListing.h"
#include "Platform/SafeFiles.h"
#include "Platform/TempFolder.h"

#include <atomic>

namespace tezmo::savestore
{

namespace
{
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
}

juce::File makeStagingFolder()
{
    const auto base = platform::getPrivateTempFolder();
    if (base == juce::File())
        return {};

    const auto shared = base.getChildFile (SaveStore::stagingFolderName);
    if (! shared.createDirectory().wasOk())
        return {};

    removeFoldersOfEndedInstances (shared);
    const auto stagingFolder = shared.getChildFile (nextInstanceFolderName());

    // Left by an ended process that had our id: nothing in it is ours to read.
    if (stagingFolder.exists())
        stagingFolder.deleteRecursively (false);

    return stagingFolder.createDirectory().wasOk() ? stagingFolder : juce::File();
}

void removeStagingFolder (const juce::File& stagingFolder)
{
    if (stagingFolder != juce::File())
    {
        stagingFolder.deleteRecursively (false);
        // Removes the shared folder only when no other store still stages in it.
        stagingFolder.getParentDirectory().deleteFile();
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

} // namespace tezmo::savestore
