#pragma once

#include <JuceHeader.h>
#include <array>

namespace tezmo
{

// The four consolidated save files in the working directory and the per-key staged files through
// which every settings group is read at start and saved on change.
//
// Owners call exportKey once at start, read their settings from the returned file (when it
// exists), and on every change write the file (saveJsonFile) and call commitKey - or do both in
// one step with storeKey.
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

        // Resolves the file in the current working directory and reads it into the root.
        void load();
    };

    struct KeyRoute
    {
        const char* key;
        int fileIndex;
    };

    static constexpr int numSaveFiles = 4;
    static const std::array<const char*, numSaveFiles> fileNames;
    static const std::array<KeyRoute, 17> keyRoutes;
    static const char* const headerLine;
    static const char* const stagingFolderName;

    // How long a commit waits for another instance to finish its write of the same file.
    static constexpr int lockTimeoutMs = 3000;

    // The lock file that serialises rewrites of a save file between processes.
    static juce::File lockFileFor (const juce::File& saveFile);

    SaveStore();
    ~SaveStore();

    // Writes the key's current value into its staged file (or deletes that file when the key has
    // no value) and returns the staged file.
    juce::File exportKey (const juce::String& key);

    // Copies the staged file's value into the owning save file and rewrites that file. Returns
    // false when the save file could not be written; the in-memory value is set regardless and
    // goes to disk with the next commit of that file.
    //
    // Other instances may share the working directory: the read of the file, the merge of their
    // keys and the rewrite happen under a lock between processes, and only keys this store has
    // not changed since its last write of the file are taken over from disk.
    bool commitKey (const juce::String& key);

    // Writes the value into the key's staged file and commits it. A failed staged write is not
    // committed, so it can never store null over a good value.
    bool storeKey (const juce::String& key, const juce::var& value);

    // The staged file of a key (whether or not it exists yet).
    juce::File getStagedFile (const juce::String& key) const;

    // This instance's own folder of staged files, inside the shared "TEZMO_staging" folder.
    const juce::File& getStagingFolder() const noexcept { return stagingFolder; }

    const SaveFile& getSaveFile (int index) const { return saveFiles[(size_t) index]; }

    // Index of the save file that owns the key (0 for keys outside the routing table).
    static int fileIndexForKey (const juce::String& key);

    // The save file's text as it is written: header line, then the root as JSON, CR LF line ends.
    static juce::String buildSaveText (const juce::DynamicObject& root);

    // Parses a save file's text: leading "//" lines are skipped; anything but a JSON object gives
    // nothing.
    static juce::DynamicObject::Ptr parseSaveText (const juce::String& text);

private:
    static bool takeOverFromDisk (SaveFile& entry);
    static bool rewrite (SaveFile& entry);

    std::array<SaveFile, numSaveFiles> saveFiles;
    juce::File stagingFolder;

    JUCE_DECLARE_NON_COPYABLE (SaveStore)
};

} // namespace tezmo
