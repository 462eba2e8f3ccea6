#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

/** A combo box whose list reports every choice: picking the item already shown calls onChange
    again (the framework's combo box stays silent then). For lists whose items are actions, such
    as loading a preset, where choosing the same item again must act again. */
class RepeatChoiceComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    void showPopup() override;

    /** What choosing an item in the list does: a new item is selected (and notified as usual),
        the shown item calls onChange at once. */
    void chooseFromList (int itemId);
};

} // namespace tezmo::ui
