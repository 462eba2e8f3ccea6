/*
 * Shows one chip per engine board in a horizontally scrolling strip beside a New Board button, and
 * turns chip clicks and context-menu choices into the bar's board hooks. rebuildChips throws away
 * all chips and builds new ones from the engine, so every action a chip can start captures a
 * SafePointer to the bar plus the board index, never the chip. Pictures come from the pictureFor
 * hook at build time, and later from showPicture when a thumbnail arrives. resized lays the chips
 * out at a fixed stride and scrolls the active chip into view once after the active board changes.
 */
#include "Soundboard/BoardSelectorBar.h"

#include "UI/Compositor/WindowBackdrop.h"
#include "UI/TextOverPicture.h"
#include "UI/TextOnFill.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

namespace
{
    // Each chip is 148 pixels wide on a 156-pixel stride, leaving 8 pixels between chips; five
    // chips need 780 pixels of content.
    constexpr int chipStride = 156, chipWidth = 148;
}

//==============================================================================
void BoardSelectorBar::Chip::mouseEnter (const juce::MouseEvent&)
{
    // Hovering only changes the fill of an inactive chip; the repaint shows it.
    isHovered = true;
    repaint();
}

void BoardSelectorBar::Chip::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

juce::PopupMenu BoardSelectorBar::Chip::makeMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Rename Board");
    menu.addItem (2, "Change Picture");
    menu.addSeparator();
    // Delete is greyed out when canDelete is false, which is the case on the last remaining board.
    menu.addItem (3, "Delete Board", canDelete);
    return menu;
}

void BoardSelectorBar::Chip::menuItemChosen (int itemId)
{
    runMenuItem (itemId, onRename, onChangePicture, onDelete);
}

void BoardSelectorBar::Chip::runMenuItem (int itemId, const std::function<void()>& rename,
                                          const std::function<void()>& changePicture,
                                          const std::function<void()>& remove)
{
    // A dismissed menu answers 0, which picks remove here but fails the id check below, so nothing
    // runs; any id other than 1 to 3 is ignored the same way.
    const auto& chosen = itemId == 1 ? rename : (itemId == 2 ? changePicture : remove);
    if ((itemId == 1 || itemId == 2 || itemId == 3) && chosen)
        chosen();
}

void BoardSelectorBar::Chip::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        // A rebuild deletes this chip while the menu may still be open: the answer holds copies
        // of the chip's actions, which hold the bar (safely) and the board index, never the chip.
        makeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                  [rename = onRename, changePicture = onChangePicture, remove = onDelete] (int itemId)
                                  {
                                      runMenuItem (itemId, rename, changePicture, remove);
                                  });
        return;
    }

    // A plain click selects the board; a press that turned into a drag does not.
    if (! e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

juce::String BoardSelectorBar::Chip::getInitial() const
{
    // The first character upper-cased, or "?" for an unnamed board.
    return boardName.isEmpty() ? juce::String ("?") : boardName.substring (0, 1).toUpperCase();
}

void BoardSelectorBar::Chip::paint (juce::Graphics& g)
{
    const auto& pal = ThemePalette::getCurrent();
    // Drawing is inset by 2 pixels on each side. For example, a 148x48 chip gives w 144 and h 44,
    // an inner area of 132x32, a 32x32 thumbnail at (8,8), and the name from x 48, 92 pixels wide
    // after an 8-pixel gap.
    const float w = (float) juce::jmax (getWidth() - 4, 0), h = (float) juce::jmax (getHeight() - 4, 0);

    juce::Colour background;
    Fill underName (juce::Colour (pal.panelAlt));
    if (isActive)
    {
        background = juce::Colour (pal.accentDim).withAlpha ((juce::uint8) 89);
        // The tint is meant over the window's background: over a picture its name could vanish.
        const auto bg = juce::Colour (pal.bg).withAlpha (1.0f);
        // Over a picture, the chip is first filled with the opaque background so the translucent
        // tint has a known colour under it; otherwise the name's contrast is judged against the
        // backdrop's top and bottom colours under the tint.
        if (pictureOpacityBehind (*this) > 0.0f)
        {
            g.setColour (bg);
            g.fillRoundedRectangle (2.0f, 2.0f, w, h, 10.0f);
            underName = Fill (bg.overlaidWith (background));
        }
        else
        {
            underName = Fill (WindowBackdrop::topColour (bg).overlaidWith (background),
                              WindowBackdrop::bottomColour (bg).overlaidWith (background));
        }
    }
    else
    {
        background = isHovered ? juce::Colour (pal.panelAlt).brighter (0.08f) : juce::Colour (pal.panelAlt);
        underName = Fill (background);
    }
    g.setColour (background);
    g.fillRoundedRectangle (2.0f, 2.0f, w, h, 10.0f);

    g.setColour (juce::Colour (isActive ? pal.accent : pal.stroke));
    g.drawRoundedRectangle (2.5f, 2.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 10.0f,
                            isActive ? 1.6f : 1.0f);

    const float iw = juce::jmax (w - 12.0f, 0.0f), ih = juce::jmax (h - 12.0f, 0.0f);
    const float t = juce::jmin (iw, ih);
    const juce::Rectangle<float> thumb (8.0f, 8.0f, t, ih);

    if (picture.isValid())
    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (thumb, 6.0f);
        g.reduceClipRegion (clip);
        // Fills the thumbnail area by cropping instead of stretching, inside a 6-pixel rounded
        // clip.
        g.drawImage (picture, thumb, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
    }
    else
    {
        // The page's background colour, unless a light theme's pale accent leaves it unreadable.
        const auto shown = captionOnAccent (juce::Colour (pal.accentDim), pal);
        g.setColour (shown.fill.from);
        g.fillRoundedRectangle (thumb, 6.0f);
        g.setColour (shown.caption);
        // The initial is sized at 45% of the thumbnail height, kept at 0.1 or above so a collapsed
        // chip still gets a valid font.
        g.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, ih * 0.45f), juce::Font::bold));
        g.drawText (getInitial(), thumb, juce::Justification::centred, false);
    }

    const float gap = juce::jmin (iw - t, 8.0f);
    // The active chip's name takes the caption colour for its tinted fill; the others take a
    // dimmed colour checked against their plain fill.
    g.setColour (isActive ? captionOnPanel (underName, pal).caption : dimTextOn ({ underName }, pal, plainTextContrast));
    g.setFont (juce::Font (13.0f, isActive ? juce::Font::bold : juce::Font::plain));
    g.drawFittedText (boardName, juce::Rectangle<float> (t + 8.0f + gap, 8.0f, iw - t - gap, ih).toNearestInt(),
                      juce::Justification::centredLeft, 1);
}

//==============================================================================
BoardSelectorBar::BoardSelectorBar (DialogHost& dialogHost) : dialogs (dialogHost)
{
    markSeeThrough (*this);
    markSeeThrough (content);
    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&content, false);
    // Horizontal scrollbar only; the strip never scrolls vertically.
    viewport.setScrollBarsShown (false, true, false, false);

    addAndMakeVisible (newBoardButton);
    newBoardButton.getProperties().set ("primary", true);
    newBoardButton.onClick = [this]
    {
        if (onNewBoard)
            onNewBoard();
    };
}

BoardSelectorBar::~BoardSelectorBar()
{
    viewport.setViewedComponent (nullptr, false);
}

void BoardSelectorBar::rebuildChips (SoundboardEngine& source)
{
    // Kept so the rename dialog can prefill the current name.
    engine = &source;
    // Destroying the old chips also takes them out of content.
    chips.clear();

    const int count = (int) source.boards.size();
    for (int e = 0; e < count; ++e)
    {
        const auto& board = source.boards[(size_t) e];
        auto chip = std::make_unique<Chip>();
        chip->boardName = board.name;
        chip->isActive = e == source.activeBoard;
        // The last board cannot be deleted from its menu.
        chip->canDelete = count > 1;

        chip->picturePath = board.icon;
        // The hook may return a null image while the picture decodes; showPicture fills it in
        // later by matching picturePath.
        if (board.icon.isNotEmpty() && pictureFor)
            chip->picture = pictureFor (board.icon);

        // Chips die on every rebuild while their menu or prompt may still be open: what they
        // start holds the bar and the board index, never the chip.
        const juce::Component::SafePointer<BoardSelectorBar> bar (this);
        // Builds a forwarder for one of the bar's int hooks. The hook is looked up on the bar when
        // the action runs, so a hook set after the rebuild is still used, and it is skipped if the
        // bar is gone or the hook is empty.
        const auto forward = [bar, e] (std::function<void (int)> BoardSelectorBar::* callback)
        {
            return [bar, e, callback]
            {
                if (bar != nullptr && (bar.getComponent()->*callback))
                    (bar.getComponent()->*callback) (e);
            };
        };
        chip->onClick = forward (&BoardSelectorBar::onSelectBoard);
        chip->onChangePicture = forward (&BoardSelectorBar::onChangePicture);
        chip->onDelete = forward (&BoardSelectorBar::onDeleteBoard);
        // Rename first goes through the bar's own dialog, which then reports to onRenameBoard.
        chip->onRename = [bar, e]
        {
            if (bar != nullptr)
                bar->openRenameDialog (e);
        };

        content.addAndMakeVisible (*chip);
        chips.push_back (std::move (chip));
    }

    // Only a change of active board arms the reveal, so rebuilds after a rename or a picture
    // change leave the scroll where the user put it.
    if (source.activeBoard != activeShown)
    {
        activeShown = source.activeBoard;
        revealActive = true;
    }
    // Lays the new chips out at once, which may also reveal the active one.
    resized();
}

void BoardSelectorBar::scrollActiveChipIntoView()
{
    // While the viewport has no width, the flag stays set so the next resize tries again.
    if (! revealActive || viewport.getWidth() <= 0)
        return;
    revealActive = false;

    for (const auto& chip : chips)
    {
        if (! chip->isActive)
            continue;
        // Moved no further than it takes to show the whole chip.
        const auto area = viewport.getViewArea();
        // For example, with the view at 0 to 400 and the active chip at 468 to 616, x becomes 216
        // so the chip's right edge meets the view's; a chip left of the view moves x to the chip's
        // own left edge.
        int x = area.getX();
        if (chip->getRight() > area.getRight())
            x = chip->getRight() - area.getWidth();
        if (chip->getX() < x)
            x = chip->getX();
        viewport.setViewPosition (x, area.getY());
    }
}

void BoardSelectorBar::showPicture (const juce::String& path, const juce::Image& thumbnail)
{
    for (auto& chip : chips)
        if (chip->picturePath == path && path.isNotEmpty())
        {
            chip->picture = thumbnail;
            chip->repaint();
        }
}

void BoardSelectorBar::openRenameDialog (int board)
{
    juce::String current;
    if (engine != nullptr && board >= 0 && board < (int) engine->boards.size())
        current = engine->boards[(size_t) board].name;

    dialogs.promptText ("Rename Board", "Give this soundboard a name:", current, "Rename", "Cancel",
                        [bar = juce::Component::SafePointer<BoardSelectorBar> (this), board] (int result,
                                                                                             const juce::String& text)
                        {
                            // A name that is empty after trimming, a cancel, or a deleted bar ends
                            // here without calling the hook.
                            const auto name = text.trim();
                            if (bar == nullptr || result != 1 || name.isEmpty())
                                return;
                            if (bar->onRenameBoard)
                                bar->onRenameBoard (board, name);
                        });
}

void BoardSelectorBar::resized()
{
    const int width = getWidth(), height = getHeight();
    // The button is up to 130 pixels wide at the right, and the viewport takes the rest minus a
    // 10-pixel gap. At 600 wide the button sits at x 470 and the viewport is 460 wide; a bar under
    // 130 wide leaves the viewport 0 wide.
    const int buttonWidth = juce::jmax (0, juce::jmin (width, 130));
    newBoardButton.setBounds (width - buttonWidth, 8, buttonWidth, juce::jmax (height - 16, 0));

    const int left = width - buttonWidth;
    viewport.setBounds (0, 0, juce::jmax (0, left - juce::jmin (10, left)), height);

    for (size_t k = 0; k < chips.size(); ++k)
        chips[k]->setBounds ((int) k * chipStride, 4, chipWidth, juce::jmax (height - 8, 0));

    // The content is at least as wide as the viewport, so a short strip fills it and a longer one
    // scrolls.
    content.setSize (juce::jmax (viewport.getWidth(), chipStride * (int) chips.size()), height);
    scrollActiveChipIntoView();
}

} // namespace tezmo::ui
