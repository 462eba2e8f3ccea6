#pragma once

#include <JuceHeader.h>

#include "UI/AccentRepaint.h"
#include <functional>
#include <memory>
#include <vector>

#include "Soundboard/SoundboardEngine.h"
#include "UI/DialogHost.h"

namespace tezmo::ui
{

/** The strip above the slot grid: one chip per board (picture or initial, and name) and a
    "+ New Board" button at the right. A click on a chip selects its board; a right click offers
    rename, change picture and delete.

    The bar never changes the engine: it reports every request through its callbacks (an empty
    one is skipped). Chips are rebuilt wholesale by rebuildChips, so a chip's index is the board
    index at the last rebuild. Pictures come from pictureFor, decoded elsewhere, and fill in as
    they arrive. The rename prompt goes through the dialog host. Message thread only. */
class BoardSelectorBar : public juce::Component
{
public:
    class Chip : public juce::Component
    {
    public:
        AccentMark accentMark { *this };   // drawn in the accent colours

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        /** The right-click menu: 1 rename, 2 change picture, 3 delete (enabled with canDelete). */
        juce::PopupMenu makeMenu() const;

        /** A chosen menu item (0: dismissed). */
        void menuItemChosen (int itemId);
        static void runMenuItem (int itemId, const std::function<void()>& rename,
                                 const std::function<void()>& changePicture, const std::function<void()>& remove);

        /** What the thumbnail shows without a picture: the name's first character in upper case,
            "?" for an empty name. */
        juce::String getInitial() const;

        juce::String boardName;
        juce::String picturePath;   // the board's picture file, as the board names it
        juce::Image picture;
        bool isActive = false;
        bool isHovered = false;
        bool canDelete = true;
        std::function<void()> onClick, onRename, onChangePicture, onDelete;
    };

    explicit BoardSelectorBar (DialogHost& dialogs);
    ~BoardSelectorBar() override;

    std::function<void (int board)> onSelectBoard;
    std::function<void()> onNewBoard;
    std::function<void (int board, const juce::String& name)> onRenameBoard;
    std::function<void (int board)> onChangePicture;
    std::function<void (int board)> onDeleteBoard;

    /** A board picture's thumbnail, or a null image while it is not there (it may arrive later,
        through showPicture). Without it the chips show the boards' initials. */
    std::function<juce::Image (const juce::String& path)> pictureFor;

    /** One chip per board of the engine, in order, then the layout. When another board has
        become the active one (a switch, a new or imported board), its chip is scrolled into view
        as soon as the bar has a width. */
    void rebuildChips (SoundboardEngine& engine);

    /** A picture arrived: the chips of the boards with this picture path show it. */
    void showPicture (const juce::String& path, const juce::Image& thumbnail);

    /** The "Rename Board" prompt for a board, filled with its name as the engine holds it now. */
    void openRenameDialog (int board);

    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::Viewport viewport;
    juce::Component content;
    juce::TextButton newBoardButton { "+ New Board" };
    std::vector<std::unique_ptr<Chip>> chips;

private:
    DialogHost& dialogs;
    SoundboardEngine* engine = nullptr;   // the engine of the last rebuild
    int activeShown = -1;                 // the active board at the last rebuild
    bool revealActive = false;            // its chip still to be scrolled into view

    void scrollActiveChipIntoView();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoardSelectorBar)
};

} // namespace tezmo::ui
