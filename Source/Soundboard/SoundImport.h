#pragma once

#include <JuceHeader.h>
#include <functional>

#include "Soundboard/SoundboardEngine.h"
#include "Soundboard/SoundboardWorker.h"

namespace tezmo
{

/** A message box the import asks its owner to show. */
struct ImportMessage
{
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon;
    juce::String title, text;
};

/** Orders files by their file name, comparing code points ("A" < "a" < "b"). */
bool compareByFileName (const juce::File& a, const juce::File& b);

/** Sounds entering the soundboard from the user's files: several files into the empty slots of
    the active board, a zip archive unpacked into a new board, and one file into a chosen slot.

    The result functions take plain files, so they run the same from a chooser's callback or a
    test. What the board page does around them (cards, search filter, board chips, message boxes,
    the chooser) goes through the hooks below; empty hooks are skipped. Called on the message
    thread; every file is decoded (and an archive unpacked) on the soundboard worker, after the
    work queued before it, and the slots, cards, board and messages follow on the message thread
    as the results arrive. Sounds asked for the live board are dropped once another board is live. */
class SoundImport
{
public:
    static constexpr const char* soundFilePatterns = "*.wav;*.aiff;*.flac;*.ogg;*.mp3";
    static constexpr const char* archivePatterns = "*.zip";
    static constexpr const char* archiveSoundPatterns = "*.wav;*.aiff;*.aif;*.flac;*.ogg;*.mp3";
    static constexpr const char* importedSoundboardsFolderName = "imported_soundboards";

    /** What one archive may unpack to, checked from its index before anything is written and
        again while writing. */
    struct ArchiveLimits
    {
        juce::int64 maxBytes = (juce::int64) 2 * 1024 * 1024 * 1024;
        int maxEntries = 10000;
    };

    SoundImport (SoundboardEngine& engine, SoundboardWorker& worker);

    /** Closes the worker: its jobs use this importer. */
    ~SoundImport();

    ArchiveLimits archiveLimits;

    /** A live slot changed: its card shows it. */
    std::function<void (int slot)> refreshCard;

    /** Shows only the cards matching the text; and the search box's current text. */
    std::function<void (const juce::String& text)> applySearchFilter;
    std::function<juce::String()> searchText;

    /** The board page's board switch (engine, cards, filter, chips, save). Without it the
        engine switches alone. */
    std::function<void (int board)> switchBoard;

    /** The board selector's chips are built again. */
    std::function<void()> rebuildChips;

    std::function<void (const ImportMessage&)> showMessage;

    /** Opens the one asynchronous file chooser; the callback gets the chosen files (none when
        cancelled). */
    using ChooserCallback = std::function<void (const juce::Array<juce::File>&)>;
    std::function<void (const juce::String& title, const juce::String& patterns, bool severalFiles, ChooserCallback)>
        openChooser;

    /** The toolbar's import menu: 1 imports several sounds, 2 a soundboard archive, anything
        else (a dismissed menu) nothing. */
    void onImportMenuResult (int itemId);

    /** Loads the files, in order, into the empty slots of the active board, each as it decodes
        (the document is saved with each). Then the search filter is applied again, and fewer
        loaded than chosen gives the "Import Sounds" warning. A file that does not decode leaves
        its slot to the next one; once the board has no empty slot the rest are not decoded. */
    void importSoundFiles (const juce::Array<juce::File>& files);

    /** Starts unpacking the archive into its own folder under "imported_soundboards"; its sounds,
        sorted by file name, then load into a new board. Links and entries whose names are not
        UTF-8 or lead outside the folder are skipped and counted in the message. An archive past
        the limits is refused before anything is written; a refused, failed or cancelled import
        leaves no folder behind. False when nothing was started (no file, a folder). */
    bool importSoundboardZip (const juce::File& archive);

    /** Files are being unpacked or decoded, or their slots or board are still to be filled (or
        other soundboard work runs). */
    bool isImporting() const noexcept { return worker.isBusy(); }

    /** The slot card's load chooser returned: the first file decodes and goes into the slot, which
        saves the document. False, starting nothing, when there is no such file or slot. The sound
        is dropped when the slot was cleared or given another sound (a recording) meanwhile; a
        file that does not decode changes nothing and shows nothing. */
    bool loadSlotFromChooser (int slot, const juce::Array<juce::File>& results);

    /** "imported_soundboards" in the current working directory. */
    static juce::File importedSoundboardsFolder();

    /** The folder an archive of this name is unpacked into: name, else name_2, name_3, ... */
    static juce::File freeTargetFolder (const juce::File& parent, const juce::String& name);

private:
    struct ArchiveResult;
    struct FilesImport;

    void show (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text);
    ArchiveResult unpackAndDecode (const juce::File& archive, ArchiveLimits limits, const std::atomic<bool>& stop);
    void finishArchive (ArchiveResult&& result);
    void placeImportedSound (FilesImport& run, const juce::String& path, SharedAudioBuffer sound);
    void finishFilesImport (FilesImport& run);

    SoundboardEngine& engine;
    SoundboardWorker& worker;

    JUCE_DECLARE_NON_COPYABLE (SoundImport)
};

} // namespace tezmo
