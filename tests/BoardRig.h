#pragma once

#include <JuceHeader.h>

#include "HotkeyRig.h"
#include "Soundboard/BoardController.h"
#include "Soundboard/BoardPage.h"
#include "Soundboard/SoundboardDocument.h"
#include "Soundboard/SoundImport.h"
#include "Soundboard/SlotLoader.h"
#include "Soundboard/SoundboardWorker.h"
#include "UI/DialogHost.h"

namespace tezmo::test
{

/** The Board tab without the main window: its controller, page and toolbar over the real engine,
    hotkeys, recorder and importer, built and wired in the window's order and saving into the
    working directory (build it once that is the test's own). Dialogs wait for the test's answer;
    the recorder's and the hotkeys' status line is kept in `status`. */
struct BoardRig : HotkeyRig
{
    BoardRig()
    {
        dialogs.showWindows = false;
        hotkeys.showStatus = [this] (const juce::String& text, StatusTone) { status = text; };
        hotkeys.loadRecordHotkey();
        board.wireToolbar (searchBox, stopAllSoundsButton, importButton);
        board.start();
    }

    ~BoardRig() { board.shutdown(); }

    // The saved boards are read before the page is built, as the window does.
    bool documentsRead = (readSoundboardDocuments (soundboard, saveStore), true);
    SoundboardWorker worker;
    // Before the dialogs, so that a pending chooser goes first.
    SoundImport soundImport { soundboard, worker };
    SlotLoader slotLoader { soundboard, worker };
    juce::Component owner;
    ui::DialogHost dialogs { owner };
    juce::TextEditor searchBox;
    juce::TextButton stopAllSoundsButton { "Stop All Sounds" }, importButton { "Import" };
    juce::String status;
    ui::BoardPage page { soundboard, dialogs, playback };
    // No window to take the focus: tests hand the key of a binding to the hotkeys themselves.
    BoardController board { soundboard, saveStore, hotkeys, recorder, soundImport, slotLoader, worker, dialogs, page,
                            recordingsFolder, { [this] { return searchBox.getText(); }, [] {} } };
};

} // namespace tezmo::test
