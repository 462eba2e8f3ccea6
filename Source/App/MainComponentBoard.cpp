// The Board tab's wiring: the toolbar in the header (search, Stop All, import menu), the board
// page with its slot cards, and the forwarders other parts of the program call.

#include "App/MainComponent.h"

#include "UI/ThemePalette.h"

// Wires the header toolbar and the Board page: the search box filters the board on each text
// change, Stop All stops every sound through the soundboard, and the import button opens an async
// menu whose choice goes to onImportMenuResult. buildSlotGrid creates the BoardPage with the
// current playback defaults and links it to the hotkeys, the mic recorder and the chooser. The
// one-line forwarders dereference boardPage without a check, so buildSlotGrid must run before any
// of them.
void MainComponent::buildToolbar()
{
    searchBox.setTextToShowWhenEmpty ("Search sounds...", juce::Colour (tezmo::ThemePalette::getCurrent().textDim));
    searchBox.setVisible (true);
    searchBox.onTextChange = [this] { applySearchFilter (searchBox.getText()); };

    stopAllSoundsButton.setVisible (true);
    stopAllSoundsButton.getProperties().set ("danger", true);
    stopAllSoundsButton.onClick = [this] { soundboard.stopAll(); };

    importButton.setVisible (true);
    importButton.onClick = [this] { showImportMenu(); };
    importButton.setVisible (false); // selectTab shows it on the Board tab
}

juce::PopupMenu MainComponent::makeImportMenu()
{
    juce::PopupMenu menu;
    // These item ids are what onImportMenuResult receives; JUCE passes 0 when the menu is
    // dismissed.
    menu.addItem (1, "Import Multiple Sounds...");
    menu.addItem (2, "Import Soundboard (.zip)...");
    return menu;
}

void MainComponent::showImportMenu()
{
    makeImportMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&importButton),
                                    [main = juce::Component::SafePointer<MainComponent> (this)] (int itemId)
                                    {
                                        // The SafePointer drops the result if the window was
                                        // deleted while the menu was open.
                                        if (main != nullptr)
                                            main->onImportMenuResult (itemId);
                                    });
}

void MainComponent::buildSlotGrid()
{
    // The page gets a snapshot of the board's volume, speed, loop and reverse defaults at the
    // moment it is built.
    boardPage = std::make_unique<tezmo::ui::BoardPage> (
        soundboard, dialogs, tezmo::ui::BoardPage::PlaybackDefaults { boardVolume, boardSpeed, boardLoop, boardReverse });
    addChildComponent (*boardPage);

    boardPage->searchText = [this] { return searchBox.getText(); };
    boardPage->beginSlotBinding = [this] (int slot)
    {
        hotkeys->beginSlotBinding (slot);
        // The next key press completes the binding; it comes to this component.
        grabKeyboardFocus();
    };
    boardPage->removeSlotHotkey = [this] (int slot) { hotkeys->removeSlotHotkey (slot); };
    boardPage->saveDeletedRecordings = [this] (const juce::String& path) { saveDeletedRecordings (path); };
    boardPage->loadSlotFromChooser = [this] (int slot, const juce::Array<juce::File>& chosen)
    {
        loadSlotFromChooser (slot, chosen);
    };

    // A hotkey change refreshes only its own card, while any change from the mic recorder
    // refreshes every card.
    hotkeys->onSlotChanged = [this] (int slot) { refreshCard (slot); };
    micRecorder->onSlotsChanged = [this] { refreshAllCards(); };
}

//==============================================================================
void MainComponent::switchBoard (int index) { boardPage->switchBoard (index); }

void MainComponent::applySearchFilter (const juce::String& query) { boardPage->applySearchFilter (query); }

void MainComponent::refreshAllCards() { boardPage->refreshAllCards(); }

void MainComponent::refreshCard (int slot) { boardPage->refreshCard (slot); }

void MainComponent::rebuildChips() { boardPage->rebuildChips(); }
