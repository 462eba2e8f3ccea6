/*
 * Builds and runs the Board tab: a selector bar of board chips, a row of playback-default controls
 * and a vertically scrolling grid of slot cards, each showing one live slot of the engine. Card
 * callbacks capture only a slot index and act on the engine or forward to the page's hooks. Board
 * commands from the bar open dialogs whose answers come back through SafePointers and are dropped
 * once the page is gone. After anything that can change the live board, such as a switch or a
 * deletion, the same sequence runs: report a new board generation, reset the scroll if needed,
 * re-point every card, reapply the search filter, rebuild the chips, then save by firing the
 * engine's onChanged.
 */
#include "Soundboard/BoardPage.h"

#include "Platform/FileNames.h"
#include "Platform/FilePatterns.h"
#include "Soundboard/SoundImport.h"
#include "UI/CaptionFonts.h"
#include "UI/LookAndFeel.h"
#include "UI/Pictures/PictureReader.h"
#include "UI/TextOverPicture.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

namespace
{
    // Card height, spacing between cards and the narrowest width a column may get, in pixels;
    // layoutSlotGrid derives the column count from minCardWidth.
    constexpr int cardHeight = 130, cardGap = 14, minCardWidth = 190;
}

// The bar's hooks are wired before the first rebuildChips so every chip it makes forwards to a set
// handler; the grid is built last, after the viewport holds slotGridContent.
BoardPage::BoardPage (SoundboardEngine& e, DialogHost& d, PlaybackDefaults& p)
    : boardBar (d), engine (e), dialogs (d), playback (p)
{
    markSeeThrough (*this);
    buildPlaybackRow();

    addAndMakeVisible (boardBar);
    boardBar.onSelectBoard = [this] (int board) { switchBoard (board); };
    boardBar.onNewBoard = [this] { promptNewBoard(); };
    boardBar.onRenameBoard = [this] (int board, const juce::String& name) { renameBoard (board, name); };
    boardBar.onChangePicture = [this] (int board) { chooseBoardPicture (board); };
    boardBar.onDeleteBoard = [this] (int board) { confirmDeleteBoard (board); };
    rebuildChips();

    addAndMakeVisible (boardViewport);
    // false: the viewport does not own the grid, which is a member of this page.
    boardViewport.setViewedComponent (&slotGridContent, false);
    // The grid takes the viewport's width, so it only ever scrolls down.
    boardViewport.setScrollBarsShown (true, false);
    buildSlotGrid();
}

BoardPage::~BoardPage()
{
    // Detaches the grid first: slotGridContent is declared after boardViewport, so it is destroyed
    // before the viewport, which would otherwise keep pointing at a dead component.
    boardViewport.setViewedComponent (nullptr, false);
}

void BoardPage::buildPlaybackRow()
{
    playbackDefaultsLabel.setFont (juce::Font (12.0f));
    volumeLabel.setFont (juce::Font (11.0f));
    speedLabel.setFont (juce::Font (11.0f));
    for (auto* label : { &playbackDefaultsLabel, &volumeLabel, &speedLabel })
    {
        setTextRole (*label, TextRole::textDim);
        addAndMakeVisible (label);
    }

    // Shared setup for both sliders: step 0.01, a 44x20 text box on the right, and the initial
    // value set without notification so building the row writes nothing back to the defaults.
    const auto styleSlider = [this] (juce::Slider& slider, double low, double high, float value)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 20);
        slider.setRange (low, high, 0.01);
        slider.setValue (value, juce::dontSendNotification);
        addAndMakeVisible (slider);
    };
    // Volume runs from 0 to 2 and speed from 0.25 to 3, each starting at the stored default.
    styleSlider (volumeSlider, 0.0, 2.0, playback.volume.load());
    styleSlider (speedSlider, 0.25, 3.0, playback.speed.load());
    // Each move or click stores straight into the shared playback defaults; nothing here fires
    // save().
    volumeSlider.onValueChange = [this] { playback.volume.store ((float) volumeSlider.getValue()); };
    speedSlider.onValueChange = [this] { playback.speed.store ((float) speedSlider.getValue()); };

    loopToggle.setToggleState (playback.loop.load(), juce::dontSendNotification);
    reverseToggle.setToggleState (playback.reverse.load(), juce::dontSendNotification);
    loopToggle.onClick = [this] { playback.loop.store (loopToggle.getToggleState()); };
    reverseToggle.onClick = [this] { playback.reverse.store (reverseToggle.getToggleState()); };
    addAndMakeVisible (loopToggle);
    addAndMakeVisible (reverseToggle);
}

void BoardPage::buildSlotGrid()
{
    // The grid only holds the cards; clicks go to them.
    slotGridContent.setInterceptsMouseClicks (false, true);

    for (int i = 0; i < numCards; ++i)
    {
        // Each card knows its index and gets a pointer into the engine's live slots (null past
        // their end); slotCards keeps ownership while the grid only parents the card.
        auto card = std::make_unique<SoundSlotCard> (i);
        card->slot = liveSlot (i);
        card->refresh();
        wireCard (*card);
        slotGridContent.addAndMakeVisible (*card);
        slotCards[(size_t) i] = std::move (card);
    }
}

void BoardPage::wireCard (SoundSlotCard& card)
{
    const int i = card.slotIndex;

    // Every callback captures the slot index, not the card or the slot, so it acts on whatever
    // slot i of the live board is when it fires.
    card.onPlay = [this, i] { playback.triggerSlot (engine, i); };
    card.onStop = [this, i] { engine.stopSlot (i); };
    card.onSeek = [this, i] (float fraction) { engine.seekSlot (i, fraction); };

    card.onLoad = [this, i]
    {
        // The load hook is checked when the chooser answers, not when it opens, and the answer is
        // dropped if the page was deleted in the meantime.
        dialogs.chooseFile (loadChooserTitle, {}, platform::chooserPatternsIgnoringCase (SoundImport::soundFilePatterns),
                            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [page = juce::Component::SafePointer<BoardPage> (this), i] (const juce::Array<juce::File>& chosen)
                            {
                                if (page != nullptr && page->loadSlotFromChooser)
                                    page->loadSlotFromChooser (i, chosen);
                            });
    };

    card.onBindHotkey = [this, i]
    {
        // Hotkey handling lives outside the page; an unset hook makes these card actions do
        // nothing.
        if (beginSlotBinding)
            beginSlotBinding (i);
    };
    card.onRemoveHotkey = [this, i]
    {
        if (removeSlotHotkey)
            removeSlotHotkey (i);
    };

    card.onClear = [this, i] { clearSlot (i); };

    card.onColourChanged = [this, i] (juce::Colour colour)
    {
        // The slot is looked up again at each change; with no slot at i the change is neither
        // applied nor saved.
        if (auto* s = liveSlot (i))
        {
            s->colour = colour.getARGB();
            s->hasColour = true;
            save();
        }
    };
    card.onPlayModeChanged = [this, i] (PlayMode mode)
    {
        if (auto* s = liveSlot (i))
        {
            s->playMode = mode;
            save();
        }
    };
}

void BoardPage::clearSlot (int i)
{
    // Released under the engine's lock, so the mixer never sees the audio go mid-block. The
    // slot keeps its hotkey, play mode, trims, tags and colour; the file on disk stays.
    const auto path = engine.clearSlot (i);
    if (path.isNotEmpty() && saveDeletedRecordings)
        saveDeletedRecordings (path);
    refreshCard (i);
    save();
}

//==============================================================================
SoundSlot* BoardPage::liveSlot (int slot)
{
    // Bounds-checked pointer into the engine's live slots, null for an index outside them;
    // refreshCard re-reads it each time instead of relying on the pointer a card already holds.
    return slot >= 0 && slot < (int) engine.liveSlots.size() ? &engine.liveSlots[(size_t) slot] : nullptr;
}

juce::String BoardPage::currentSearchText() const
{
    // Empty when no search hook is set, which applySearchFilter treats as showing every card.
    return searchText ? searchText() : juce::String();
}

void BoardPage::save()
{
    // With no onChanged set, this does nothing.
    if (engine.onChanged)
        engine.onChanged();
}

void BoardPage::refreshAllCards()
{
    for (int i = 0; i < numCards; ++i)
        refreshCard (i);
}

void BoardPage::refreshCard (int slot)
{
    // Out-of-range indices and cards not built yet are ignored, so callers may pass any slot
    // number.
    if (slot < 0 || slot >= numCards || slotCards[(size_t) slot] == nullptr)
        return;
    auto& card = *slotCards[(size_t) slot];
    card.slot = liveSlot (slot);
    card.refresh();
}

void BoardPage::liveBoardChangedSince (juce::uint32 boardGeneration)
{
    // Callers snapshot engine.boardGeneration before acting; only a changed generation means
    // another board became live, and only then is the hook told.
    if (engine.boardGeneration != boardGeneration && onLiveBoardChanged)
        onLiveBoardChanged();
}

void BoardPage::switchBoard (int index)
{
    // Snapshots taken before the switch: the active index decides whether to scroll, and the
    // generation decides whether to report a new live board.
    const int before = engine.activeBoard;
    const auto generationBefore = engine.boardGeneration;
    engine.switchBoard (index);
    liveBoardChangedSince (generationBefore);
    // Another board opens at its first slot, not at the scroll of the one before.
    if (engine.activeBoard != before)
        boardViewport.scrollToTop();
    // The rest runs even when the engine ignored the switch; the filter is reapplied because
    // another board's slot names differ.
    refreshAllCards();
    applySearchFilter (currentSearchText());
    rebuildChips();
    save();
}

void BoardPage::applySearchFilter (const juce::String& query)
{
    for (int i = 0; i < numCards; ++i)
    {
        if (slotCards[(size_t) i] == nullptr)
            continue;
        const auto* s = liveSlot (i);
        // A card shows for an empty query; otherwise it shows only when its slot exists and its
        // name contains the query, so "kick" shows a slot named "Big Kick" and hides a card with
        // no slot. Only visibility changes, so layoutSlotGrid still gives hidden cards their
        // cells.
        const bool shown = query.isEmpty() || (s != nullptr && s->name.containsIgnoreCase (query));
        slotCards[(size_t) i]->setVisible (shown);
    }
}

void BoardPage::rebuildChips()
{
    boardBar.rebuildChips (engine);
}

void BoardPage::tickCards()
{
    for (auto& card : slotCards)
        if (card != nullptr)
            card->tick();
}

//==============================================================================
void BoardPage::promptNewBoard()
{
    // Suggests the next number, e.g. "Soundboard 4" while three boards exist.
    const auto suggested = "Soundboard " + juce::String ((int) engine.boards.size() + 1);
    dialogs.promptText ("New Soundboard", "Name your new soundboard:", suggested, "Create", "Cancel",
                        [page = juce::Component::SafePointer<BoardPage> (this)] (int result, const juce::String& text)
                        {
                            // Result 1 is the Create button; cancelling, or the page being deleted
                            // while the prompt was open, does nothing.
                            if (page == nullptr || result != 1)
                                return;
                            // addBoard reports a full engine with a negative index; otherwise the
                            // new board is made live, which also saves.
                            const int board = page->engine.addBoard (text.trim());
                            if (board < 0)
                                page->dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "New Soundboard",
                                                           "There are already " + juce::String (SoundboardEngine::maxBoards)
                                                               + " boards, the most there can be.", "OK");
                            else
                                page->switchBoard (board);
                        });
}

void BoardPage::renameBoard (int board, const juce::String& name)
{
    // An out-of-range board or an empty name leaves the names as they were, but the chips are
    // still rebuilt and the document saved.
    if (board >= 0 && board < (int) engine.boards.size() && name.isNotEmpty())
        engine.boards[(size_t) board].name = name;
    rebuildChips();
    save();
}

void BoardPage::chooseBoardPicture (int board)
{
    dialogs.chooseFile (pictureChooserTitle, {}, platform::chooserPatternsIgnoringCase (picturePatterns),
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        [page = juce::Component::SafePointer<BoardPage> (this), board] (const juce::Array<juce::File>& chosen)
                        {
                            // Only the first chosen file is used, and only if it exists as a file;
                            // its full path is what gets stored.
                            if (page == nullptr || chosen.isEmpty() || ! chosen.getFirst().existsAsFile())
                                return;
                            const auto path = chosen.getFirst().getFullPathName();
                            auto& boards = page->engine.boards;
                            // An index that no longer names a board stores nothing, yet the chips
                            // are rebuilt and the document saved; the picture check runs only for
                            // a stored path.
                            const bool taken = board >= 0 && board < (int) boards.size();
                            if (taken)
                                boards[(size_t) board].icon = path;
                            page->rebuildChips();
                            page->save();
                            // Kept as chosen, like any picture; the user only hears that it
                            // will not show.
                            if (taken && page->onPictureChosen)
                                page->onPictureChosen (path);
                        });
}

void BoardPage::showUnreadablePicture (const juce::String& path)
{
    // The message names only the file, not its folder.
    dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, pictureMessageTitle,
                         juce::String (unreadablePictureText) + ": " + platform::fileNameOf (path), "OK");
}

void BoardPage::confirmDeleteBoard (int board)
{
    // An index outside the boards gives an empty name in the question.
    const auto name = board >= 0 && board < (int) engine.boards.size() ? engine.boards[(size_t) board].name
                                                                          : juce::String();
    dialogs.askOkCancel (juce::MessageBoxIconType::WarningIcon, "Delete Board",
                         "Delete \"" + name + "\" and everything on it? This can't be undone.", "Delete", "Cancel",
                         [page = juce::Component::SafePointer<BoardPage> (this), board] (int result)
                         {
                             // Result 1 is the Delete button.
                             if (page != nullptr && result == 1)
                                 page->deleteBoard (board);
                         });
}

void BoardPage::deleteBoard (int board)
{
    // Taken before removeBoard, which may change activeBoard; a refused removal returns before
    // anything is refreshed or saved.
    const bool wasShown = board == engine.activeBoard;
    const auto before = engine.boardGeneration;
    if (! engine.removeBoard (board))
        return;
    liveBoardChangedSince (before);
    if (wasShown)
        boardViewport.scrollToTop();
    refreshAllCards();
    applySearchFilter (currentSearchText());
    rebuildChips();
    save();
}

//==============================================================================
void BoardPage::resized()
{
    // Top to bottom: a 56-pixel bar, a 10-pixel gap, the optional 64-pixel Tab Echo panel with its
    // own 10-pixel gap, the 28-pixel playback row, a 10-pixel gap, and the viewport takes the
    // rest.
    auto area = getLocalBounds();
    const int contentWidth = area.getWidth();

    boardBar.setBounds (area.removeFromTop (56));
    area.removeFromTop (10);
    if (tabEchoPanel != nullptr)
    {
        tabEchoPanel->setBounds (area.removeFromTop (64));
        area.removeFromTop (10);
    }

    // Each caption gets at least the room its text takes in the current style's font: a larger
    // font scale would cut the switches' captions short at any width.
    auto row = area.removeFromTop (28);
    // The heading takes a fifth of the width capped at 140 (140 at 1000 wide, 120 at 600), widened
    // to fit its caption.
    playbackDefaultsLabel.setBounds (row.removeFromLeft (juce::jmax (juce::jmin (140, contentWidth / 5),
                                                                     wholeCaptionWidth (playbackDefaultsLabel))));
    row.removeFromLeft (8);
    volumeLabel.setBounds (row.removeFromLeft (juce::jmax (44, wholeCaptionWidth (volumeLabel))));
    // Each slider takes a share of what is left at that point, a quarter for volume and a third
    // for speed, never under 80 pixels.
    volumeSlider.setBounds (row.removeFromLeft (juce::jmax (80, row.getWidth() / 4)));
    row.removeFromLeft (10);
    speedLabel.setBounds (row.removeFromLeft (juce::jmax (40, wholeCaptionWidth (speedLabel))));
    speedSlider.setBounds (row.removeFromLeft (juce::jmax (80, row.getWidth() / 3)));
    row.removeFromLeft (10);
    loopToggle.setBounds (row.removeFromLeft (juce::jmax (70, wholeCaptionWidth (loopToggle))));
    row.removeFromLeft (6);
    reverseToggle.setBounds (row.removeFromLeft (juce::jmax (80, wholeCaptionWidth (reverseToggle))));

    area.removeFromTop (10);
    boardViewport.setBounds (area);
    // The grid is laid out to the viewport's page width, so each resize rearranges the columns.
    layoutSlotGrid (boardViewport.getPageWidth());
}

void BoardPage::layoutSlotGrid (int width)
{
    // At least two columns, otherwise as many 190-pixel minimums as fit, with the gaps between
    // columns shared out. For example, at width 800 there are 800/190 = 4 columns and the card
    // width is (800 - 56 + 14) / 4 = 189, so card 5 sits in column 1, row 1, at x 203, y 144. At
    // width 300 the minimum still gives 2 columns.
    const int columns = juce::jmax (2, width / minCardWidth);
    const int cardWidth = juce::jmax (0, (width - cardGap * columns + cardGap) / columns);

    for (int i = 0; i < numCards; ++i)
        if (slotCards[(size_t) i] != nullptr)
            slotCards[(size_t) i]->setBounds ((i % columns) * (cardWidth + cardGap), (i / columns) * (cardHeight + cardGap),
                                              cardWidth, cardHeight);

    // Rows are rounded up, and the height includes one trailing gap: 100 cards in 4 columns give
    // 25 rows and 3600 pixels.
    const int rows = (numCards + columns - 1) / columns;
    slotGridContent.setSize (width, rows * (cardHeight + cardGap));
}

} // namespace tezmo::ui
