#pragma once

#include <JuceHeader.h>

namespace tezmo
{

// A key combination as it is stored, saved and compared: the framework's description of the key
// press in lower case, e.g. "ctrl + shift + a", "alt + f5", "spacebar". Two hotkeys are the same
// when their texts are equal byte for byte; the empty text means no hotkey.
juce::String hotkeyText (const juce::KeyPress& key);

// The key press a hotkey text stands for (the inverse of hotkeyText for the keys it names).
juce::KeyPress keyPressFromHotkeyText (const juce::String& text);

} // namespace tezmo
