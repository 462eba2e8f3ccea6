#pragma once

#include <JuceHeader.h>
#include <array>
#include <functional>
#include <memory>

#include "Soundboard/BoardSelectorBar.h"
#include "Soundboard/PlaybackDefaults.h"
#include "Soundboard/SoundSlotCard.h"
#include "Soundboard/SoundboardEngine.h"
#include "UI/DialogHost.h"
#include "UI/SmoothViewport.h"

namespace tezmo::ui
{

/** The Board tab: the board selector bar, the row of playback defaults and a scrolling grid of
    100 slot cards, card i showing live slot i of the active board. It runs the card actions and
    the board commands on the engine and saves the soundboard document by firing the engine's
    onChanged (which also re-points the global hotkeys at the live board).

    What belongs to other parts of the program (hotkey binding, loading a file into a slot, the
    deleted-recordings list, the search text) comes in through the hooks below; empty hooks are
    skipped. Dialogs and choosers go through the dialog host; their answers are dropped once the
    page is gone. Message thread only. */
class BoardPage : public juce::Component
{
public:
    static constexpr int numCards = SoundboardEngine::slotsPerBoard;
    static constexpr const char* loadChooserTitle = "Load sample";
    static constexpr const char* pictureChooserTitle = "Choose a picture for this board";
    static constexpr const char* picturePatterns = "*.png;*.jpg;*.jpeg;*.bmp;*.gif";
    static constexpr const char* pictureMessageTitle = "Change Picture";

    BoardPage (SoundboardEngine& engine, DialogHost& dialogs, PlaybackDefaults& playback);
    ~BoardPage() override;

    /** The search box's current text. */
    std::function<juce::String()> searchText;
    /** The next key press binds this slot's hotkey. */
    std::function<void (int slot)> beginSlotBinding;
    /** Removes the slot's hotkey (ending its binding), saves and reports. */
    std::function<void (int slot)> removeSlotHotkey;
    /** A card's load chooser returned (the first file goes into the slot). */
    std::function<void (int slot, const juce::Array<juce::File>& chosen)> loadSlotFromChooser;
    /** A slot that held this path was cleared. */
    std::function<void (const juce::String& path)> saveDeletedRecordings;
    /** Another board became live (a switch, or the live board deleted): its sounds are to be
        decoded. Its cards show its slots already; each fills in as its sound arrives. */
    std::function<void()> onLiveBoardChanged;
    /** The user chose this picture for a board (it is the board's picture now): it is to be
        checked, and showUnreadablePicture called when it cannot be shown. */
    std::function<void (const juce::String& path)> onPictureChosen;

    /** Points every card at its live slot and refreshes it. */
    void refreshAllCards();
    /** One live slot changed. */
    void refreshCard (int slot);

    /** Makes a board live: engine, its sounds' decoding, cards, search filter, chips, then saves
        (also when the engine ignored the switch). */
    void switchBoard (int index);

    /** Shows the cards whose slot name contains the text, ignoring case (all for an empty text).
        Hidden cards keep their place in the grid. */
    void applySearchFilter (const juce::String& query);

    void rebuildChips();

    /** The UI tick's step for the cards: playing state and progress. */
    void tickCards();

    // Board commands, as the selector bar asks for them.
    void promptNewBoard();
    void renameBoard (int board, const juce::String& name);
    void chooseBoardPicture (int board);
    /** Tells the user that the picture chosen for a board cannot be shown (its chip shows the
        board's initial). */
    void showUnreadablePicture (const juce::String& path);
    void confirmDeleteBoard (int board);
    /** The confirmed deletion. */
    void deleteBoard (int board);

    /** Places the cards at the grid's width and sizes the grid. */
    void layoutSlotGrid (int width);

    void resized() override;

    /** Set by its owner when the Tab Echo panel exists: it sits between the bar and the playback row. */
    juce::Component* tabEchoPanel = nullptr;

    BoardSelectorBar boardBar;
    juce::Label playbackDefaultsLabel { {}, "Playback defaults:" }, volumeLabel { {}, "Volume" },
                speedLabel { {}, "Speed" };
    juce::Slider volumeSlider, speedSlider;
    juce::ToggleButton loopToggle { "Loop" }, reverseToggle { "Reverse" };
    SmoothViewport boardViewport;
    juce::Component slotGridContent;
    std::array<std::unique_ptr<SoundSlotCard>, numCards> slotCards;

private:
    void buildPlaybackRow();
    void buildSlotGrid();
    void wireCard (SoundSlotCard& card);
    void clearSlot (int slot);
    void save();
    void liveBoardChangedSince (juce::uint32 boardGeneration);
    SoundSlot* liveSlot (int slot);
    juce::String currentSearchText() const;

    SoundboardEngine& engine;
    DialogHost& dialogs;
    PlaybackDefaults& playback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoardPage)
};

} // namespace tezmo::ui
