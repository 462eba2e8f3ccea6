#include "UI/Toast.h"

#include "UI/ThemePalette.h"

namespace tezmo::ui
{

Toast::Toast (const juce::String& text, int durationMs, std::function<void (Toast&)> onExpired)
    : juce::Label (juce::String(), text), expired (std::move (onExpired))
{
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::backgroundColourId, juce::Colour (0xee121212));
    setColour (juce::Label::textColourId, juce::Colour (ThemePalette::getCurrent().text));
    startTimer (juce::jmax (1, durationMs));
}

void Toast::timerCallback()
{
    stopTimer();
    // Taken out first: the call may delete this toast, and with it the member.
    const auto callback = std::move (expired);
    if (callback)
        callback (*this);
}

} // namespace tezmo::ui
