#pragma once

#include <JuceHeader.h>
#include <functional>

#include "Soundboard/BoardPictures.h"

namespace tezmo
{

class HotkeyDispatch;
class MicRecorder;
class SaveStore;
class SoundImport;
class SlotLoader;
class SoundboardEngine;
class SoundboardWorker;
namespace ui
{
    class BoardPage;
    class DialogHost;
}

/** The Board tab's commands as the main window runs them: the soundboard document saved after
    every edit, the live board's saved sounds and the board pictures decoded on the soundboard
    worker (at start and after every board change), the hotkey wiring, the toolbar (search, Stop
    All, the import menu), sound import's window functions and the board page's slot commands.

    It is built after the board page, which it holds from then on, and wires everything at
    construction; nothing it starts runs before start(). */
class BoardController
{
public:
    /** What it needs of the main window. */
    struct Window
    {
        std::function<juce::String()> searchText;
        std::function<void()> grabFocus;   // the next key press completes a hotkey binding
    };

    /** Every soundboard edit and board change saves the document and repoints the hotkeys, and
        the page's slot commands (hotkeys, recordings, the load chooser) go through here. The
        saved boards are read already (readSoundboardDocuments). */
    BoardController (SoundboardEngine& soundboard, SaveStore& store, HotkeyDispatch& hotkeys, MicRecorder& recorder,
                     SoundImport& soundImport, SlotLoader& slotLoader, SoundboardWorker& worker,
                     ui::DialogHost& dialogs, ui::BoardPage& page, const juce::File& recordingsFolder, Window window);

    /** The start step's part: the saved sounds and the new recordings decode into the live board
        (their cards fill in as they arrive), then the board pictures (each chip's as it arrives),
        and the global hotkeys are listened for. */
    void start();

    /** The header's toolbar: the search box filters the cards, Stop All stops every sound, and
        the import button opens the import menu. */
    void wireToolbar (juce::TextEditor& searchBox, juce::Button& stopAllSounds, juce::Button& importButton);

    /** The import button's menu: item 1 "Import Multiple Sounds...", item 2 "Import Soundboard (.zip)...". */
    static juce::PopupMenu makeImportMenu();

    /** The Board page's board switch: engine, cards, search filter, chips, then the save. */
    void switchBoard (int index);
    /** Shows only the slot cards whose name contains the text (all for an empty text). */
    void applySearchFilter (const juce::String& query);
    /** Points every slot card at its live slot and refreshes it; refreshCard does one. */
    void refreshAllCards();
    void refreshCard (int slot);
    /** The board selector's chips are built again from the boards. */
    void rebuildChips();

    /** Points the global watcher at the record hotkey and the live board's slot hotkeys. */
    void rebuildGlobalHotkeys();

    /** Writes the whole soundboard document; runs after every soundboard edit. */
    void saveSoundboardConfig();

    /** After the user cleared a slot that held this path: a cleared recording stays out of the
        board at the next start. */
    void saveDeletedRecordings (const juce::String& clearedPath);

    /** At the window's end: edits no longer save, and the soundboard worker stops (waited for)
        so that no decoded result arrives afterwards. */
    void shutdown();

private:
    void wireSoundImport();
    void wirePage();

    SoundboardEngine& soundboard;
    SaveStore& store;
    HotkeyDispatch& hotkeys;
    MicRecorder& recorder;
    SoundImport& soundImport;
    SlotLoader& slotLoader;
    ui::DialogHost& dialogs;
    const juce::File& recordingsFolder;
    ui::BoardPage& page;
    Window window;
    SoundboardWorker& worker;
    BoardPictures pictures;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BoardController)
};

} // namespace tezmo
