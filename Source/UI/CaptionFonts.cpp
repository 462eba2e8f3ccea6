#include "UI/CaptionFonts.h"

#include "UI/UiStyle.h"

#include <cmath>

namespace tezmo::ui
{

juce::Font labelFont (const juce::Label& label)
{
    auto font = label.getFont();
    font.setHeight (font.getHeight() * UiStyle::current.fontScale);
    return font;
}

juce::Font toggleCaptionFont()
{
    return juce::Font (13.0f * UiStyle::current.fontScale);
}

namespace
{
    // Whole: the fitted text is drawn unsqueezed when it is no wider than its room.
    int wholeWidthOf (const juce::Font& font, const juce::String& text)
    {
        return (int) std::ceil (font.getStringWidthFloat (text)) + 1;
    }
}

int wholeCaptionWidth (const juce::Label& label)
{
    return wholeWidthOf (labelFont (label), label.getText());
}

int wholeCaptionWidth (const juce::ToggleButton& toggle)
{
    return toggleCaptionLeft + wholeWidthOf (toggleCaptionFont(), toggle.getButtonText());
}

} // namespace tezmo::ui
