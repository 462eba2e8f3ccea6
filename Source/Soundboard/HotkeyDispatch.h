#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <functional>

#include "App/SaveStore.h"
#include "Soundboard/GlobalHotkeyWatcher.h"
#include "Soundboard/MicRecorder.h"
#include "Soundboard/PlaybackDefaults.h"
#include "Soundboard/SoundboardEngine.h"

namespace tezmo
{

/** Where a key combination goes: the record hotkey first, then the first slot of the live board
    with that hotkey, then the App Mods. Also runs the binding of slot hotkeys and the record
    hotkey, keeps the "recordHotkey" document, and keeps the global watcher's bindings in step
    with the live board.

    Message thread only. The watcher must outlive this object. */
class HotkeyDispatch
{
public:
    HotkeyDispatch (SoundboardEngine& engine, MicRecorder& recorder, ui::GlobalHotkeyWatcher& watcher,
                    SaveStore& saveStore, const PlaybackDefaults& playback);
    ~HotkeyDispatch();

    /** The binding messages; the same status line as the recorder's. */
    StatusSink showStatus;

    /** A live slot's hotkey changed: its card shows it. */
    std::function<void (int slot)> onSlotChanged;

    /** The App Mods' hotkeys: true when a mod took the text. Empty while there are no App Mods. */
    std::function<bool (const juce::String& hotkeyText)> appModHotkey;

    /** The hidden key chords: five Ctrl+P presses, Ctrl+Shift+J and Ctrl+Shift+M. */
    std::function<void()> openVideoPage, addJellyfish, toggleModderView;

    /** The millisecond counter that times the Ctrl+P presses; replaceable for tests. */
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

    /** 0 no binding, 1 binding slot bindSlot's hotkey, 2 binding the record hotkey. */
    int bindMode = 0;
    int bindSlot = -1;

    /** The record hotkey text; empty for none. */
    juce::String recordHotkey;

    /** The focused window's key handler: completes or cancels a binding, runs the hidden chords,
        else dispatches the key. True when the key was used. */
    bool keyPressed (const juce::KeyPress& key);

    /** Runs whatever the hotkey text is bound to. True when something took it. */
    bool handleHotkey (const juce::String& hotkeyText);

    /** Points the global watcher at the record hotkey and the live board's slot hotkeys. Run it
        after every change of a hotkey or of the live board (switch, deletion, import); a key held
        across a rebuild does not fire again. */
    void rebuildGlobalHotkeys();

    /** The global watcher polls its bindings from here on (the window's start step). */
    void startGlobalHotkeys();

    /** Reads the "recordHotkey" document (exported from the save store here). */
    void loadRecordHotkey();

    /** Writes the "recordHotkey" document and commits it. */
    void saveRecordHotkey();

    /** The next key press binds this slot's hotkey (Escape cancels). */
    void beginSlotBinding (int slot);

    /** The next key press becomes the record hotkey (Escape cancels). */
    void beginRecordBinding();

    /** Removes a slot's hotkey (ending a binding of that slot), saves and reports. */
    void removeSlotHotkey (int slot);

    /** Removes the record hotkey (ending a pending binding), saves and reports. */
    void removeRecordHotkey();

private:
    bool completeBinding (const juce::KeyPress& key);
    bool countCtrlP();
    void endBinding();
    void report (const juce::String& text, StatusTone tone);
    void slotChanged (int slot);

    SoundboardEngine& engine;
    MicRecorder& recorder;
    ui::GlobalHotkeyWatcher& watcher;
    SaveStore& saveStore;
    const PlaybackDefaults& playback;

    int ctrlPCount = 0;
    juce::uint32 ctrlPLastMs = 0;

    JUCE_DECLARE_NON_COPYABLE (HotkeyDispatch)
};

} // namespace tezmo
