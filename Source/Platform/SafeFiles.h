#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

// A new, empty, hidden file beside a target, to be filled and then put in the target's place in
// one step. Its name says which process owns it:
//     "." + target's name + ".tezmo-temp-" + process id + "-" + random hex digits
// so a file left by a process that was killed half-way can be told from one still being written
// (see removeStaleTempFiles). The name never ends in the target's extension, so scans for
// ".wav" or ".json" files do not pick it up.
class OwnedTempFile
{
public:
    // Creates the file exclusively; getFile() is empty when that fails.
    explicit OwnedTempFile (const juce::File& target);

    // Removes the file unless it has replaced the target.
    ~OwnedTempFile();

    const juce::File& getFile() const noexcept { return file; }

    // Renames the file over the target in one step: at every moment the target is either the
    // old file or the new one, never missing.
    bool replaceTarget();

private:
    juce::File target, file;

    JUCE_DECLARE_NON_COPYABLE (OwnedTempFile)
};

// Renames source over target in one step (the target, when it exists, is replaced, not deleted
// first).
bool replaceFileInOneStep (const juce::File& source, const juce::File& target);

// Flushes what was written to the file to the disk (fsync), so a power cut after it cannot leave
// the file empty or in part. Done before the file takes another's name: a rename may reach the disk
// before the data does. True when it is on the disk, also for a file system or a kind of file
// (a FIFO) that has nothing to flush; false when the file cannot be opened or the flush failed.
bool flushFileToDisk (const juce::File& file);

// Flushes the folder's names (files made, renamed or removed in it) to the disk, so a rename in it
// stays done after a power cut. True and false as for flushFileToDisk.
bool flushFolderToDisk (const juce::File& folder);

// Moves a file (or anything else with a name) that cannot be read out of the way, so that a new
// one can be written in its place without destroying what it held: it is renamed to the first
// free name of file + suffix, file + suffix + "2", "3", ... beside it. An existing file is never
// replaced, even by another process choosing a name at the same moment, also on file systems
// without hard links (FAT, exFAT). Returns the new location; an empty File when nothing was moved.
juce::File moveAsideWithoutReplacing (const juce::File& file, const juce::String& suffix);

// Deletes the files of the folder named like OwnedTempFile's whose process has ended. Files of
// running processes (this one included) are left alone.
void removeStaleTempFiles (const juce::File& folder);

// The process id in an OwnedTempFile name; 0 for any other name.
int ownerOfTempFileName (const juce::String& fileName);

// An advisory lock (flock) on a lock file, held for the object's life, that serialises work on
// a shared file between processes. The lock file is created when missing and never removed. A
// holder that crashes releases the lock with its process.
class InterProcessLock
{
public:
    // Waits up to timeoutMs for the lock.
    InterProcessLock (const juce::File& lockFile, int timeoutMs);
    ~InterProcessLock();

    bool isLocked() const noexcept { return fd >= 0; }

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (InterProcessLock)
};

} // namespace tezmo::platform
