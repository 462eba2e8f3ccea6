/*
 * Converts between key presses and the lower-case hotkey texts that are stored and compared.
 */
#include "HotkeyText.h"

namespace tezmo
{

juce::String hotkeyText (const juce::KeyPress& key)
{
    return key.getTextDescription().toLowerCase();
}

juce::KeyPress keyPressFromHotkeyText (const juce::String& text)
{
    return juce::KeyPress::createFromDescription (text);
}

} // namespace tezmo
