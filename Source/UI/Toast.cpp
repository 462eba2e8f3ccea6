#include "UI/Toast.h"

#include "UI/ThemePalette.h"

namespace tezmo::ui
{

Toast::Toast (const juce::String& text, int durationMs, std::function<void (Toast&)> onExpired)
    : juce::Label (juce::String(), text), expired (std::move (onExpired))
{
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::backgroundColourId, juce::Colour (0xee121212));
    // The theme's text where it reads on the dark backing (dark themes); a light theme's text is
    // dark, so its light background colour is used instead.
    const auto& palette = ThemePalette::getCurrent();
    const auto ink = juce::Colour (palette.text), paper = juce::Colour (palette.bg);
    setColour (juce::Label::textColourId, ink.getPerceivedBrightness() >= paper.getPerceivedBrightness() ? ink : paper);
    startTimer (juce::jmax (1, durationMs));
}

void Toast::paint (juce::Graphics& g)
{
    // The look-and-feel draws labels without a background; a toast needs its backing to be read
    // over the page.
    g.fillAll (findColour (juce::Label::backgroundColourId));
    juce::Label::paint (g);
}

void Toast::timerCallback()
{
    stopTimer();
    // Taken out first: the call may delete this toast, and with it the member.
    const auto callback = std::move (expired);
    if (callback)
        callback (*this);
}

void ToastStack::show (const juce::String& text, int maxWidth, int durationMs)
{
    auto toast = std::make_unique<Toast> (text, durationMs, [this] (Toast& expired)
    {
        shown.erase (std::remove_if (shown.begin(), shown.end(), [&] (const auto& t) { return t.get() == &expired; }),
                     shown.end());
    });

    const int w = juce::jmin (maxWidth, owner.getWidth() - 40);
    toast->setBounds ((owner.getWidth() - w) / 2, (owner.getHeight() - 40) / 2, juce::jmax (0, w), 40);
    owner.addAndMakeVisible (*toast);
    toast->toFront (false);
    shown.push_back (std::move (toast));
}

} // namespace tezmo::ui
