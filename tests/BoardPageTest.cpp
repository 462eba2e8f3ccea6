/*
 * Exercises the Board tab (slot cards, board bar chips, playback row, board pictures and sound
 * imports) in two settings: BoardParts builds a BoardRig with the page's real collaborators, and
 * BoardOnWindow uses the full main component. The BoardTest template wraps either one. It creates
 * a fresh working directory before the parts are built and removes it only after they are torn
 * down. It adds helpers that write and load sounds, wait for the worker, detect rewrites of
 * tezmo_soundboard.json and copy voice gains under the engine mutex. Dialogs never block: an
 * action leaves a prompt pending in DialogHost, and the test then calls answer or answerFiles, so
 * every dialog step is a call pair in that order.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "AudioFixtures.h"
#include "BoardRig.h"
#include "FreshWorkingDirectory.h"
#include "MainComponentTestAccess.h"
#include "PictureFiles.h"
#include "PumpUntil.h"
#include "App/JsonFiles.h"
#include "Themes/UiPresetManager.h"
#include "UI/CaptionFonts.h"
#include "UI/LookAndFeel.h"
#include "UI/UiStyle.h"
#include "WorkFiles.h"

namespace
{
    using tezmo::test::workFile;

    // The Board tab's controller and page with their real collaborators, without the main window.
    class BoardParts : public ::testing::Test
    {
    protected:
        // The rig lives in an optional so it is built only after BoardTest has set up the working
        // directory, and so a test can destroy it early, as the picture test does; resetting an
        // already empty optional in TearDown is harmless.
        void SetUp() override { rig.emplace(); }
        void TearDown() override { rig.reset(); }

        tezmo::SoundboardEngine& engine() { return rig->soundboard; }
        tezmo::ui::BoardPage& page() { return rig->page; }
        // Indexes the page's card list directly, so the slot must be within the page's cards.
        tezmo::ui::SoundSlotCard& slotCard (int slot) { return *rig->page.slotCards[(size_t) slot]; }
        tezmo::ui::DialogHost& dialogs() { return rig->dialogs; }
        juce::TextEditor& searchBox() { return rig->searchBox; }
        tezmo::SoundboardWorker& worker() { return rig->worker; }

        std::optional<tezmo::test::BoardRig> rig;
    };

    // The Board tab on the real main component, for what the window adds: its layout, its UI
    // tick, its key handling and the App Mods' board switch.
    class BoardOnWindow : public tezmo::test::MainComponentFixture
    {
    protected:
        void SetUp() override
        {
            MainComponentFixture::SetUp();
            // Tests that need the UI tick call access->tick() themselves.
            main->setUiRefreshRate (0);
            // Keeps dialogs pending in the host so the test can inspect and answer them.
            access->dialogs().showWindows = false;
        }

        tezmo::SoundboardEngine& engine() { return access->soundboard(); }
        tezmo::ui::BoardPage& page() { return access->boardPage(); }
        juce::TextEditor& searchBox() { return access->header().searchBox; }
        tezmo::SoundboardWorker& worker() { return access->soundboardWorker(); }
    };

    // Either way, dialogs are answered by the test.
    template <typename Parts>
    class BoardTest : public Parts
    {
    protected:
        // The directory must exist before Parts::SetUp so the engine built there finds no
        // soundboard save from an earlier test.
        void SetUp() override
        {
            // Each test starts from no saved soundboard, also when several run in one process.
            folder.emplace();
            Parts::SetUp();
        }

        void TearDown() override
        {
            // Parts go first, while the folder they work in still exists.
            Parts::TearDown();
            folder.reset();
        }

        // What typing into the search box does.
        void search (const juce::String& text)
        {
            // setText is told not to notify, so the change handler runs exactly once, by hand;
            // this relies on onTextChange having been set by the page.
            this->searchBox().setText (text, false);
            this->searchBox().onTextChange();
        }

        static juce::File writeSound (const juce::String& relativePath) { return tezmo::test::writeWorkSound (relativePath, 44100); }

        void loadSound (int slot, const juce::String& name)
        {
            // An ASSERT inside a helper returns only from the helper, not from the test.
            // refreshCard is needed because loading through the engine does not update the card by
            // itself.
            ASSERT_TRUE (this->engine().loadSlot (slot, writeSound (name).getFullPathName(), false));
            this->page().refreshCard (slot);
        }

        // Until every decode asked for has reached its slot.
        void waitForWorker()
        {
            // Pumps the message loop so results the worker posts back are delivered; the assertion
            // fails if the worker is still busy when pumpUntil gives up.
            ASSERT_TRUE (tezmo::test::pumpUntil ([this] { return ! this->worker().isBusy(); }));
        }

        // Whether the action rewrote the soundboard's save file.
        static bool saves (const std::function<void()>& action)
        {
            // The file is deleted first, so its existence afterwards means the action wrote it,
            // whether or not the content changed.
            const auto file = workFile ("tezmo_soundboard.json");
            file.deleteFile();
            action();
            return file.existsAsFile();
        }

        std::optional<tezmo::test::FreshWorkingDirectory> folder;

        std::vector<float> voiceGains()
        {
            // The voices are copied while the engine's mutex is held, so the copy can't interleave
            // with other code that takes the same lock.
            std::lock_guard<std::mutex> lock (this->engine().mutex);
            std::vector<float> gains;
            for (const auto& v : this->engine().voices)
                gains.push_back (v.gain);
            return gains;
        }
    };

    using BoardPageTest = BoardTest<BoardParts>;
    using BoardPageWindowTest = BoardTest<BoardOnWindow>;
}

// Slot 3 holds a file under saved_recordings. Clearing empties its sound but keeps hotkey, play
// mode, trim, tags and colour, and it records the recording's path instead of deleting the file.
TEST_F (BoardPageTest, ClearingARecordingKeepsTheSlotsSettingsAndListsThePath)
{
    const auto recording = writeSound ("saved_recordings/rec_3_1700000000.wav");
    ASSERT_TRUE (engine().loadSlot (3, recording.getFullPathName(), false));
    auto& slot = engine().liveSlots[3];
    slot.hotkey = "f7";
    slot.playMode = tezmo::PlayMode::Retrigger;
    slot.trimStart = 0.25f;
    slot.trimEnd = 0.75f;
    slot.tags = juce::StringArray { "voice" };
    // The colour goes through the card's callback so it is stored on the slot, which sets both
    // colour and hasColour.
    slotCard (3).onColourChanged (juce::Colour (0xff336699));
    page().refreshCard (3);

    slotCard (3).onClear();

    EXPECT_EQ (slot.buffer, nullptr);
    EXPECT_EQ (slot.name, "Empty");
    EXPECT_TRUE (slot.path.isEmpty());
    EXPECT_EQ (slot.hotkey, "f7");
    EXPECT_EQ (slot.playMode, tezmo::PlayMode::Retrigger);
    EXPECT_FLOAT_EQ (slot.trimStart, 0.25f);
    EXPECT_FLOAT_EQ (slot.trimEnd, 0.75f);
    EXPECT_EQ (slot.tags, juce::StringArray { "voice" });
    EXPECT_EQ (slot.colour, 0xff336699u);
    EXPECT_TRUE (slot.hasColour);
    EXPECT_EQ (slotCard (3).displayName, "Empty");
    EXPECT_EQ (slotCard (3).getColour(), juce::Colour (0xff336699));

    EXPECT_TRUE (recording.existsAsFile());
    // deletedRecordings is keyed by full path; count is 1 for exactly one entry.
    EXPECT_EQ (engine().deletedRecordings.count (recording.getFullPathName()), 1u);
    const auto saved = tezmo::readTextFile (workFile ("tezmo_soundboard.json")).value_or ("");
    EXPECT_TRUE (saved.contains ("deletedRecordings"));
    EXPECT_TRUE (saved.contains ("rec_3_1700000000.wav"));

    // A sound from elsewhere is not listed.
    const auto other = writeSound ("elsewhere/drum.wav");
    ASSERT_TRUE (engine().loadSlot (4, other.getFullPathName(), false));
    slotCard (4).onClear();
    // Still one entry, because the drum file is not under saved_recordings.
    EXPECT_EQ (engine().deletedRecordings.size(), 1u);
}

TEST_F (BoardPageTest, NewBoardIsOfferedTheNextNameAndDeletionAsksFirst)
{
    // One board exists, so the prompt proposes the next number, "Soundboard 2".
    page().boardBar.newBoardButton.onClick();
    auto* prompt = dialogs().getPending();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->title, "New Soundboard");
    EXPECT_EQ (prompt->message, "Name your new soundboard:");
    EXPECT_EQ (prompt->text, "Soundboard 2");
    EXPECT_EQ (prompt->buttons, juce::StringArray ({ "Create", "Cancel" }));

    // An empty name still gives the numbered one; the new board becomes live.
    dialogs().answer (1, "   ");
    ASSERT_EQ (engine().boards.size(), 2u);
    EXPECT_EQ (engine().boards[1].name, "Soundboard 2");
    EXPECT_EQ (engine().activeBoard, 1);
    ASSERT_EQ (page().boardBar.chips.size(), 2u);
    EXPECT_TRUE (page().boardBar.chips[1]->isActive);

    // Menu item 3 on a chip asks to delete that board; item 1 renames it.
    page().boardBar.chips[1]->menuItemChosen (3);
    auto* question = dialogs().getPending();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->title, "Delete Board");
    EXPECT_EQ (question->message, "Delete \"Soundboard 2\" and everything on it? This can't be undone.");
    EXPECT_EQ (question->buttons, juce::StringArray ({ "Delete", "Cancel" }));
    EXPECT_EQ (question->icon, juce::MessageBoxIconType::WarningIcon);

    // Cancel: both boards remain.
    dialogs().answer (0);
    EXPECT_EQ (engine().boards.size(), 2u);

    page().boardBar.chips[1]->menuItemChosen (3);
    dialogs().answer (1);
    ASSERT_EQ (engine().boards.size(), 1u);
    EXPECT_EQ (engine().activeBoard, 0);
    EXPECT_EQ (page().boardBar.chips.size(), 1u);

    // With one board left, a confirmed deletion does nothing.
    page().deleteBoard (0);
    EXPECT_EQ (engine().boards.size(), 1u);
}

TEST_F (BoardPageTest, DeletingABoardKeepsTheRightBoardLive)
{
    // Boards are A, B, C, D at indices 0 to 3. Removing active A at 0 shifts B to 0, which stays
    // active. Removing C keeps A at 0. Removing B while D at 3 is live shifts D to index 2.
    struct Case { int active, removed, activeAfter; const char* liveAfter; };
    for (const auto& c : { Case { 0, 0, 0, "B" }, Case { 0, 2, 0, "A" }, Case { 3, 1, 2, "D" } })
    {
        // Each case starts on board 0 before the board list is cut back to A alone.
        page().switchBoard (0);
        engine().boards.resize (1);
        // boards and boardSlots are kept the same length.
        engine().boardSlots.resize (1);
        engine().boards[0].name = "A";
        for (auto* name : { "B", "C", "D" })
            engine().boards[(size_t) engine().addBoard (name)].name = name;
        // Each board's slot 0 is named after it, so the live slots tell which board is live.
        for (size_t b = 1; b < engine().boardSlots.size(); ++b)
            engine().boardSlots[b][0].name = engine().boards[b].name;
        // Board 0 is live at this point, so its slot 0 is named through liveSlots rather than
        // boardSlots[0].
        engine().liveSlots[0].name = "A";
        page().switchBoard (c.active);

        page().deleteBoard (c.removed);
        EXPECT_EQ (engine().boards.size(), 3u) << c.removed;
        EXPECT_EQ (engine().activeBoard, c.activeAfter) << c.removed;
        EXPECT_EQ (engine().boards[(size_t) engine().activeBoard].name, c.liveAfter) << c.removed;
        EXPECT_EQ (engine().liveSlots[0].name, c.liveAfter) << c.removed;
        // The card stays bound to the live slot array, whichever board is live.
        EXPECT_EQ (slotCard (0).slot, &engine().liveSlots[0]);
    }
}

TEST_F (BoardPageTest, OnlyEditsRewriteTheSoundboardFile)
{
    loadSound (0, "one.wav");
    engine().liveSlots[0].hotkey = "f8";
    auto& card = slotCard (0);
    const auto picture = workFile ("picture.png");
    {
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        // The braces close the stream so the PNG is complete on disk before any action reads it.
        juce::FileOutputStream out (picture);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    struct Action { const char* name; std::function<void()> run; bool saves; };
    const std::vector<Action> actions {
        { "play", [&] { card.onPlay(); }, false },
        { "seek", [&] { card.onSeek (0.5f); }, false },
        { "stop", [&] { card.onStop(); }, false },
        { "stop all", [&] { rig->stopAllSoundsButton.onClick(); }, false },
        { "search", [&] { search ("one"); }, false },
        { "volume", [&] { page().volumeSlider.setValue (0.7, juce::sendNotificationSync); }, false },
        { "loop", [&] { page().loopToggle.setToggleState (true, juce::sendNotificationSync); }, false },
        { "load cancelled", [&] { card.loadButton.onClick(); dialogs().answerFiles ({}); }, false },
        { "load", [&] { card.loadButton.onClick(); dialogs().answerFiles ({ writeSound ("two.wav") }); waitForWorker(); }, true },
        { "play mode", [&] { card.playModeButton.onClick(); }, true },
        { "colour", [&] { card.onColourChanged (juce::Colours::orange); }, true },
        { "hotkey removal", [&] { card.onRemoveHotkey(); }, true },
        { "no hotkey to remove", [&] { card.onRemoveHotkey(); }, false },
        { "clear", [&] { card.onClear(); }, true },
        { "new board", [&] { page().promptNewBoard(); dialogs().answer (1, "Two"); }, true },
        { "select", [&] { page().boardBar.chips[0]->onClick(); }, true },
        { "rename", [&] { page().boardBar.chips[1]->menuItemChosen (1); dialogs().answer (1, "Deux"); }, true },
        { "picture", [&] { page().chooseBoardPicture (0); dialogs().answerFiles ({ picture }); }, true },
        { "picture cancelled", [&] { page().chooseBoardPicture (0); dialogs().answerFiles ({}); }, false },
        { "delete", [&] { page().boardBar.chips[1]->menuItemChosen (3); dialogs().answer (1); }, true },
    };
    // The actions run in list order on shared state. "no hotkey to remove" follows the removal,
    // "select" returns to board 0 after "new board", and "rename" and "delete" act on that new
    // board, so reordering changes the expected saves.
    for (const auto& action : actions)
        EXPECT_EQ (saves (action.run), action.saves) << action.name;

    // The picture set on board 0 survives deleting board 1.
    EXPECT_EQ (engine().boards[0].icon, picture.getFullPathName());
    EXPECT_EQ (engine().boardSlots[0][0].name, "Empty"); // loaded "two.wav", then cleared
    // The chip's thumbnail is decoded asynchronously, so it is waited for.
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return page().boardBar.chips[0]->picture.isValid(); }));
    // The second hotkey removal reported that there was nothing to remove; the message numbers
    // slots from 1.
    EXPECT_EQ (rig->status, "Slot 1 has no hotkey to remove.");
}

TEST_F (BoardPageTest, AChosenPictureIsShownUprightOrTheUserHearsItCannotBe)
{
    using namespace tezmo::test::picturefiles;
    // The EXPECT inside the lambda records a failure but still returns the file.
    const auto write = [] (const juce::String& name, const Bytes& bytes)
    {
        const auto file = workFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    };
    Exif exif;
    // A JPEG carrying an EXIF orientation, a PNG cut 20 bytes short, and a file holding only a PNG
    // signature and part of a header give one picture to turn upright and two that can't be
    // decoded.
    exif.orientation = 6;
    const auto upright = write ("phone.jpg", blocksJpeg (8, exif));
    Png png;
    png.width = png.height = 16;
    png.rows = Bytes (16 * 16 * 4, 0x80);
    auto pngBytes = pngFile (png);
    pngBytes.resize (pngBytes.size() - 20);
    const auto cut = write ("cut.png", pngBytes);
    const auto tiny = write ("tiny.png", { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H' });

    const auto choose = [&] (const juce::File& file)
    {
        page().chooseBoardPicture (0);
        // An ASSERT here leaves only the lambda, so a missing chooser still lets the test go on to
        // its later checks.
        ASSERT_TRUE (dialogs().answerFiles ({ file }));
        waitForWorker();
    };

    // The phone photo's thumbnail is its centred square turned upright: white over black, red
    // over green (stored sideways, the left column would be red over white).
    choose (upright);
    // A picture that decodes leaves no message pending.
    EXPECT_EQ (dialogs().getPending(), nullptr);
    const auto& chip = *page().boardBar.chips[0];
    ASSERT_TRUE (chip.picture.isValid());
    // JPEG is lossy, so each channel may differ by up to 7.
    const auto near = [] (juce::Colour got, juce::Colour want)
    {
        return std::abs (got.getRed() - want.getRed()) < 8 && std::abs (got.getGreen() - want.getGreen()) < 8
               && std::abs (got.getBlue() - want.getBlue()) < 8;
    };
    EXPECT_TRUE (near (chip.picture.getPixelAt (1, 1), juce::Colours::white));
    EXPECT_TRUE (near (chip.picture.getPixelAt (14, 1), juce::Colours::red));
    EXPECT_TRUE (near (chip.picture.getPixelAt (1, 8), juce::Colours::black));

    // Pictures that cannot be shown are kept as chosen, the chip shows the initial, and the user
    // is told; also when the same file is chosen again (it is not decoded again).
    for (const auto& file : { cut, tiny, tiny })
    {
        SCOPED_TRACE (file.getFileName());
        choose (file);
        EXPECT_EQ (engine().boards[0].icon, file.getFullPathName());
        EXPECT_FALSE (page().boardBar.chips[0]->picture.isValid());
        const auto* message = dialogs().getPending();
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->kind, tezmo::ui::DialogHost::Kind::message);
        EXPECT_EQ (message->title, "Change Picture");
        EXPECT_EQ (message->message, "Unsupported or corrupt image file: " + file.getFileName());
        // Dismissing the message keeps getPending pointing at the next choice's message.
        dialogs().answer (0);
    }

    // The answer of a decode under way when the page goes is dropped: whatever was posted runs
    // before a message posted after the page went.
    page().chooseBoardPicture (0);
    ASSERT_TRUE (dialogs().answerFiles ({ write ("other.png", { 0x89, 'P', 'N', 'G' }) }));
    // The page and its collaborators are destroyed while the decode of other.png may still be
    // under way.
    rig.reset();
    bool answered = false;
    juce::MessageManager::callAsync ([&] { answered = true; });
    // Once the later callback has run, anything posted earlier has run too, without reaching the
    // destroyed page.
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return answered; }));
}

TEST_F (BoardPageTest, PlaybackDefaultsReachLaterTriggers)
{
    loadSound (0, "one.wav");
    engine().liveSlots[0].hotkey = "f9";

    // This voice starts before the volume changes, so it keeps gain 1.0. The card play and hotkey
    // after the change both get 0.5, giving {1.0, 0.5, 0.5}.
    slotCard (0).onPlay();
    page().volumeSlider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig->playback.volume.load(), 0.5f);
    slotCard (0).onPlay();
    rig->hotkeys.handleHotkey ("f9");
    EXPECT_EQ (voiceGains(), (std::vector<float> { 1.0f, 0.5f, 0.5f }));

    page().reverseToggle.setToggleState (true, juce::sendNotificationSync);
    slotCard (0).onPlay();
    // The lock is held to the end of the test while the newest voice is read.
    std::lock_guard<std::mutex> lock (engine().mutex);
    EXPECT_TRUE (engine().voices.back().reverse);
}

TEST_F (BoardPageTest, PlaybackRowCaptionsShowWholeInEveryPresetAtEveryWidth)
{
    // The page's width in a window 1280, 1920 and 3200 wide, and narrower than the smallest window.
    const int widths[] = { 800, 944, 1584, 2864 };
    tezmo::UiPresetManager presets;
    for (const auto& preset : presets.getPresetNames())
    {
        // Presets change UiStyle::current, the style shared by every test in the process.
        ASSERT_TRUE (presets.applyPreset (preset));
        for (const int width : widths)
        {
            page().setSize (width, 700);
            const auto where = preset + " at " + juce::String (width) + ": ";
            // Each caption as its painter draws it: a label's in its font, a switch's right of
            // the switch in the switches' font.
            for (auto* label : { &page().playbackDefaultsLabel, &page().volumeLabel, &page().speedLabel })
                EXPECT_LE (tezmo::ui::labelFont (*label).getStringWidthFloat (label->getText()), (float) label->getWidth())
                    << where << label->getText();
            for (auto* toggle : { &page().loopToggle, &page().reverseToggle })
            {
                // A toggle's caption starts toggleCaptionLeft pixels in, so only the rest of its
                // width is available.
                EXPECT_LE (tezmo::ui::toggleCaptionFont().getStringWidthFloat (toggle->getButtonText()),
                           (float) (toggle->getWidth() - tezmo::ui::toggleCaptionLeft))
                    << where << toggle->getButtonText();
                EXPECT_LE (toggle->getRight(), width) << where << toggle->getButtonText();
            }
        }
    }
    // Restores the default style so later tests don't inherit the last preset.
    tezmo::UiStyle::current = tezmo::UiStyle();
}

TEST_F (BoardPageTest, ImportMenuAndLoadChooserReachTheCards)
{
    // Items 1 and 2 are the two import kinds that onImportMenuResult receives.
    const auto menu = tezmo::BoardController::makeImportMenu();
    std::vector<std::pair<int, juce::String>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text);
    EXPECT_EQ (items, (std::vector<std::pair<int, juce::String>> { { 1, "Import Multiple Sounds..." },
                                                                     { 2, "Import Soundboard (.zip)..." } }));

    // A dismissed menu does nothing.
    rig->soundImport.onImportMenuResult (0);
    EXPECT_EQ (dialogs().getPending(), nullptr);

    // Imported sounds show on their cards as they arrive.
    rig->soundImport.onImportMenuResult (1);
    // On an empty board the two sounds fill slots 0 and 1 in the order chosen.
    dialogs().answerFiles ({ writeSound ("a.wav"), writeSound ("b.wav") });
    waitForWorker();
    EXPECT_EQ (slotCard (0).displayName, "a.wav");
    EXPECT_EQ (slotCard (1).displayName, "b.wav");

    // A card's load chooser puts its file into that card's slot.
    slotCard (7).onLoad();
    const auto* chooser = dialogs().getPending();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->title, "Load sample");
    dialogs().answerFiles ({ writeSound ("seven.wav") });
    waitForWorker();
    EXPECT_EQ (slotCard (7).displayName, "seven.wav");
    EXPECT_FALSE (slotCard (7).isEmpty);
}

//==============================================================================
TEST_F (BoardPageWindowTest, AfterASwitchTheOldBoardsHotkeysAreGone)
{
    loadSound (0, "one.wav");
    engine().liveSlots[0].hotkey = "f5";
    // The hotkey was set directly on the slot, so the global bindings are rebuilt by hand.
    main->rebuildGlobalHotkeys();
    ASSERT_EQ (access->globalHotkeys().bindings.size(), 1u);

    page().promptNewBoard();
    access->dialogs().answer (1, "Two");
    ASSERT_EQ (engine().activeBoard, 1);

    // Switching to the empty new board drops the old bindings, and the f5 key neither triggers
    // anything nor leaves a voice.
    EXPECT_TRUE (access->globalHotkeys().bindings.empty());
    EXPECT_FALSE (access->hotkeys().handleHotkey ("f5"));
    EXPECT_TRUE (voiceGains().empty());
    EXPECT_TRUE (access->card (0).isEmpty);

    // An App Mod's switch goes through the page too.
    EXPECT_EQ (main->handleAppModQuery ("switch_board", "Soundboard 1"), "true");
    EXPECT_EQ (engine().activeBoard, 0);
    EXPECT_FALSE (access->card (0).isEmpty);
    EXPECT_TRUE (page().boardBar.chips[0]->isActive);
    ASSERT_EQ (access->globalHotkeys().bindings.size(), 1u);
    page().switchBoard (1);

    // And after deleting the live board, the remaining board's hotkeys are back.
    page().deleteBoard (1);
    ASSERT_EQ (access->globalHotkeys().bindings.size(), 1u);
    EXPECT_EQ (access->globalHotkeys().bindings[0].keyDescription, "f5");
    EXPECT_FALSE (access->card (0).isEmpty);
}

TEST_F (BoardPageWindowTest, AnotherBoardOpensAtItsFirstSlot)
{
    for (auto* name : { "Two", "Three" })
        engine().addBoard (name);
    auto& view = page().boardViewport;
    // The grid must be more than 1000 pixels taller than the view so position 1000 can be reached.
    ASSERT_GT (page().slotGridContent.getHeight() - view.getHeight(), 1000);

    // How the user leaves the shown board: a chip, an App Mod, deleting it. Picking the board
    // already shown, or deleting another one, keeps the place on it.
    struct Case { const char* what; std::function<void()> act; bool toTop; };
    // Traced from board 0: chip 1 goes to the top, chip 1 again stays, "Three" goes to the top,
    // deleting board 0 while Three is shown stays, and deleting the shown board goes to the top.
    const Case cases[] = {
        { "chip", [&] { page().boardBar.onSelectBoard (1); }, true },
        { "same chip", [&] { page().boardBar.onSelectBoard (1); }, false },
        { "App Mod", [&] { main->handleAppModQuery ("switch_board", "Three"); }, true },
        { "deleting another board", [&] { page().deleteBoard (0); }, false },
        { "deleting the shown board", [&] { page().deleteBoard (engine().activeBoard); }, true },
    };
    double wheelTime = 0.0;
    for (const auto& c : cases)
    {
        view.setViewPosition (0, 1000);
        // Mid-glide too: a wheel turn still under way must not carry on over the new board.
        ASSERT_TRUE (view.animateWheel (-1.0f, wheelTime += 10000.0));
        c.act();
        EXPECT_EQ (view.getViewPositionY() == 0, c.toTop) << c.what << ": at " << view.getViewPositionY();
        // A reset to the top also stops the glide; keeping the place leaves it running.
        EXPECT_EQ (view.isAnimating(), ! c.toTop) << c.what;
    }
}

TEST_F (BoardPageWindowTest, GridColumnsFollowTheWidthAndSearchHidesInPlace)
{
    // 1280 by 860: the frame is 944 wide, the grid the 934 beside its scroll bar.
    ASSERT_EQ (page().boardViewport.getWidth(), 944);
    EXPECT_EQ (page().slotGridContent.getWidth(), 934);
    EXPECT_EQ (access->card (1).getBounds(), juce::Rectangle<int> (237, 0, 223, 130));
    EXPECT_EQ (access->card (4).getBounds(), juce::Rectangle<int> (0, 144, 223, 130));
    EXPECT_EQ (page().slotGridContent.getHeight(), 3600);

    // The playback row above it: caption 140, gap 8, "Volume" 44, the slider a quarter of the rest.
    EXPECT_EQ (page().volumeLabel.getBounds(), juce::Rectangle<int> (148, 140, 44, 28));
    EXPECT_EQ (page().volumeSlider.getBounds(), juce::Rectangle<int> (192, 140, 188, 28));

    // At 500, two columns of 243 plus one gap of 14 fit; 100 cards in 50 rows of 144 make 7200.
    page().layoutSlotGrid (500);
    EXPECT_EQ (access->card (1).getBounds(), juce::Rectangle<int> (257, 0, 243, 130));
    EXPECT_EQ (access->card (2).getY(), 144);
    EXPECT_EQ (page().slotGridContent.getHeight(), 50 * 144);

    loadSound (5, "Kick Drum.wav");
    loadSound (6, "snare.wav");
    // The match ignores case, so only "Kick Drum.wav" stays visible.
    search ("DRUM");
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (access->card (i).isVisible(), i == 5) << i;
    // Hidden cards keep their place: slot 6 sits in row 3, column 0 of the two-column grid.
    EXPECT_EQ (access->card (6).getBounds(), juce::Rectangle<int> (0, 3 * 144, 243, 130));

    // Empty slots show the name "Empty", so this search hides loaded slot 5 and keeps empty slot
    // 7.
    search ("empty");
    EXPECT_FALSE (access->card (5).isVisible());
    EXPECT_TRUE (access->card (7).isVisible());

    search ({});
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE (access->card (i).isVisible()) << i;
}

TEST_F (BoardPageWindowTest, TickLightsPlayingCardsAndBindingGoesThroughTheCard)
{
    loadSound (2, "tone.wav");
    // Progress is set on the slot directly; only the tick copies it to the card.
    engine().liveSlots[2].progress = 40.0f;
    access->tick();
    EXPECT_TRUE (access->card (2).isPlaying);
    EXPECT_FLOAT_EQ (access->card (2).progress, 40.0f);
    EXPECT_FALSE (access->card (3).isPlaying);

    // A tap on the hotkey button starts the binding; the next key completes it and the card shows it.
    access->card (2).hotkeyButton.onClick();
    EXPECT_EQ (access->hotkeys().bindMode, 1);
    EXPECT_EQ (access->hotkeys().bindSlot, 2);
    // The prompt numbers slots from 1, so index 2 reads "slot 3".
    EXPECT_EQ (access->recordHotkeyLabel().getText(), "Press a key combo for slot 3... (Esc to cancel)");
    // The next key press goes to the pending binding, and Ctrl with 'k' is stored as "ctrl + k".
    main->keyPressed (juce::KeyPress ('k', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ (engine().liveSlots[2].hotkey, "ctrl + k");
    EXPECT_TRUE (access->card (2).hotkeyButton.active);
}

TEST_F (BoardPageWindowTest, BoardPageScreenshot)
{
    for (int i = 0; i < 6; ++i)
        loadSound (i, "sound " + juce::String (i + 1) + ".wav");
    engine().liveSlots[1].hotkey = "ctrl + 1";
    engine().liveSlots[2].playMode = tezmo::PlayMode::StopOthers;
    access->card (3).onColourChanged (juce::Colour (0xffe0508a));
    page().refreshAllCards();
    // Adding and leaving a second board puts two chips in the bar while board 0's cards are shown.
    page().promptNewBoard();
    access->dialogs().answer (1, "drums");
    page().switchBoard (0);
    engine().liveSlots[0].progress = 35.0f;
    engine().liveSlots[3].progress = 70.0f;
    // The tick turns the progress set on slots 0 and 3 into playing cards.
    access->tick();

    const auto image = main->createComponentSnapshot (main->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1280);
    EXPECT_EQ (image.getHeight(), 860);

    // The playing card's border is drawn in its colour.
    const auto cardTopLeft = main->getLocalPoint (&access->card (3), juce::Point<int> (0, 0));
    // Samples the top border of card 3, 100 pixels from its left, where the pink set on it should
    // be mostly red.
    const auto border = image.getPixelAt (cardTopLeft.x + 100, cardTopLeft.y + 2);
    EXPECT_GT (border.getRed(), 150) << border.toString();
    EXPECT_LT (border.getGreen(), 120) << border.toString();

    if (const char* folder = std::getenv ("TEZMO_SCREENSHOT_DIR"))
    {
        juce::FileOutputStream out (juce::File (folder).getChildFile ("board-page.png"));
        // A FileOutputStream opens an existing file at its end, so rewinding and truncating
        // overwrite an old screenshot.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

// With more boards than the bar shows, the board a zip import adds and makes the active one has
// its chip scrolled into view. A chip picked where the bar stands leaves the bar there.
TEST_F (BoardPageWindowTest, AZipImportedBoardsChipIsScrolledIntoView)
{
    for (int i = 2; i <= 14; ++i)
        engine().addBoard ("Board " + juce::String (i));
    // Boards added through the engine get chips only once the bar is rebuilt; with 14 boards the
    // chips are more than twice the bar's width.
    page().rebuildChips();
    auto& bar = page().boardBar;
    ASSERT_GT (bar.content.getWidth(), 2 * bar.viewport.getWidth());
    ASSERT_EQ (bar.viewport.getViewPositionX(), 0);

    const auto zip = workFile ("Drums.zip");
    {
        juce::ZipFile::Builder builder;
        // Level 0 stores the sound uncompressed in the zip.
        builder.addFile (writeSound ("kick.wav"), 0, "kick.wav");
        juce::FileOutputStream out (zip);
        ASSERT_TRUE (out.openedOk() && builder.writeToStream (out, nullptr));
    }
    // The call returns once the import has started; the report dialog marks its end.
    ASSERT_TRUE (access->soundImport().importSoundboardZip (zip));
    // Unpacked on the worker; the import's report says it is done.
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return access->dialogs().getNumPending() > 0; }));
    EXPECT_TRUE (access->dialogs().getPending()->message.startsWith ("Imported 1 sound")) << access->dialogs().getPending()->message;
    access->dialogs().answer (0);

    // The imported board is added last and becomes the live one.
    ASSERT_EQ (engine().activeBoard, (int) engine().boards.size() - 1);
    const auto chip = bar.chips[(size_t) engine().activeBoard]->getBoundsInParent();
    const auto shown = bar.viewport.getViewArea();
    EXPECT_TRUE (shown.getX() <= chip.getX() && chip.getRight() <= shown.getRight())
        << "chip at " << chip.toString() << ", the bar shows " << bar.viewport.getViewArea().toString();

    // Scrolling to chip 1 and clicking chip 2 checks that a click on a visible chip leaves the
    // bar's scroll position unchanged.
    bar.viewport.setViewPosition (bar.chips[1]->getX(), 0);
    bar.chips[2]->onClick();
    EXPECT_EQ (engine().activeBoard, 2);
    EXPECT_EQ (bar.viewport.getViewPositionX(), bar.chips[1]->getX());
}
