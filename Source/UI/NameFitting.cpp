/*
 * Makes a combo box's one-line text fit its label by shortening the names inside it in the middle,
 * and keeps the saved-but-absent device name as a property on the box. comboBoxText builds the
 * whole line from the label's text and the missing name, then fitByShorteningNames trims it to the
 * label's text area in the label's font. The text label's tooltip runs the same computation again,
 * so it shows the whole line exactly when the box shows a shortened one. setMissingChoice repaints
 * the box, so the next paint picks up the new name.
 */
#include "UI/NameFitting.h"

#include "UI/CaptionFonts.h"

#include <algorithm>
#include <vector>

namespace tezmo::ui
{

namespace
{
    const juce::String ellipsis = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const juce::Identifier missingChoiceProperty { "missingChoice" };

    juce::String shortenedName (const juce::String& name, int keep)
    {
        if (keep >= name.length())
            return name;
        // keep counts the characters kept around the ellipsis, with the head taking the odd one:
        // "ABCDEFGH" with keep 5 gives head 3, tail 2, so "ABC…GH".
        const int head = (keep + 1) / 2;
        return name.substring (0, head) + ellipsis + name.substring (name.length() - (keep - head));
    }
}

juce::String fitByShorteningNames (const juce::String& text, const juce::StringArray& names, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat (text) <= width || names.isEmpty())
        return text;

    std::vector<int> keep;
    for (const auto& name : names)
        keep.push_back (name.length());

    const auto build = [&]
    {
        juce::String shortened;
        int from = 0;
        for (int i = 0; i < names.size(); ++i)
        {
            // An empty name is skipped, since indexOf would match it anywhere. A name not found
            // leaves from where it was, so the next name is searched from the same place.
            const int at = names[i].isEmpty() ? -1 : text.indexOf (from, names[i]);
            if (at < 0)
                continue;
            shortened << text.substring (from, at) << shortenedName (names[i], keep[(size_t) i]);
            from = at + names[i].length();
        }
        return shortened + text.substring (from);
    };

    for (;;)
    {
        const auto shortened = build();
        if (font.getStringWidthFloat (shortened) <= width)
            return shortened;
        // The longest name gives a character; a name keeps two at least, around its ellipsis.
        auto longest = std::max_element (keep.begin(), keep.end());
        // Every pass lowers one count by one, so the loop ends. A line that still does not fit
        // once every name is down to two characters is returned too wide.
        if (longest == keep.end() || *longest <= 2)
            return shortened;
        --*longest;
    }
}

void setMissingChoice (juce::ComboBox& box, const juce::String& savedName)
{
    // An unchanged name returns early and costs no repaint. An empty name removes the property, so
    // getMissingChoice reads an empty string again.
    if (getMissingChoice (box) == savedName)
        return;
    if (savedName.isEmpty())
        box.getProperties().remove (missingChoiceProperty);
    else
        box.getProperties().set (missingChoiceProperty, savedName);
    box.repaint();
}

juce::String getMissingChoice (const juce::ComboBox& box)
{
    return box.getProperties()[missingChoiceProperty].toString();
}

juce::Rectangle<int> comboBoxTextArea (const juce::Label& textLabel)
{
    const auto border = textLabel.getBorderSize();
    return textLabel.getLocalBounds().withTrimmedLeft (border.getLeft()).withTrimmedRight (border.getRight());
}

ComboBoxText comboBoxText (const juce::ComboBox& box, const juce::Label& textLabel)
{
    const auto missing = getMissingChoice (box);
    const auto chosen = textLabel.getText();
    juce::String whole;
    juce::StringArray names;
    if (chosen.isNotEmpty())
    {
        // The entry in its place, then the saved device that is away.
        whole = chosen;
        names.add (chosen);
        if (missing.isNotEmpty() && missing != chosen)
        {
            whole << " (" << missing << " not found)";
            names.add (missing);
        }
    }
    else
    {
        whole = box.getTextWhenNothingSelected();
        // With nothing chosen, only the missing name is shortened when the placeholder text
        // contains it; otherwise the whole placeholder counts as the name.
        names.add (missing.isNotEmpty() && whole.contains (missing) ? missing : whole);
    }
    return { whole, fitByShorteningNames (whole, names, labelFont (textLabel), (float) comboBoxTextArea (textLabel).getWidth()) };
}

juce::String ComboBoxTextLabel::getTooltip()
{
    auto* box = dynamic_cast<juce::ComboBox*> (getParentComponent());
    if (box == nullptr)
        return juce::Label::getTooltip();
    // The box's own tooltip: the framework copies a text label's tooltip into the one that
    // replaces it at a look-and-feel change, which would keep a whole text shown then for good.
    const auto own = box->juce::SettableTooltipClient::getTooltip();
    const auto text = comboBoxText (*box, *this);
    // An unshortened text adds nothing, so the tooltip is just the box's own one.
    if (text.shown == text.whole)
        return own;
    return own.isEmpty() ? text.whole : text.whole + "\n" + own;
}

} // namespace tezmo::ui
