#include "App/HeaderBar.h"

#include <cmath>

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

    // The hint and the typed text in the middle of the row's height, not at its top.
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setIndents (searchBox.getLeftIndent(), 0);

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
    advancedMode = on;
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
    // The search box keeps room for its whole hint; the extra buttons share what is left and are
    // not counted. "Import" shows on the Board alone but counts on every page, so that switching
    // pages never changes the smallest size; only Advanced Mode's tabs do.
    int width = getMinimumSearchWidth();
    for (const auto& slot : getSlots())
        if (advancedMode || (slot.component != &visualizerTabButton && slot.component != &themesTabButton))
            width += slot.width + slot.gap;
    return width;
}

int HeaderBar::getMinimumSearchWidth() const
{
    // The hint is drawn after the left indent, inside the border, in the box's font.
    const auto hintWidth = (int) std::ceil (searchBox.getFont().getStringWidthFloat (searchBox.getTextToShowWhenEmpty()));
    return juce::jmax (48, hintWidth + searchBox.getLeftIndent() + searchBox.getBorder().getLeftAndRight() + 2);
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
