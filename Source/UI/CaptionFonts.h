#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

// The fonts captions are drawn in, in the current UI style (its font scale included): a label's
// text, and a switch's caption, drawn from toggleCaptionLeft on. Layouts that give a caption the
// room its text takes measure it with these.
juce::Font labelFont (const juce::Label& label);
juce::Font toggleCaptionFont();
constexpr int toggleCaptionLeft = 48;

// The width in which a label, or a switch with its caption, shows its text whole (neither
// squeezed nor cut) in the current style.
int wholeCaptionWidth (const juce::Label& label);
int wholeCaptionWidth (const juce::ToggleButton& toggle);

} // namespace tezmo::ui
