/*
 * Routes key presses into the record toggle, slot playback or the App Mods, and runs the hotkey
 * binding modes. Focused-window keys arrive through keyPressed, and global ones from the watcher's
 * onHotkey straight into handleHotkey. beginSlotBinding and beginRecordBinding set bindMode and
 * bindSlot, so the next focused key goes to completeBinding, which stores the hotkey, ends the
 * binding and rebuilds the watcher's bindings. Every hotkey change ends in rebuildGlobalHotkeys so
 * the watcher matches the live board. Status messages and card refreshes go through optional
 * callbacks.
 */
#include "Soundboard/HotkeyDispatch.h"

#include "App/JsonFiles.h"
#include "Soundboard/HotkeyText.h"

namespace tezmo
{
namespace
{
const char* const recordHotkeyKey = "recordHotkey";
// Five Ctrl+P presses, each within 900 ms of the one before, open the video page.
constexpr juce::uint32 ctrlPWindowMs = 900;
constexpr int ctrlPPresses = 5;

/** Letter keys arrive in either case depending on the modifiers and the platform. */
bool isLetterKey (int keyCode, char upperCase)
{
    // For 'P' this accepts both 'P' and 'p', since 'P' - 'A' + 'a' is 'p'.
    return keyCode == upperCase || keyCode == upperCase - 'A' + 'a';
}

juce::String quotedUpperCase (const juce::String& text)
{
    return "\"" + text.toUpperCase() + "\"";
}
} // namespace

HotkeyDispatch::HotkeyDispatch (SoundboardEngine& e, MicRecorder& r, ui::GlobalHotkeyWatcher& w,
                                SaveStore& s, const PlaybackDefaults& p)
    : engine (e), recorder (r), watcher (w), saveStore (s), playback (p)
{
    // Global presses never enter binding or the hidden chords; the destructor clears this so the
    // watcher cannot call into a destroyed object.
    watcher.onHotkey = [this] (const juce::String& text) { handleHotkey (text); };
}

HotkeyDispatch::~HotkeyDispatch()
{
    watcher.onHotkey = nullptr;
}

//==============================================================================
bool HotkeyDispatch::keyPressed (const juce::KeyPress& key)
{
    // While binding, every key, Escape and the chords included, goes to completeBinding.
    if (bindMode != 0)
        return completeBinding (key);

    const auto text = hotkeyText (key);
    if (text.isEmpty())
        return false;

    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // The chords are checked only with Ctrl down; Ctrl+P, with or without Shift, is always
    // consumed, even with no openVideoPage, so it never reaches a slot bound to it.
    if (! mods.isCtrlDown())
        return handleHotkey (text);

    if (isLetterKey (code, 'P'))
    {
        if (countCtrlP() && openVideoPage)
            openVideoPage();
        return true;
    }

    if (! mods.isShiftDown())
        return handleHotkey (text);

    if (isLetterKey (code, 'J'))
    {
        if (addJellyfish)
            addJellyfish();
        return true;
    }

    if (isLetterKey (code, 'M'))
    {
        if (toggleModderView)
            toggleModderView();
        return true;
    }

    return handleHotkey (text);
}

bool HotkeyDispatch::countCtrlP()
{
    const auto now = millisecondCounter();
    // Unsigned subtraction keeps the gap right across the counter's wraparound. Example: presses
    // at 0, 500, 1000, 1400 and 1800 ms count 1 to 5 and fire on the fifth; a gap of 901 ms
    // restarts the count at 1.
    if (now - ctrlPLastMs > ctrlPWindowMs)
        ctrlPCount = 0;
    ctrlPLastMs = now;

    if (++ctrlPCount < ctrlPPresses)
        return false;
    // The count restarts after firing, so a sixth quick press begins a new run of five.
    ctrlPCount = 0;
    return true;
}

bool HotkeyDispatch::completeBinding (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        report ("Bind cancelled.", StatusTone::dim);
        endBinding();
        return true;
    }

    const auto text = hotkeyText (key);
    if (text.isEmpty())
        return true; // e.g. a lone modifier: the binding stays open

    auto& slots = engine.liveSlots;
    // A slot binding whose slot is no longer on the live board stores nothing but still ends
    // below.
    if (bindMode == 1 && bindSlot >= 0 && bindSlot < (int) slots.size())
    {
        // A combination belongs to one slot: binding it here takes it from any other.
        for (int i = 0; i < (int) slots.size(); ++i)
        {
            // Only slot hotkeys are cleared; the record hotkey may hold the same text and is
            // matched first in handleHotkey.
            if (i != bindSlot && slots[(size_t) i].hotkey == text)
            {
                slots[(size_t) i].hotkey.clear();
                slotChanged (i);
            }
        }
        slots[(size_t) bindSlot].hotkey = text;
        slotChanged (bindSlot);
        // Called once for the whole binding, after each affected card was refreshed.
        if (engine.onChanged)
            engine.onChanged();
        report ("Bound " + quotedUpperCase (text) + " to slot " + juce::String (bindSlot + 1) + ".", StatusTone::accent);
    }
    else if (bindMode == 2)
    {
        recordHotkey = text;
        saveRecordHotkey();
        report ("Record hotkey set to " + quotedUpperCase (text) + ".", StatusTone::accent);
    }

    endBinding();
    // The watcher then polls the new combination too.
    rebuildGlobalHotkeys();
    return true;
}

void HotkeyDispatch::endBinding()
{
    bindMode = 0;
    bindSlot = -1;
}

//==============================================================================
bool HotkeyDispatch::handleHotkey (const juce::String& text)
{
    // The record hotkey wins over the slots, and only the first slot holding the text plays; an
    // empty text never matches a slot or the record hotkey.
    if (recordHotkey.isNotEmpty() && recordHotkey == text)
    {
        recorder.setRecording (! recorder.isRecording());
        return true;
    }

    const auto& slots = engine.liveSlots;
    for (int i = 0; i < (int) slots.size(); ++i)
    {
        const auto& hotkey = slots[(size_t) i].hotkey;
        if (hotkey.isNotEmpty() && hotkey == text)
        {
            playback.triggerSlot (engine, i);
            return true;
        }
    }

    return appModHotkey != nullptr && appModHotkey (text);
}

void HotkeyDispatch::rebuildGlobalHotkeys()
{
    juce::StringArray texts;
    if (recordHotkey.isNotEmpty())
        texts.add (recordHotkey);
    for (const auto& slot : engine.liveSlots)
        if (slot.hotkey.isNotEmpty())
            texts.add (slot.hotkey);

    // A combination still held when the bindings are rebuilt (say, the record hotkey whose stop
    // saved the board) must not count as pressed again.
    juce::StringArray held;
    for (const auto& binding : watcher.bindings)
        if (binding.wasDown)
            held.addIfNotAlreadyThere (binding.keyDescription);

    watcher.setHotkeys (texts);

    // Matched by text: a binding whose text was held keeps its edge state, and any other starts
    // released.
    for (auto& binding : watcher.bindings)
        binding.wasDown = held.contains (binding.keyDescription);
}

//==============================================================================
void HotkeyDispatch::startGlobalHotkeys()
{
    rebuildGlobalHotkeys();
    // The bindings are set before start, so start's pollWhileBound finds them and starts the
    // timer.
    watcher.start();
}

void HotkeyDispatch::loadRecordHotkey()
{
    const auto file = saveStore.exportKey (recordHotkeyKey);
    // A document without a "hotkey" property yields an empty text, that is, no record hotkey.
    recordHotkey = loadJsonObject (file).getProperty ("hotkey", juce::var()).toString();
}

void HotkeyDispatch::saveRecordHotkey()
{
    juce::DynamicObject::Ptr document (new juce::DynamicObject());
    document->setProperty ("hotkey", recordHotkey);
    // Stored under the same key that loadRecordHotkey exports.
    saveStore.storeKey (recordHotkeyKey, juce::var (document.get()));
}

void HotkeyDispatch::beginSlotBinding (int slot)
{
    // The slot is not checked here; completeBinding checks it against the live board when the key
    // arrives.
    bindMode = 1;
    bindSlot = slot;
    report ("Press a key combo for slot " + juce::String (slot + 1) + "... (Esc to cancel)", StatusTone::accent);
}

void HotkeyDispatch::beginRecordBinding()
{
    bindMode = 2;
    bindSlot = -1;
    report ("Press a key combo for Start/Stop Recording... (Esc to cancel)", StatusTone::accent);
}

void HotkeyDispatch::removeSlotHotkey (int slot)
{
    // A pending binding of this slot is cancelled even when there is nothing to remove.
    if (bindMode == 1 && bindSlot == slot)
        endBinding();

    const auto number = juce::String (slot + 1);
    auto& slots = engine.liveSlots;
    if (slot < 0 || slot >= (int) slots.size() || slots[(size_t) slot].hotkey.isEmpty())
    {
        report ("Slot " + number + " has no hotkey to remove.", StatusTone::dim);
        return;
    }

    slots[(size_t) slot].hotkey.clear();
    slotChanged (slot);
    if (engine.onChanged)
        engine.onChanged();
    rebuildGlobalHotkeys();
    report ("Removed the hotkey from slot " + number + ".", StatusTone::accent);
}

void HotkeyDispatch::removeRecordHotkey()
{
    // A pending record binding is cancelled even when there is no hotkey to remove.
    if (bindMode == 2)
        endBinding();

    if (recordHotkey.isEmpty())
    {
        report ("No record hotkey to remove.", StatusTone::dim);
        return;
    }

    recordHotkey.clear();
    saveRecordHotkey();
    rebuildGlobalHotkeys();
    report ("Record hotkey removed.", StatusTone::accent);
}

//==============================================================================
void HotkeyDispatch::report (const juce::String& text, StatusTone tone)
{
    // With no sink set, the message is dropped.
    if (showStatus)
        showStatus (text, tone);
}

void HotkeyDispatch::slotChanged (int slot)
{
    if (onSlotChanged)
        onSlotChanged (slot);
}

} // namespace tezmo
