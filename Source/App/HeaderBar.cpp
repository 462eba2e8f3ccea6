#include "App/HeaderBar.h"

namespace tezmo::ui
{

void HeaderBar::build (juce::Component& window, std::function<void (int)> selectTab)
{
    // In this order, which is the order the keyboard focus moves in.
    for (auto* c : std::initializer_list<juce::Component*> {
             &searchBox, &stopAllSoundsButton, &importButton, &fxRackTabButton, &boardTabButton, &settingsTabButton,
             &visualizerTabButton, &modsTabButton, &synthTabButton, &themesTabButton, &ttsTabButton })
        window.addAndMakeVisible (c);
    setAdvancedMode (false);

    const auto buttons = getTabButtons();
    for (int i = 0; i < (int) buttons.size(); ++i)
        buttons[(size_t) i]->onClick = [selectTab, i] { selectTab (i); };
}

std::array<juce::TextButton*, 8> HeaderBar::getTabButtons()
{
    return { &boardTabButton, &fxRackTabButton, &settingsTabButton, &visualizerTabButton,
             &modsTabButton, &synthTabButton, &themesTabButton, &ttsTabButton };
}

void HeaderBar::showSelectedTab (int index)
{
    const auto buttons = getTabButtons();
    for (int i = 0; i < (int) buttons.size(); ++i)
        buttons[(size_t) i]->setToggleState (i == index, juce::dontSendNotification);
}

void HeaderBar::setAdvancedMode (bool on)
{
    visualizerTabButton.setVisible (on);
    themesTabButton.setVisible (on);
}

std::vector<HeaderBar::Slot> HeaderBar::getSlots()
{
    return { { &visualizerTabButton, 82, 6 }, { &themesTabButton, 72, 6 }, { &modsTabButton, 72, 6 },
             { &settingsTabButton, 82, 6 },   { &synthTabButton, 72, 6 },  { &boardTabButton, 82, 6 },
             { &fxRackTabButton, 82, 6 },     { &ttsTabButton, 62, 14 },   { &stopAllSoundsButton, 130, 12 },
             { &importButton, 80, 12 } };
}

int HeaderBar::getMinimumWidth()
{
    // The search box keeps the room it has at the default size with every control shown; the
    // extra buttons share what is left and are not counted.
    constexpr int minimumSearchWidth = 48;

    int width = minimumSearchWidth;
    for (const auto& slot : getSlots())
        width += slot.width + slot.gap;
    return width;
}

void HeaderBar::layout (juce::Rectangle<int> row, const std::vector<juce::Button*>& extraButtons)
{
    for (const auto& slot : getSlots())
    {
        if (! slot.component->isVisible())
            continue;
        slot.component->setBounds (row.removeFromRight (slot.width));
        row.removeFromRight (slot.gap);
    }

    // 8 pixels a character plus 24, within what is left.
    for (auto* button : extraButtons)
    {
        const int wanted = juce::jlimit (60, 140, 8 * button->getButtonText().length() + 24);
        button->setBounds (row.removeFromRight (juce::jmin (wanted, row.getWidth())));
        row.removeFromRight (juce::jmin (8, row.getWidth()));
    }
    searchBox.setBounds (row);
}

} // namespace tezmo::ui
