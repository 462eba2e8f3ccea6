/*
 * Shows the combo box's list itself so that every choice comes back here. showPopup copies the
 * root menu, ticks the selected item and opens the copy asynchronously. chooseFromList then calls
 * onChange when the item already shown is picked again, and selects the item otherwise.
 */
#include "UI/RepeatChoiceComboBox.h"

namespace tezmo::ui
{

void RepeatChoiceComboBox::showPopup()
{
    // As the framework's list, with a callback of our own that also hears the shown item chosen.
    auto menu = *getRootMenu();
    const auto selectedId = getSelectedId();

    if (menu.getNumItems() > 0)
    {
        for (juce::PopupMenu::MenuItemIterator iterator (menu, true); iterator.next();)
        {
            auto& item = iterator.getItem();
            // Items with id 0, such as separators and headers, are left unticked.
            if (item.itemID != 0)
                item.isTicked = item.itemID == selectedId;
        }
    }
    else
    {
        // An empty list shows a single disabled item.
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    juce::Label* label = nullptr;
    for (auto* child : getChildren())
        if ((label = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    auto& lf = getLookAndFeel();
    menu.setLookAndFeel (&lf);
    auto options = label != nullptr ? lf.getOptionsForComboBoxPopupMenu (*this, *label)
                                    : juce::PopupMenu::Options().withTargetComponent (this);

    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<RepeatChoiceComboBox> (this)] (int result)
    {
        // The box may be deleted while its menu is open.
        if (safe == nullptr)
            return;
        safe->hidePopup();
        // A result of 0 means the menu was dismissed without a choice.
        if (result != 0)
            safe->chooseFromList (result);
    });
}

void RepeatChoiceComboBox::chooseFromList (int itemId)
{
    if (itemId == getSelectedId())
    {
        if (onChange)
            onChange();
        return;
    }
    setSelectedId (itemId);
}

} // namespace tezmo::ui
