#pragma once

#include <JuceHeader.h>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "App/CappedLog.h"
#include "App/JsonFiles.h"

namespace tezmo
{

// The four consolidated save files in the working directory and the per-key staged files through
// which every settings group is read at start and saved on change.
//
// Owners call exportKey once at start, read their settings from the returned file (when it
// exists), and on every change write the file (saveJsonFile) and call commitKey - or do both in
// one step with storeKey.
//
// SaveStore.cpp holds the store itself: routing, export, commit, the locked rewrite and the
// keep-aside. The file's text (parse, build, hash, load) is in SaveStoreText.cpp, what the user
// is told in SaveStoreWords.cpp, and the staging folders and what saves left beside the save
// files in SaveStoreFolders.cpp.
class SaveStore
{
public:
    struct SaveFile
    {
        const char* fileName = "";
        juce::File file;
        juce::DynamicObject::Ptr root { new juce::DynamicObject() };

        // Keys committed here whose value has not reached the file yet (a failed write). Another
        // instance's value on disk never replaces them.
        juce::StringArray unsavedKeys;

        // Size and hash of the bytes last read from the file into the root or written to it from
        // the root. While the file still holds exactly these, nobody has written it since, and a
        // commit need not parse it again for other instances' keys. A size of -1: not known.
        juce::int64 knownSize = -1;
        size_t knownHash = 0;

        // How the file is written: on one line when it was read on one line (another tool wrote
        // it so, or an earlier save had to), else multi-line unless that would pass the cap.
        JsonLayout layout = JsonLayout::multiLineOrOneLine;

        // Resolves the file in the current working directory and reads it into the root. Returns
        // why a file that is there could not be read (see unreadableText); empty when it was read,
        // is missing or holds nothing.
        juce::String load();

        // What the user was told when the file could not be read at load; empty otherwise.
        juce::String unreadableNotice;

        // Keys whose owner took only part of the value read (see keepAsideBeforeReplacing): why,
        // and what the user was told.
        struct PartlyRead
        {
            juce::String key, why, notice;
        };
        std::vector<PartlyRead> partlyRead;

        void rememberBytes (const void* data, size_t numBytes);
        bool holdsKnownBytes (const juce::MemoryBlock& bytes) const;
    };

    struct KeyRoute
    {
        const char* key;
        int fileIndex;
        // The largest staged file the key's owner reads.
        const juce::int64* maxStagedBytes = &maxSaveFileBytes;
    };

    static constexpr int numSaveFiles = 4;
    static const std::array<const char*, numSaveFiles> fileNames;
    static const std::array<KeyRoute, 17> keyRoutes;
    static const char* const headerLine;
    static const char* const stagingFolderName;

    // Added to a save file's name when it is kept aside whole (see keepAsideBeforeReplacing);
    // "2", "3", ... follow when the name is taken.
    static const char* const keptSuffix;

    // How long a commit waits for another instance to finish its write of the same file.
    static constexpr int lockTimeoutMs = 3000;

    // The lock file that serialises rewrites of a save file between processes.
    static juce::File lockFileFor (const juce::File& saveFile);

    SaveStore();
    ~SaveStore();

    // Writes the key's current value into its staged file (or deletes that file when the key has
    // no value) and returns the staged file.
    //
    // The staged file is multi-line JSON, or one line where that would be larger than the owner
    // reads or the save file was on one line. One line is never larger than the value was in the
    // save file, so only a value larger than its owner's own cap ("rgb", "arpSongs") or one
    // holding raw control characters can be too large even so. Such a value reaches
    // no owner: the staged file is deleted, the user is told, and the key is held - its later
    // commits are refused, so what the owner saves without having seen the value can never
    // replace it.
    juce::File exportKey (const juce::String& key);

    // For an owner that could take only part of its key's saved value (it holds more than the
    // owner keeps): the save file is kept aside under another name (keptSuffix), never written
    // over, by the first write that replaces the value, so nothing it holds is lost. It is moved
    // only once the new file is written in full beside it, and the new file takes its place at
    // once: a write that fails leaves it where it is. Writes of the file's other keys, which write
    // the value back as it was read, keep it where it is. why is the end of a sentence naming the
    // file ("holds 1029 boards, ..."); the user is told now and once the file is kept aside.
    void keepAsideBeforeReplacing (const juce::String& key, const juce::String& why);

    // Copies the staged file's value into the owning save file and rewrites that file. Returns
    // false when the save file could not be written; the in-memory value is set regardless and
    // goes to disk with the next commit of that file, and the user is told.
    //
    // A staged file past the size cap or the JSON limits is refused like a save too large: the
    // key keeps its last saved value (in memory and staged again), the file stays as it was and
    // the user is told. Only a missing or unparsable staged file stores null.
    //
    // Other instances may share the working directory: the read of the file, the merge of their
    // keys and the rewrite happen under a lock between processes, and only keys this store has
    // not changed since its last write of the file are taken over from disk.
    //
    // A held key (see exportKey) is not committed: its staged file is deleted again and the user
    // is told.
    bool commitKey (const juce::String& key);

    // Writes the value into the key's staged file and commits it. A value that its reader would
    // refuse (past the size cap or the JSON limits) or a failed staged write is not committed, so
    // it can never store null over a good value; the user is told.
    bool storeKey (const juce::String& key, const juce::var& value);

    // The store never writes a file it would refuse to read (larger than maxSaveFileBytes or past
    // the JSON limits). Save files are multi-line, or one line where multi-line would pass the cap
    // or the file was read on one line; what is read is never written back larger (see
    // JsonWriter.h). A save refused even so is refused whole: the file stays as it was, and a
    // commit also puts the key's last saved value back, in memory and in its staged file, so the
    // file's other keys still save.
    //
    // This tells the user, as do held keys (see exportKey), writes that failed, and save files
    // that could not be read (at load, and when one is kept aside); by default in the log (each
    // text once, within CappedLog's cap) and as a notice on the main window (ui::showFailureToast,
    // which keeps it until the window shows).
    std::function<void (const juce::String& message)> onSaveRefused;

    // The texts below name what a key keeps in the user's words ("soundboards", "theme choice"),
    // never the key, and the limit passed. Where a save is refused, they say that the value saved
    // before is kept only when savedBefore: a key never saved starts from its default.

    // What the user is told when a save of the key would be too large to read back by itself.
    static juce::String tooLargeMessage (const juce::String& key, bool savedBefore);

    // What the user is told when a save of the key would be refused by its reader: the save file
    // would pass its size cap or a JSON limit (refusal). takingTheRoom are the file's keys that
    // take most of what the limit counts (see keysTakingTheRoom); when they are the key alone (or
    // none are given), the key is too large by itself, and the message says so.
    static juce::String pastLimitsMessage (const juce::String& key, const juce::String& fileName, JsonRefusal refusal,
                                           bool savedBefore, const juce::StringArray& takingTheRoom = {});

    // The keys of a save file's root that take most of what the refusal counts (bytes, names,
    // members or nesting; see jsonShareOfLimit): the largest first, then the next, until together
    // they take more than half, at most three (for nesting, the deepest alone).
    static juce::StringArray keysTakingTheRoom (const juce::DynamicObject& root, JsonRefusal refusal);

    // What the user is told when a save file could not be written, for the reason given: the
    // change is kept in memory and written with the next commit of the file.
    static juce::String notWrittenMessage (const juce::File& saveFile, const juce::String& why);

    // What the user is told when a key's staged copy could not be written: nothing is saved.
    static juce::String stagedNotWrittenMessage (const juce::String& key, const juce::File& stagedFile, bool savedBefore);

    // What the user is told about a save file that could not be read (why as the end of a
    // sentence naming it): at load, and once it is kept aside as keptAs.
    static juce::String unreadableMessage (const juce::String& fileName, const juce::String& why);
    static juce::String keptAsideMessage (const juce::String& fileName, const juce::String& why, const juce::File& keptAs);

    // What the user is told about a key's value its owner took only part of (why as the end of a
    // sentence naming the file): once it is read, and once the file is kept aside as keptAs.
    static juce::String partlyReadMessage (const juce::String& key, const juce::String& fileName, const juce::String& why);
    static juce::String partlyReadKeptAsideMessage (const juce::String& key, const juce::String& fileName, const juce::String& why,
                                                    const juce::File& keptAs);

    // What the user is told when the write that was to replace such a value failed: the file is
    // left in its place as it was, or (when the new file could not take its place after the file
    // was moved) it stays kept as keptAs. why says what failed.
    static juce::String partlyReadNotWrittenMessage (const juce::String& key, const juce::File& saveFile, const juce::String& why);
    static juce::String partlyReadLeftAsideMessage (const juce::String& key, const juce::File& saveFile, const juce::String& why,
                                                    const juce::File& keptAs);

    // What the user is told at start when a save file is missing but a copy kept aside is beside
    // it (the newest, keptAs): a save that stopped between moving it and writing the new one.
    static juce::String missingButKeptMessage (const juce::String& fileName, const juce::File& keptAs);

    // What the user is told when a key's saved value is too large to hand to its owner, and when
    // a save of such a key is refused.
    static juce::String tooLargeToShowMessage (const juce::String& key, const juce::String& fileName);
    static juce::String heldKeyMessage (const juce::String& key, const juce::String& fileName);

    // The staged file of a key (whether or not it exists yet).
    juce::File getStagedFile (const juce::String& key) const;

    // This instance's own folder of staged files, inside the shared "TEZMO_staging" folder.
    const juce::File& getStagingFolder() const noexcept { return stagingFolder; }

    const SaveFile& getSaveFile (int index) const { return saveFiles[(size_t) index]; }

    // Index of the save file that owns the key (0 for keys outside the routing table).
    static int fileIndexForKey (const juce::String& key);

    // The largest staged file the key's owner reads (maxSaveFileBytes for keys outside the table).
    static juce::int64 maxStagedBytesForKey (const juce::String& key);

    // The save file's text as it is written: header line, then the root as JSON, CR LF line ends.
    static juce::String buildSaveText (const juce::DynamicObject& root);

    // The same in the given layout (by default multi-line, or the root on one line when that
    // would be larger than maxBytes); nothing when the text would be larger than maxBytes or past
    // the JSON limits (refusal, when given, says which).
    static std::optional<juce::String> buildSaveTextWithin (const juce::DynamicObject& root, juce::int64 maxBytes,
                                                            JsonLayout layout = JsonLayout::multiLineOrOneLine,
                                                            JsonRefusal* refusal = nullptr);

    // Parses a save file's text: leading "//" lines are skipped; anything but a JSON object gives
    // nothing. For an object, layout (when given) is set to how the file is to be written back.
    static juce::DynamicObject::Ptr parseSaveText (const juce::String& text, JsonLayout* layout = nullptr);

private:
    struct Rewrite
    {
        enum Outcome { written, failed, refused } outcome = failed;
        JsonRefusal refusal = JsonRefusal::none; // why it was refused
        juce::String why;                        // why it failed, for the user
        juce::String told;                       // what the user is told of the failure, when not the plain words
    };

    // False (with why set) when the file on disk can neither be read nor kept aside.
    bool takeOverFromDisk (SaveFile& entry, juce::String& why);
    Rewrite rewrite (SaveFile& entry);

    // The value read in part (see keepAsideBeforeReplacing) that the next write replaces, so the
    // file is to be kept aside first; nothing when none is, or the file is gone already.
    static const SaveFile::PartlyRead* valueThisWriteReplaces (SaveFile& entry);

    // Once the file is kept aside: the notices given when it was read are withdrawn.
    static void forgetPartlyRead (SaveFile& entry);

    // Whether the file holds a value of the key that its owner would read back.
    static bool holdsSavedValue (const SaveFile& entry, const juce::String& key);

    // Hands the key's owner its last saved value again, instead of one that is not saved.
    bool refuseStaged (const juce::String& key, const juce::String& message);

    void tell (const juce::String& message);

    std::array<SaveFile, numSaveFiles> saveFiles;
    juce::File stagingFolder;
    juce::StringArray heldKeys;
    CappedLog refusalLog; // what onSaveRefused has logged by default

    JUCE_DECLARE_NON_COPYABLE (SaveStore)
};

} // namespace tezmo
