/*
 * Connects the Board tab's parts to the board page by filling their callback members with lambdas
 * that capture this controller. The constructor does all the wiring, start() sets decoding and
 * hotkey listening running, and shutdown() unhooks the engine's change handler and closes the
 * worker. Most public methods forward to the page or the hotkey dispatch, and saving goes through
 * the free functions that take the engine and the save store. The import menu's answer arrives
 * asynchronously, so it reaches the controller through a weak reference rather than through this.
 */
#include "Soundboard/BoardController.h"

#include "Soundboard/BoardPage.h"
#include "Soundboard/HotkeyDispatch.h"
#include "Soundboard/MicRecorder.h"
#include "Soundboard/SoundImport.h"
#include "Soundboard/SoundboardDocument.h"
#include "Soundboard/SoundboardEngine.h"
#include "Soundboard/SlotLoader.h"
#include "UI/DialogHost.h"
#include "UI/LookAndFeel.h"
#include "UI/ThemePalette.h"

namespace tezmo
{

// The initialiser list follows the members' declared order. recordingsFolder is kept as a
// reference, so the File passed in must outlive the controller. pictures is built from the same
// worker that worker refers to.
BoardController::BoardController (SoundboardEngine& engine, SaveStore& saveStore, HotkeyDispatch& hotkeyDispatch,
                                  MicRecorder& micRecorder, SoundImport& import, SlotLoader& loader,
                                  SoundboardWorker& soundboardWorker, ui::DialogHost& dialogHost, ui::BoardPage& boardPage,
                                  const juce::File& recordings, Window windowToUse)
    : soundboard (engine), store (saveStore), hotkeys (hotkeyDispatch), recorder (micRecorder), soundImport (import),
      slotLoader (loader), dialogs (dialogHost), recordingsFolder (recordings), page (boardPage),
      window (std::move (windowToUse)), worker (soundboardWorker), pictures (soundboardWorker)
{
    // Every soundboard edit and board change (switch, deletion, import) goes through here: the
    // document is saved, and the watcher never keeps polling the keys of a board that is no
    // longer live.
    soundboard.onChanged = [this]
    {
        saveSoundboardConfig();
        rebuildGlobalHotkeys();
    };
    // Slots fill in as their sounds decode, and so do the chips' pictures.
    slotLoader.onSlotLoaded = [this] (int slot) { refreshCard (slot); };
    // A decoded thumbnail is matched to its chip by the picture's path.
    pictures.onPictureReady = [this] (const juce::String& path, const juce::Image& thumbnail)
    {
        page.boardBar.showPicture (path, thumbnail);
    };
    // Decoded on the worker: the answer comes back later, and not at all once the window closed.
    pictures.onChosenPictureUnreadable = [this] (const juce::String& path) { page.showUnreadablePicture (path); };
    wireSoundImport();
    wirePage();
}

void BoardController::start()
{
    // Sounds first: the pictures decode only while no sound waits.
    slotLoader.start (recordingsFolder);
    pictures.start();
    // Global hotkeys are listened for only after both loaders have started.
    hotkeys.startGlobalHotkeys();
}

void BoardController::wireSoundImport()
{
    // Import and the page each get their own copy of the window's search-text function, so both
    // read the same box.
    soundImport.searchText = window.searchText;
    soundImport.showMessage = [this] (const ImportMessage& message)
    {
        dialogs.showMessage (message.icon, message.title, message.text, "OK");
    };
    soundImport.openChooser = [this] (const juce::String& title, const juce::String& patterns, bool severalFiles,
                                      SoundImport::ChooserCallback onChosen)
    {
        // Files only, never folders; selecting several files is allowed only when the caller asks
        // for it.
        auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        if (severalFiles)
            flags |= juce::FileBrowserComponent::canSelectMultipleItems;
        dialogs.chooseFile (title, {}, patterns, flags, std::move (onChosen));
    };
    soundImport.refreshCard = [this] (int slot) { refreshCard (slot); };
    soundImport.applySearchFilter = [this] (const juce::String& text) { applySearchFilter (text); };
    soundImport.switchBoard = [this] (int board) { switchBoard (board); };
    soundImport.rebuildChips = [this] { rebuildChips(); };
}

void BoardController::wirePage()
{
    page.searchText = window.searchText;
    page.beginSlotBinding = [this] (int slot)
    {
        hotkeys.beginSlotBinding (slot);
        window.grabFocus();
    };
    page.removeSlotHotkey = [this] (int slot) { hotkeys.removeSlotHotkey (slot); };
    page.saveDeletedRecordings = [this] (const juce::String& path) { saveDeletedRecordings (path); };
    page.loadSlotFromChooser = [this] (int slot, const juce::Array<juce::File>& chosen)
    {
        soundImport.loadSlotFromChooser (slot, chosen);
    };
    page.onLiveBoardChanged = [this] { slotLoader.loadLiveBoard(); };
    // The chips ask for their pictures now; they decode from the start step on.
    page.boardBar.pictureFor = [this] (const juce::String& path) { return pictures.thumbnailFor (path); };
    page.onPictureChosen = [this] (const juce::String& path) { pictures.checkChosen (path); };
    // This runs after pictureFor is set, so the chips built here can already ask for their
    // thumbnails.
    page.rebuildChips();

    hotkeys.onSlotChanged = [this] (int slot) { refreshCard (slot); };
    recorder.onSlotsChanged = [this] { refreshAllCards(); };
    // The recorder asks the slot loader whether a slot is still decoding.
    recorder.isSlotFilling = [this] (int slot) { return slotLoader.isFilling (slot); };
}

void BoardController::wireToolbar (juce::TextEditor& searchBox, juce::Button& stopAllSounds, juce::Button& importButton)
{
    ui::setPlaceholder (searchBox, "Search sounds...", ui::TextRole::textDim);
    searchBox.setVisible (true);
    // The search box is captured by reference, so this handler relies on the box staying alive
    // while it can fire.
    searchBox.onTextChange = [this, &searchBox] { applySearchFilter (searchBox.getText()); };

    stopAllSounds.setVisible (true);
    stopAllSounds.getProperties().set ("danger", true);
    stopAllSounds.onClick = [this] { soundboard.stopAll(); };

    importButton.setVisible (true);
    importButton.onClick = [this, &importButton]
    {
        // The menu answers later. The weak reference turns an answer that arrives after the
        // controller is gone into nothing. Every item id, including 0 for a dismissed menu, is
        // passed on to sound import.
        makeImportMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&importButton),
                                        [self = juce::WeakReference<BoardController> (this)] (int itemId)
                                        {
                                            if (auto* board = self.get())
                                                board->soundImport.onImportMenuResult (itemId);
                                        });
    };
    importButton.setVisible (false); // selectTab shows it on the Board tab
}

juce::PopupMenu BoardController::makeImportMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Import Multiple Sounds...");
    menu.addItem (2, "Import Soundboard (.zip)...");
    return menu;
}

void BoardController::switchBoard (int index) { page.switchBoard (index); }

void BoardController::applySearchFilter (const juce::String& query) { page.applySearchFilter (query); }

void BoardController::refreshAllCards() { page.refreshAllCards(); }

void BoardController::refreshCard (int slot) { page.refreshCard (slot); }

void BoardController::rebuildChips() { page.rebuildChips(); }

void BoardController::rebuildGlobalHotkeys() { hotkeys.rebuildGlobalHotkeys(); }

// Qualified with tezmo:: so that it calls the free function taking the engine and store, not this
// member of the same name.
void BoardController::saveSoundboardConfig() { tezmo::saveSoundboardConfig (soundboard, store); }

void BoardController::saveDeletedRecordings (const juce::String& clearedPath)
{
    // Qualified with tezmo:: for the same reason: the member would otherwise call itself.
    tezmo::saveDeletedRecordings (soundboard, store, recordingsFolder, clearedPath);
}

void BoardController::shutdown()
{
    // Cleared before the worker closes, so a soundboard change from here on neither saves nor
    // rebuilds the hotkeys.
    soundboard.onChanged = nullptr;
    // The window is closing: decoding stops, is waited for, and no result arrives any more.
    worker.close();
}

} // namespace tezmo
