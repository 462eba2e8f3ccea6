/*
 * Tests the board selector bar's layout, its chip menus and the callbacks those raise, over an
 * engine whose boards each test sets. The fixture logs each select, rename and delete callback as
 * a text line, so a test checks the whole `log` vector at once. `setBoards` must run before any
 * chip is touched, because it builds the chips. Rename prompts stay pending in the dialog host
 * until the test answers them. Some cases rebuild or destroy the bar while a prompt or a copied
 * menu action is still waiting.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PainterTestUtil.h"
#include "Soundboard/BoardSelectorBar.h"

using tezmo::ui::BoardSelectorBar;

namespace
{
    class BoardSelectorBarTest : public painter_test::StyleGuard
    {
    protected:
        void SetUp() override
        {
            StyleGuard::SetUp();
            // Prompts then stay pending in the host instead of opening windows, and the tests
            // answer them with `dialogs.answer`.
            dialogs.showWindows = false;
            bar = std::make_unique<BoardSelectorBar> (dialogs);
            bar->setSize (1000, 56);
            bar->onSelectBoard = [this] (int b) { log.push_back ("select " + juce::String (b)); };
            bar->onRenameBoard = [this] (int b, const juce::String& n) { log.push_back ("rename " + juce::String (b) + " " + n); };
            bar->onDeleteBoard = [this] (int b) { log.push_back ("delete " + juce::String (b)); };
        }

        // Clears boards and their slots together, adds one board per name at the index `addBoard`
        // returns, sets the active one, then rebuilds the chips from the engine.
        void setBoards (std::initializer_list<const char*> names, int active)
        {
            engine.boards.clear();
            engine.boardSlots.clear();
            for (auto* name : names)
                engine.boards[(size_t) engine.addBoard ({})].name = name;
            engine.activeBoard = active;
            bar->rebuildChips (engine);
        }

        // A left release on a chip, with or without a drag since the press.
        static void release (BoardSelectorBar::Chip& chip, bool dragged)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::Point<float> at (20.0f, 20.0f);
            // Only the flag and the press position mark a drag (60,20 against the release at
            // 20,20); `mouseUp` is called directly, with no press before it.
            chip.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &chip,
                                            &chip, now, dragged ? juce::Point<float> (60.0f, 20.0f) : at, now, 1,
                                            dragged));
        }

        // Item id 3 is what these tests take as Delete Board; a menu without it counts as a
        // failure and reads as disabled.
        static bool deleteEnabled (const BoardSelectorBar::Chip& chip)
        {
            const auto menu = chip.makeMenu();
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().itemID == 3)
                    return it.getItem().isEnabled;
            ADD_FAILURE() << "no Delete Board item";
            return false;
        }

        juce::Component owner;
        tezmo::ui::DialogHost dialogs { owner };
        tezmo::SoundboardEngine engine;
        std::unique_ptr<BoardSelectorBar> bar;
        std::vector<juce::String> log;
    };
}

TEST_F (BoardSelectorBarTest, LaysOutTheButtonViewportAndChips)
{
    setBoards ({ "drums", "", "Voices" }, 1);

    // In a 1000-wide, 56-high bar the 130-wide button sits at the right edge, inset 8 from top and
    // bottom, and the viewport ends 10 short of it, at 860.
    EXPECT_EQ (bar->newBoardButton.getBounds(), juce::Rectangle<int> (870, 8, 130, 40));
    EXPECT_TRUE ((bool) bar->newBoardButton.getProperties()["primary"]);
    EXPECT_EQ (bar->viewport.getBounds(), juce::Rectangle<int> (0, 0, 860, 56));

    ASSERT_EQ (bar->chips.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        // Chips are 148 wide on a 156 stride, leaving an 8-pixel gap: the third chip starts at
        // 312.
        EXPECT_EQ (bar->chips[(size_t) k]->getBounds(), juce::Rectangle<int> (156 * k, 4, 148, 48)) << k;
        EXPECT_EQ (bar->chips[(size_t) k]->isActive, k == 1) << k;
        EXPECT_TRUE (deleteEnabled (*bar->chips[(size_t) k])) << k;
    }

    // No picture: the initial in upper case, "?" for no name.
    EXPECT_EQ (bar->chips[0]->getInitial(), "D");
    EXPECT_EQ (bar->chips[1]->getInitial(), "?");

    // Twelve chips scroll sideways in a narrower bar.
    setBoards ({ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l" }, 0);
    // 12 chips × 156 = 1872, far wider than the 860 viewport, so the horizontal scroll bar shows.
    EXPECT_EQ (bar->content.getWidth(), 1872);
    EXPECT_TRUE (bar->viewport.isHorizontalScrollBarShown());
}

TEST_F (BoardSelectorBarTest, OneBoardCannotBeDeletedAndADraggedClickSelectsNothing)
{
    setBoards ({ "Only" }, 0);
    ASSERT_EQ (bar->chips.size(), 1u);
    EXPECT_FALSE (deleteEnabled (*bar->chips[0]));

    // A dragged release selects nothing; only the plain release after it logs "select 0".
    release (*bar->chips[0], true);
    EXPECT_TRUE (log.empty());
    release (*bar->chips[0], false);
    EXPECT_EQ (log, std::vector<juce::String> { "select 0" });
}

TEST_F (BoardSelectorBarTest, RenameSendsTheTrimmedNameAndOutlivesAChipRebuild)
{
    setBoards ({ "Soundboard 1", "Drums" }, 0);

    bar->chips[1]->menuItemChosen (1);
    ASSERT_NE (dialogs.getPending(), nullptr);
    EXPECT_EQ (dialogs.getPending()->title, "Rename Board");
    EXPECT_EQ (dialogs.getPending()->message, "Give this soundboard a name:");
    EXPECT_EQ (dialogs.getPending()->text, "Drums");
    EXPECT_EQ (dialogs.getPending()->buttons, juce::StringArray ({ "Rename", "Cancel" }));

    // Every chip is rebuilt while the prompt is open: the answer still reaches the bar.
    bar->rebuildChips (engine);
    // Button 1 is taken as Rename here and 0 as Cancel; the name arrives trimmed and with board
    // index 1.
    dialogs.answer (1, "  Percussion  ");
    EXPECT_EQ (log, std::vector<juce::String> { "rename 1 Percussion" });

    // Blanks only, or Cancel: nothing.
    bar->chips[0]->menuItemChosen (1);
    dialogs.answer (1, "   ");
    bar->chips[0]->menuItemChosen (1);
    dialogs.answer (0, "New");
    EXPECT_EQ (log.size(), 1u);

    // The bar goes while the prompt is open: the answer finds nobody.
    bar->chips[0]->menuItemChosen (1);
    bar.reset();
    // The answer is still accepted (`answer` returns true), but no callback runs, so the log keeps
    // its one entry.
    EXPECT_TRUE (dialogs.answer (1, "Late"));
    EXPECT_EQ (log.size(), 1u);
}

TEST_F (BoardSelectorBarTest, MenuActionsOfADeletedChipStillReachTheBarByIndex)
{
    setBoards ({ "A", "B" }, 0);
    // What an open menu holds: copies of the chip's actions.
    const auto remove = bar->chips[1]->onDelete;
    bar->rebuildChips (engine);
    // The static `runMenuItem` gets only the copied delete action, which still reaches the rebuilt
    // bar as index 1; after the bar is destroyed the same copy logs nothing.
    BoardSelectorBar::Chip::runMenuItem (3, {}, {}, remove);
    EXPECT_EQ (log, std::vector<juce::String> { "delete 1" });

    bar.reset();
    BoardSelectorBar::Chip::runMenuItem (3, {}, {}, remove);
    EXPECT_EQ (log.size(), 1u);
}
