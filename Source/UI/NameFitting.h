#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

/** One way to make a line with names in it fit (device names can be long, and a user cannot
    shorten them): the longest name loses a character from its middle at a time
    ("Long-Na…1234") until the line fits `width` in `font`; the words around the names stay
    whole. Unchanged when it fits, or has no name. Each name is looked for after the one before. */
juce::String fitByShorteningNames (const juce::String& text, const juce::StringArray& names, const juce::Font& font,
                                   float width);

/** A device list whose saved device is away names it beside the entry shown in its place
    ("system (jcdev not found)"), or alone where nothing is shown. Empty: names nothing. */
void setMissingChoice (juce::ComboBox& box, const juce::String& savedName);
juce::String getMissingChoice (const juce::ComboBox& box);

/** What a combo box shows in its box, on one line: the chosen item's name (with the missing
    choice, when there is one), or its text for nothing chosen; `shown` is that text fitted to
    the box's text area by fitByShorteningNames. */
struct ComboBoxText
{
    juce::String whole, shown;
};
ComboBoxText comboBoxText (const juce::ComboBox& box, const juce::Label& textLabel);

/** Where the combo box's text is drawn, within its text label: inside the label's borders. */
juce::Rectangle<int> comboBoxTextArea (const juce::Label& textLabel);

/** The text label of every combo box (the look-and-feel makes it): its tooltip is the box's whole
    text while the box shows it shortened, before the box's own tooltip. */
class ComboBoxTextLabel : public juce::Label
{
public:
    juce::String getTooltip() override;
};

} // namespace tezmo::ui
