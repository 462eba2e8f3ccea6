#include "Soundboard/BoardController.h"

#include "Soundboard/BoardPage.h"
#include "Soundboard/HotkeyDispatch.h"
#include "Soundboard/MicRecorder.h"
#include "Soundboard/SoundImport.h"
#include "Soundboard/SoundboardDocument.h"
#include "Soundboard/SoundboardEngine.h"
#include "Soundboard/StartupSlotLoader.h"
#include "UI/DialogHost.h"
#include "UI/LookAndFeel.h"
#include "UI/ThemePalette.h"

namespace tezmo
{

BoardController::BoardController (SoundboardEngine& engine, SaveStore& saveStore, HotkeyDispatch& hotkeyDispatch,
                                  MicRecorder& micRecorder, SoundImport& import, StartupSlotLoader& loader,
                                  ui::DialogHost& dialogHost, const juce::File& recordings, Window windowToUse)
    : soundboard (engine), store (saveStore), hotkeys (hotkeyDispatch), recorder (micRecorder), soundImport (import),
      slotLoader (loader), dialogs (dialogHost), recordingsFolder (recordings), window (std::move (windowToUse))
{
}

void BoardController::loadBoards()
{
    // Every soundboard edit and board change (switch, deletion, import) goes through here: the
    // document is saved, and the watcher never keeps polling the keys of a board that is no
    // longer live.
    soundboard.onChanged = [this]
    {
        saveSoundboardConfig();
        rebuildGlobalHotkeys();
    };
    // Slots fill in as their sounds decode; the board page exists by the time the first arrives.
    slotLoader.onSlotLoaded = [this] (int slot) { refreshCard (slot); };
    loadSoundboardDocuments (soundboard, store, slotLoader, recordingsFolder);
    hotkeys.loadRecordHotkey();
    rebuildGlobalHotkeys();
    wireSoundImport();
}

void BoardController::wireSoundImport()
{
    soundImport.searchText = window.searchText;
    soundImport.showMessage = [this] (const ImportMessage& message)
    {
        dialogs.showMessage (message.icon, message.title, message.text, "OK");
    };
    soundImport.openChooser = [this] (const juce::String& title, const juce::String& patterns, bool severalFiles,
                                      SoundImport::ChooserCallback onChosen)
    {
        auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        if (severalFiles)
            flags |= juce::FileBrowserComponent::canSelectMultipleItems;
        dialogs.chooseFile (title, {}, patterns, flags, std::move (onChosen));
    };
    // The board page exists by the time anything is imported.
    soundImport.refreshCard = [this] (int slot) { refreshCard (slot); };
    soundImport.applySearchFilter = [this] (const juce::String& text) { applySearchFilter (text); };
    soundImport.switchBoard = [this] (int board) { switchBoard (board); };
    soundImport.rebuildChips = [this] { rebuildChips(); };
}

void BoardController::attachPage (ui::BoardPage& boardPage)
{
    page = &boardPage;
    boardPage.searchText = window.searchText;
    boardPage.beginSlotBinding = [this] (int slot)
    {
        hotkeys.beginSlotBinding (slot);
        window.grabFocus();
    };
    boardPage.removeSlotHotkey = [this] (int slot) { hotkeys.removeSlotHotkey (slot); };
    boardPage.saveDeletedRecordings = [this] (const juce::String& path) { saveDeletedRecordings (path); };
    boardPage.loadSlotFromChooser = [this] (int slot, const juce::Array<juce::File>& chosen)
    {
        soundImport.loadSlotFromChooser (slot, chosen);
    };

    hotkeys.onSlotChanged = [this] (int slot) { refreshCard (slot); };
    recorder.onSlotsChanged = [this] { refreshAllCards(); };
}

void BoardController::wireToolbar (juce::TextEditor& searchBox, juce::Button& stopAllSounds, juce::Button& importButton)
{
    ui::setPlaceholder (searchBox, "Search sounds...", ui::TextRole::textDim);
    searchBox.setVisible (true);
    searchBox.onTextChange = [this, &searchBox] { applySearchFilter (searchBox.getText()); };

    stopAllSounds.setVisible (true);
    stopAllSounds.getProperties().set ("danger", true);
    stopAllSounds.onClick = [this] { soundboard.stopAll(); };

    importButton.setVisible (true);
    importButton.onClick = [this, &importButton]
    {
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

void BoardController::switchBoard (int index) { page->switchBoard (index); }

void BoardController::applySearchFilter (const juce::String& query) { page->applySearchFilter (query); }

void BoardController::refreshAllCards() { page->refreshAllCards(); }

void BoardController::refreshCard (int slot) { page->refreshCard (slot); }

void BoardController::rebuildChips() { page->rebuildChips(); }

void BoardController::rebuildGlobalHotkeys() { hotkeys.rebuildGlobalHotkeys(); }

void BoardController::saveSoundboardConfig() { tezmo::saveSoundboardConfig (soundboard, store); }

void BoardController::saveDeletedRecordings (const juce::String& clearedPath)
{
    tezmo::saveDeletedRecordings (soundboard, store, recordingsFolder, clearedPath);
}

void BoardController::shutdown()
{
    soundboard.onChanged = nullptr;
}

} // namespace tezmo
