#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "MainComponentTestAccess.h"
#include "Platform/WindowState.h"
#include "TestSignals.h"
#include "WorkFiles.h"
#include "XTestKeyboard.h"

// The X headers last: their macros clash with names in the program's headers.
#include "E2EFixture.h"
#include "OwnWindowManager.h"
#include <X11/extensions/XTest.h>

using tezmo::test::pumpUntil;

namespace
{
    ::Window windowOf (juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
    }

    /** The real main component in a window with a native title bar, as the program shows it,
        on a display run by a real window manager. The user works with it through the display
        server: clicks and keys go where the window manager's focus sends them. */
    class DialogsUnderAWindowManager : public tezmo::test::MainComponentFixture
    {
    protected:
        static void SetUpTestSuite()
        {
            MainComponentFixture::SetUpTestSuite();
            if (wm == nullptr)
                wm = std::make_unique<tezmo::test::OwnWindowManager> (tezmo::test::OwnDisplay::display->getName());

            // The program plays through a device as it does for the user: the server runs under
            // the name the process's environment gives the program, which never changes under it.
            if (jack == nullptr)
            {
                takeTurn();
                jack = std::make_unique<tezmo::test::e2e::JackServer> (jackLog(), 44100, tezmo::test::processJackServerName());
                jack->openClient ("probe");
            }
        }

        // The tests after these in the process share its display, with no window manager on it,
        // and look for the JACK server the process names, which nobody runs again.
        static void TearDownTestSuite()
        {
            wm.reset();
            jack.reset();
            MainComponentFixture::TearDownTestSuite();
        }

        static juce::File jackLog() { return juce::File::getCurrentWorkingDirectory().getChildFile ("jackd.log"); }

        void SetUp() override
        {
            ASSERT_TRUE (wm->isRunning()) << "openbox did not start";
            MainComponentFixture::SetUp();
            ASSERT_NE (access->deviceManager().getCurrentAudioDevice(), nullptr)
                << "no JACK device; the server's log:\n" << jackLog().loadFileAsString();
            keyboard = std::make_unique<tezmo::test::XTestKeyboard> (tezmo::test::OwnDisplay::display->getName());
            ASSERT_TRUE (keyboard->isOpen());

            // Made as the program makes its main window: a native title bar asked for once the
            // window is on the desktop makes the window again and shows it at once, at its
            // smallest size, and the bounds set next can then be lost to the window manager's
            // placing of that window. The window goes on the desktop where it is to stand.
            window = std::make_unique<juce::DocumentWindow> ("tezmo", juce::Colours::black,
                                                             juce::DocumentWindow::allButtons, false);
            window->setUsingNativeTitleBar (true);
            window->setContentNonOwned (main.get(), false);
            window->setBounds (60, 80, 1100, 800);
            window->addToDesktop();
            tezmo::platform::showInPlace (*window);
            // Until the program has seen the focus arrive and the window stand where the window
            // manager put it, as a user sees the window come up before working in it.
            ASSERT_TRUE (pumpUntil ([&] { return window->isActiveWindow() && window->hasKeyboardFocus (true); }))
                << "the window manager never focused the main window";
            ASSERT_TRUE (pumpUntil ([&] { return isPlaced (*window); }))
                << "the window is at " << rootBounds (windowOf (*window)).toString() << " on the display, at "
                << window->getScreenBounds().toString() << " for the program";

            // Every letter typed below is a slot hotkey: a letter that reaches the hotkeys plays.
            auto& board = access->soundboard();
            for (int slot = 0; slot < (int) hotkeyLetters.length(); ++slot)
            {
                auto sound = std::make_shared<juce::AudioBuffer<float>> (tezmo::test::constant (2, 44100, 0.1f));
                ASSERT_TRUE (board.putSound (slot, "tone.wav", sound, false));
                board.liveSlots[(size_t) slot].hotkey = hotkeyLetters.substring (slot, slot + 1);
            }
            access->hotkeys().rebuildGlobalHotkeys();
            auto& watcher = access->globalHotkeys();
            ASSERT_TRUE (watcher.isTimerRunning());
            // Every poll of the global hotkeys asks first whether the program is in front: counted,
            // so that a key is held down through the polls themselves.
            watcher.isForeground = [this, inFront = std::move (watcher.isForeground)]
            {
                ++polls;
                return inFront();
            };
        }

        void TearDown() override
        {
            keyboard.reset();
            if (window != nullptr)
                window->clearContentComponent();
            window.reset();
            MainComponentFixture::TearDown();
        }

        /** Clicks the tab as the user does, which also puts the keyboard focus in the window. */
        void openTab (const juce::String& name, juce::Component& page)
        {
            for (auto* tab : access->tabs())
                if (tab != nullptr && tab->getButtonText() == name)
                    click (*tab);
            ASSERT_TRUE (pumpUntil ([&] { return page.isShowing(); })) << name;
        }

        /** Whether the program's record of the window matches where the display server shows
            it: a window manager moves a new window into its frame after mapping it, and the
            program hears of the move later. */
        bool isPlaced (juce::Component& c)
        {
            const auto shown = rootBounds (windowOf (c));
            return ! shown.isEmpty() && shown == c.getScreenBounds();
        }

        /** A left click through the display server at the middle of the component, in whichever
            window shows it. Aimed by where the server shows that window, and aimed again if the
            window moves before the pointer is seen over the component. */
        void click (juce::Component& c)
        {
            auto* x = wm->getDisplay();
            auto& top = *c.getTopLevelComponent();
            const auto aim = [&]
            {
                return rootBounds (windowOf (top)).getPosition() + top.getLocalPoint (&c, c.getLocalBounds().getCentre());
            };
            juce::Point<int> centre;
            // Pressed once the pointer is seen over it, as a person clicks what is under the pointer.
            const bool over = pumpUntil ([&]
            {
                if (const auto now = aim(); now != centre)
                {
                    centre = now;
                    XTestFakeMotionEvent (x, DefaultScreen (x), centre.x, centre.y, CurrentTime);
                    XSync (x, False);
                }
                return c.isMouseOver (true);
            });
            EXPECT_TRUE (over) << c.getName() << " never under the pointer at " << centre.toString()
                               << "; its window is at " << rootBounds (windowOf (top)).toString()
                               << " on the display, at " << top.getScreenBounds().toString() << " for the program";
            XTestFakeButtonEvent (x, 1, True, CurrentTime);
            XTestFakeButtonEvent (x, 1, False, CurrentTime);
            XSync (x, False);
        }

        /** Keys typed as a person types them: each held down until the global hotkey poll has
            had its turns with it down (it must not fire for keys the program itself takes),
            then let go. */
        void type (const std::vector<const char*>& keys)
        {
            for (auto* key : keys)
            {
                keyboard->press (key);
                waitForPolls (3);
                keyboard->release (key);
                waitForPolls (1);
            }
        }

        /** Until the global hotkey poll has run that many more times, when it runs (it stops
            while no slot has a hotkey): each reads the display's key state from after the call. */
        void waitForPolls (int count)
        {
            const auto until = polls + count;
            EXPECT_TRUE (pumpUntil ([&] { return polls >= until || ! access->globalHotkeys().isTimerRunning(); }));
        }

        struct Placement
        {
            juce::Rectangle<int> dialog, main;
            int dialogLayer = -1, mainLayer = -1;   // places among the top-level windows, bottom first
        };

        /** Where the display server shows the dialog and the main window, and in which order. */
        Placement placementOf (juce::Component& dialog)
        {
            auto* x = wm->getDisplay();
            Placement p;
            p.dialog = rootBounds (windowOf (dialog));
            p.main = rootBounds (windowOf (*window));

            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            XQueryTree (x, DefaultRootWindow (x), &root, &parent, &children, &count);
            for (unsigned int i = 0; i < count; ++i)
            {
                if (children[i] == topLevelOf (windowOf (dialog)))
                    p.dialogLayer = (int) i;
                if (children[i] == topLevelOf (windowOf (*window)))
                    p.mainLayer = (int) i;
            }
            if (children != nullptr)
                XFree (children);
            return p;
        }

        juce::Rectangle<int> rootBounds (::Window w)
        {
            auto* x = wm->getDisplay();
            XWindowAttributes a {};
            int rx = 0, ry = 0;
            ::Window child = 0;
            if (w == 0 || XGetWindowAttributes (x, w, &a) == 0
                || ! XTranslateCoordinates (x, w, DefaultRootWindow (x), 0, 0, &rx, &ry, &child))
                return {};
            return { rx, ry, a.width, a.height };
        }

        /** The window manager's frame around a window (the root's child holding it). */
        ::Window topLevelOf (::Window w)
        {
            auto* x = wm->getDisplay();
            for (;;)
            {
                ::Window root = 0, parent = 0, *children = nullptr;
                unsigned int count = 0;
                if (XQueryTree (x, w, &root, &parent, &children, &count) == 0)
                    return 0;
                if (children != nullptr)
                    XFree (children);
                if (parent == root)
                    return w;
                w = parent;
            }
        }

        bool isOnScreen (juce::Component& c)
        {
            XWindowAttributes a {};
            const auto w = windowOf (c);
            return w != 0 && XGetWindowAttributes (wm->getDisplay(), w, &a) != 0 && a.map_state == IsViewable;
        }

        /** Waits until the newest dialog is on screen with the keyboard focus, as a person sees
            it appear before typing into it. */
        juce::AlertWindow* waitForDialog()
        {
            juce::AlertWindow* dialog = nullptr;
            const bool shown = pumpUntil ([&]
            {
                dialog = access->dialogs().getPendingWindow();
                return dialog != nullptr && isOnScreen (*dialog) && hasFocus (*dialog);
            });
            return shown ? dialog : nullptr;
        }

        std::string describeNewestDialog()
        {
            auto* dialog = access->dialogs().getPendingWindow();
            if (dialog == nullptr)
                return "none pending";
            return std::to_string (access->dialogs().getNumPending()) + " pending, the newest "
                 + (windowOf (*dialog) == 0 ? "without a window" : isOnScreen (*dialog) ? "on screen" : "not mapped")
                 + (hasFocus (*dialog) ? ", focused" : ", without the focus (in window "
                                                        + std::to_string (wm->focusedWindow()) + ")");
        }

        /** Whether the display server sends the keys into the component's window. */
        bool hasFocus (juce::Component& c)
        {
            const auto focus = wm->focusedWindow();
            return windowOf (c) != 0 && focus != None && focus != PointerRoot && topLevelOf (focus) == topLevelOf (windowOf (c));
        }

        /** Whether the window manager has taken the window into a frame of its own, as it does
            with every window it manages (a frame without decorations for a window that asks
            for none). */
        bool isFramed (juce::Component& c)
        {
            const auto w = windowOf (c);
            return w != 0 && topLevelOf (w) != w;
        }

        static bool isOverAndInFront (const Placement& p)
        {
            return p.main.contains (p.dialog) && p.dialog.getCentre().getDistanceFrom (p.main.getCentre()) <= 2
                && p.dialogLayer > p.mainLayer;
        }

        /** Waits until the dialog stands centred over the window and in front of it. A window
            manager may first put a new window where it likes; the dialog must end up there
            before the user could act on it. */
        void expectOverAndInFront (juce::Component& dialog)
        {
            Placement p;
            const bool placed = pumpUntil ([&] { return isOverAndInFront (p = placementOf (dialog)); });
            EXPECT_TRUE (placed) << "dialog " << p.dialog.toString() << " (layer " << p.dialogLayer << ") over window "
                                 << p.main.toString() << " (layer " << p.mainLayer << ")";
        }

        static inline std::unique_ptr<tezmo::test::OwnWindowManager> wm;
        static inline std::unique_ptr<tezmo::test::e2e::JackServer> jack;
        const juce::String hotkeyLetters { "bandoi" };
        std::unique_ptr<tezmo::test::XTestKeyboard> keyboard;
        std::unique_ptr<juce::DocumentWindow> window;
        int polls = 0;
    };
}

// Opened with a click as the user does, the save prompt sits over the window, in front of it, and
// its field takes the name from the first key; no letter plays a slot. Again and again: the first
// prompt after the window came up and later ones, empty or holding the selected preset's name.
TEST_F (DialogsUnderAWindowManager, SavePromptTakesTheTypedNameAndNoKeyPlaysASlot)
{
    openTab ("FX Rack", access->fxRack());
    auto& bar = access->fxPresetBar();
    auto& saveButton = access->fxRack().saveFxPresetButton;

    // Without a dialog, a letter typed into the window plays its slot.
    type ({ "b" });
    ASSERT_TRUE (pumpUntil ([&] { return ! access->soundboard().voices.empty(); })) << "the hotkeys are not live";
    access->soundboard().stopAll();
    ASSERT_TRUE (pumpUntil ([&] { return access->soundboard().voices.empty(); }));

    struct Round { std::vector<const char*> keys; const char* name; };
    for (const auto& round : { Round { { "b", "a", "n", "d" }, "band" }, Round { { "d", "i", "n", "o" }, "dino" },
                               Round { { "o", "a", "b" }, "oab" } })
    {
        click (saveButton);
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr) << "no prompt for " << round.name << ": " << describeNewestDialog();
        expectOverAndInFront (*dialog);
        type (round.keys);
        EXPECT_TRUE (pumpUntil ([&] { return dialog->getTextEditorContents ("text") == round.name; }))
            << "the field lost keys: it holds \"" << dialog->getTextEditorContents ("text") << "\"";
        type ({ "Return" });
        ASSERT_TRUE (pumpUntil ([&] { return access->dialogs().getNumPending() == 0; }))
            << "the prompt stayed open after Return; it holds \"" << dialog->getTextEditorContents ("text") << "\"";

        EXPECT_TRUE (bar.names.contains (round.name)) << bar.names.joinIntoString (", ");
        EXPECT_TRUE (access->soundboard().voices.empty()) << "typing the name played a slot";
    }
}

// Questions and messages open the same way, and keys pressed while they are open answer them
// without reaching the slot hotkeys.
TEST_F (DialogsUnderAWindowManager, QuestionsAndMessagesOpenOverTheWindowAndTakeTheKeys)
{
    openTab ("FX Rack", access->fxRack());
    auto& bar = access->fxPresetBar();
    bar.storeFxPreset ("keep");   // saved and shown as selected
    ASSERT_EQ (access->fxRack().fxPresetCombo.getText(), "keep");

    std::optional<int> messageClosed;
    struct Case
    {
        const char* what;
        std::function<void()> open;
        std::vector<const char*> keys;
        std::function<bool()> answered;
    };
    const Case cases[] = {
        { "delete question, Escape",
          [&] { click (access->fxRack().deleteFxPresetButton); },
          { "a", "Escape" },
          [&] { return access->dialogs().getNumPending() == 0 && bar.names.contains ("keep"); } },
        { "message, Return",
          [&] { access->dialogs().showMessage (juce::MessageBoxIconType::InfoIcon, "tezmo", "A note.", "OK",
                                               [&] { messageClosed = 1; }); },
          { "n", "Return" },
          [&] { return messageClosed.has_value(); } },
    };

    for (const auto& c : cases)
    {
        c.open();
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr) << c.what << ": " << describeNewestDialog();
        expectOverAndInFront (*dialog);

        type (c.keys);
        EXPECT_TRUE (pumpUntil (c.answered)) << c.what;
        EXPECT_TRUE (access->soundboard().voices.empty()) << c.what << ": a key played a slot";
    }
}


namespace
{
    // The chooser's file name field: its browser's one text box.
    juce::TextEditor* fileNameField (juce::Component& c)
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
        {
            for (auto* child : browser->getChildren())
                if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                    return field;
            return nullptr;
        }
        for (auto* child : c.getChildren())
            if (auto* field = fileNameField (*child))
                return field;
        return nullptr;
    }

    template <typename Type>
    Type* findChild (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                return found;
            if (auto* found = findChild<Type> (*child))
                return found;
        }
        return nullptr;
    }
}

// The file chooser takes a name typed at once into its file name field: keys typed before the
// window manager has shown and focused it, and after; no letter plays a slot, and Escape still
// cancels it. The framework's own chooser, as a desktop without a chooser program shows.
TEST_F (DialogsUnderAWindowManager, ChooserTakesANameTypedAtOnceInItsFileNameField)
{
    access->dialogs().desktopChoosers = false;
    openTab ("Settings", access->settings());
    auto& button = access->settings().chooseStartupSoundButton;

    struct Round { const char* name; std::function<void()> open; };
    const Round rounds[] = {
        // Opened within this turn of the message loop: the first keys are typed while the
        // window manager has not even seen the chooser's window yet.
        { "band", [&] { button.onClick(); } },
        // Opened with a click, as the user does.
        { "dino", [&] { click (button); } },
    };

    for (const auto& round : rounds)
    {
        SCOPED_TRACE (round.name);
        round.open();
        juce::FileChooserDialogBox* chooser = nullptr;
        ASSERT_TRUE (pumpUntil ([&]
        {
            chooser = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
            return chooser != nullptr;
        })) << "no chooser opened";
        auto* field = fileNameField (*chooser);
        ASSERT_NE (field, nullptr);

        // At once, as the chooser comes up; then once it stands on screen with the focus.
        const juce::String typed (round.name);
        type ({ typed.substring (0, 1).toRawUTF8(), typed.substring (1, 2).toRawUTF8() });
        ASSERT_TRUE (pumpUntil ([&] { return isOnScreen (*chooser) && hasFocus (*chooser); }))
            << "the chooser never came up with the focus (in window " << wm->focusedWindow() << ")";
        type ({ typed.substring (2, 3).toRawUTF8(), typed.substring (3, 4).toRawUTF8() });
        EXPECT_TRUE (pumpUntil ([&] { return field->getText() == typed; }))
            << "the field holds \"" << field->getText() << "\"";

        // A key the display sends to the main window while the chooser is up, as before the
        // window manager has focused the chooser, goes into the field too.
        auto* x = wm->getDisplay();
        XSetInputFocus (x, windowOf (*window), RevertToParent, CurrentTime);
        XSync (x, False);
        type ({ "s" });
        EXPECT_TRUE (pumpUntil ([&] { return field->getText() == typed + "s"; }))
            << "the field holds \"" << field->getText() << "\"";
        EXPECT_TRUE (access->soundboard().voices.empty()) << "typing the name played a slot";

        ASSERT_TRUE (pumpUntil ([&] { return hasFocus (*chooser); })) << "the chooser did not take the focus back";
        type ({ "Escape" });
        EXPECT_TRUE (pumpUntil ([&] { return access->dialogs().getNumPending() == 0; })) << "Escape left the chooser open";
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

// The chooser of "Import Multiple Sounds..." takes a file name typed into its name field, as the
// other choosers do (the framework's own makes that field read-only where several files can be
// chosen): typed at once, and typed after files were picked in the list, which the name then
// replaces. Files picked in the list with Ctrl held are still imported together.
TEST_F (DialogsUnderAWindowManager, TheSeveralSoundsChooserTakesATypedNameAndStillFilesPickedInItsList)
{
    access->dialogs().desktopChoosers = false;
    for (const auto* name : { "kick.wav", "snare.wav", "vox.wav" })
        tezmo::test::writeWorkSound (name, 4410);
    const std::vector<const char*> typedVox { "v", "o", "x", "period", "w", "a", "v", "Return" };

    struct Round
    {
        const char* what;
        juce::StringArray picked;            // clicked in the list, with Ctrl from the second on
        std::vector<const char*> keys;
        juce::StringArray imported;
    };
    const Round rounds[] = {
        { "a name typed at once", {}, typedVox, { "vox.wav" } },
        { "two files picked", { "kick.wav", "snare.wav" }, { "Return" }, { "kick.wav", "snare.wav" } },
        { "a name typed after two files were picked", { "kick.wav", "snare.wav" }, typedVox, { "vox.wav" } },
    };

    // The slots filled since the start, which are those the fixture filled with "tone.wav".
    const auto imported = [&]
    {
        std::vector<int> slots;
        auto& board = access->soundboard();
        for (int slot = 0; slot < (int) board.liveSlots.size(); ++slot)
            if (board.liveSlots[(size_t) slot].buffer != nullptr && board.liveSlots[(size_t) slot].path != "tone.wav")
                slots.push_back (slot);
        return slots;
    };
    const auto importedNames = [&]
    {
        juce::StringArray names;
        for (int slot : imported())
            names.add (access->soundboard().liveSlots[(size_t) slot].name);
        return names;
    };

    for (const auto& round : rounds)
    {
        SCOPED_TRACE (round.what);
        access->soundImport().onImportMenuResult (1);   // "Import Multiple Sounds..."
        juce::FileChooserDialogBox* chooser = nullptr;
        ASSERT_TRUE (pumpUntil ([&]
        {
            chooser = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
            return chooser != nullptr && isOnScreen (*chooser) && hasFocus (*chooser);
        })) << "no chooser came up with the focus";
        auto* field = fileNameField (*chooser);
        auto* list = findChild<juce::FileListComponent> (*chooser);
        ASSERT_NE (field, nullptr);
        ASSERT_NE (list, nullptr);

        const auto selectedNames = [&]
        {
            juce::StringArray names;
            for (int k = 0; k < list->getNumSelectedFiles(); ++k)
                names.add (list->getSelectedFile (k).getFileName());
            return names;
        };
        for (int i = 0; i < round.picked.size(); ++i)
        {
            // Clicked once the folder is listed whole: a file listed later moves the rows after
            // it, and the list's selection stays with the row, not with the file.
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (round.picked[i]);
            juce::Component* row = nullptr;
            ASSERT_TRUE (pumpUntil ([&]
            {
                row = nullptr;
                for (int r = 0; r < list->directoryContentsList.getNumFiles() && row == nullptr; ++r)
                    if (list->directoryContentsList.getFile (r) == file)
                        row = list->getComponentForRowNumber (r);
                return row != nullptr && ! list->directoryContentsList.isStillLoading();
            })) << round.picked[i] << " not listed";
            if (i > 0)
                keyboard->press ("Control_L");
            click (*row);
            if (i > 0)
                keyboard->release ("Control_L");
            juce::StringArray pickedSoFar (round.picked);
            pickedSoFar.removeRange (i + 1, pickedSoFar.size());
            ASSERT_TRUE (pumpUntil ([&] { return selectedNames() == pickedSoFar; }))
                << "picked " << selectedNames().joinIntoString (", ");
        }

        type (round.keys);
        ASSERT_TRUE (pumpUntil ([&] { return access->dialogs().getNumPending() == 0; }))
            << "the chooser stayed open; its field holds \"" << field->getText() << "\"";
        ASSERT_TRUE (pumpUntil ([&] { return importedNames().size() == round.imported.size(); }))
            << importedNames().joinIntoString (", ");
        EXPECT_EQ (importedNames().joinIntoString (", "), round.imported.joinIntoString (", "));
        EXPECT_TRUE (access->soundboard().voices.empty()) << "typing the name played a slot";

        for (int slot : imported())   // room for the next round
            access->soundboard().clearSlot (slot);
    }
}

// A full path typed into a chooser's name field and Enter pressed once chooses the file it names:
// "Import Soundboard..." imports the zip, "Import Multiple Sounds..." the sound. A typed path to a
// folder still opens the folder, and the chooser stays, centred over the window and in front of it.
TEST_F (DialogsUnderAWindowManager, AChooserTakesAFullPathTypedWithOneEnter)
{
    access->dialogs().desktopChoosers = false;
    const auto sound = tezmo::test::writeWorkSound ("typed/kick.wav", 4410);
    const auto zip = tezmo::test::workFile ("typed/pack.zip");
    {
        juce::ZipFile::Builder builder;
        builder.addFile (sound, 0, "kick.wav");
        juce::FileOutputStream out (zip);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    auto& board = access->soundboard();
    const auto boardsBefore = board.boards.size();
    const auto hasSlotOf = [&] (const juce::File& file)
    {
        return std::any_of (board.liveSlots.begin(), board.liveSlots.end(),
                            [&] (const auto& slot) { return slot.path == file.getFullPathName(); });
    };

    // Typed as fast as keys come, each character on its own key (Shift for capitals and the
    // underscore), as a person types a path.
    const auto typePath = [&] (const juce::String& path)
    {
        for (auto c : path)
        {
            const bool shift = juce::CharacterFunctions::isUpperCase (c) || c == '_';
            const auto lower = juce::CharacterFunctions::toLowerCase (c);
            const std::string key = lower == '/' ? "slash" : lower == '.' ? "period" : lower == '-' || lower == '_' ? "minus"
                                                                                    : std::string (1, (char) lower);
            if (shift)
                keyboard->press ("Shift_L");
            ASSERT_TRUE (keyboard->press (key.c_str())) << key;
            keyboard->release (key.c_str());
            if (shift)
                keyboard->release ("Shift_L");
        }
    };

    struct Round
    {
        const char* what;
        int menuItem;                   // 1 "Import Multiple Sounds...", 2 "Import Soundboard..."
        juce::File typed;
        std::function<bool()> done;     // the chooser's file was taken
    };
    const Round rounds[] = {
        { "a sound's full path", 1, sound, [&] { return hasSlotOf (sound); } },
        { "a zip's full path", 2, zip, [&] { return board.boards.size() == boardsBefore + 1; } },
    };

    for (const auto& round : rounds)
    {
        SCOPED_TRACE (round.what);
        access->soundImport().onImportMenuResult (round.menuItem);
        juce::FileChooserDialogBox* chooser = nullptr;
        ASSERT_TRUE (pumpUntil ([&]
        {
            chooser = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
            return chooser != nullptr && isOnScreen (*chooser) && hasFocus (*chooser);
        })) << "no chooser came up with the focus";
        juce::Component::SafePointer<juce::FileChooserDialogBox> open (chooser);
        auto* field = fileNameField (*chooser);
        auto* browser = findChild<juce::FileBrowserComponent> (*chooser);
        ASSERT_NE (field, nullptr);
        ASSERT_NE (browser, nullptr);

        // A folder's path opens the folder and leaves the chooser up.
        typePath (round.typed.getParentDirectory().getFullPathName());
        type ({ "Return" });
        ASSERT_TRUE (pumpUntil ([&] { return browser->getRoot() == round.typed.getParentDirectory(); }))
            << "the chooser is in " << browser->getRoot().getFullPathName() << "; its field holds \"" << field->getText() << "\"";
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), chooser);
        // Where the program put it, in the window manager's frame: on a busy machine the window
        // manager's first stand in the screen's corner must not become the chooser's place.
        EXPECT_TRUE (isFramed (*chooser));
        expectOverAndInFront (*chooser);

        typePath (round.typed.getFullPathName());
        ASSERT_TRUE (pumpUntil ([&] { return field->getText() == round.typed.getFullPathName(); }))
            << "the field holds \"" << field->getText() << "\"";
        type ({ "Return" });
        ASSERT_TRUE (pumpUntil ([&] { return open == nullptr || ! open->isCurrentlyModal(); }))
            << "the chooser stayed open; its field holds \"" << field->getText() << "\"";
        EXPECT_TRUE (pumpUntil (round.done)) << "nothing was imported";

        // The zip's import tells what it did; its message is put away.
        while (access->dialogs().getNumPending() > 0)
            access->dialogs().answer (0);
    }
}

// A piano key pressed and dragged off, up over the page and down below the keyboard, keeps its
// note and its pressed look, and the page under the hand stays where it is; the note and the look
// end when the button comes up off the key.
TEST_F (DialogsUnderAWindowManager, APianoKeyDraggedOffStaysPressedAndThePageStaysPut)
{
    openTab ("Synth", access->synthPage());
    auto& viewport = *access->viewports()[5];
    auto& key = *access->synthPage().pianoKeys[4];   // E4
    viewport.setViewPosition (0, viewport.getViewedComponent()->getHeight());   // the keys in view
    ASSERT_TRUE (pumpUntil ([&] { return key.isShowing() && viewport.getViewArea().contains (key.getBoundsInParent()); }));
    const auto viewAt = viewport.getViewPosition();
    const auto keyVoice = [&]
    {
        return access->synthEngine().edit ([] (tezmo::SynthEngine& e)
        {
            for (auto& v : e.keyVoices)
                if (v.active && v.midiNote == 64)
                    return (int) v.envStage;
            return (int) tezmo::SynthVoice::idle;
        });
    };

    auto* x = wm->getDisplay();
    const auto moveTo = [&] (juce::Point<int> inKey)
    {
        const auto at = rootBounds (windowOf (*window)).getPosition() + window->getLocalPoint (&key, inKey);
        XTestFakeMotionEvent (x, DefaultScreen (x), at.x, at.y, CurrentTime);
        XSync (x, False);
    };
    // Where the key last heard the drag, in its own coordinates.
    struct Drags : juce::MouseListener
    {
        juce::Point<int> last;
        void mouseDrag (const juce::MouseEvent& e) override { last = e.getPosition(); }
    } drags;
    key.addMouseListener (&drags, false);
    const juce::ScopeGuard stopListening { [&] { key.removeMouseListener (&drags); } };

    click (key);   // puts the pointer over the key first; the click plays and releases once
    ASSERT_TRUE (pumpUntil ([&] { return keyVoice() == (int) tezmo::SynthVoice::release; }));

    XTestFakeButtonEvent (x, 1, True, CurrentTime);
    XSync (x, False);
    ASSERT_TRUE (pumpUntil ([&] { return key.isSounding() && key.isDown(); }));
    for (const auto inKey : { juce::Point<int> (key.getWidth() / 2, -150), juce::Point<int> (key.getWidth() / 2, key.getHeight() + 60) })
    {
        moveTo (inKey);
        ASSERT_TRUE (pumpUntil ([&] { return drags.last == inKey; })) << "the drag to " << inKey.toString() << " never came";
        EXPECT_FALSE (key.isDown());   // the framework's own state: the pointer is off the key
        EXPECT_TRUE (key.isSounding());
        EXPECT_NE (keyVoice(), (int) tezmo::SynthVoice::release) << "the note ended while held";
        EXPECT_EQ (viewport.getViewPosition(), viewAt) << "the page scrolled under the drag";
    }

    XTestFakeButtonEvent (x, 1, False, CurrentTime);
    XSync (x, False);
    EXPECT_TRUE (pumpUntil ([&] { return ! key.isSounding(); }));
    EXPECT_EQ (keyVoice(), (int) tezmo::SynthVoice::release);
    EXPECT_EQ (viewport.getViewPosition(), viewAt);
}
