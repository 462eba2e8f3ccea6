/*
 * Gives labels and text editors a text role, kept as an int component property, and derives their
 * colour from the current theme palette whenever it is read rather than storing a colour.
 * setTextRole and styleLabel set the role and labelTextColour reads it back, falling back to a
 * parent combo box's or slider's colour and then to the label's own. Placeholders keep their role
 * too, because their colour is fixed when set. After a palette change, refreshThemedComponents
 * walks the component tree, reapplies editor colours and placeholder colours, then repaints.
 */
#include "LookAndFeel.h"

#include "UI/Compositor/KeptImages.h"

namespace tezmo::ui
{

namespace
{
    // Made once: an Identifier built from text looks its name up in the global string pool,
    // and labels read their role on every paint.
    const juce::Identifier textRoleProperty { "textRole" };
    const juce::Identifier placeholderRoleProperty { "placeholderRole" };
}

// Picks the palette colour for the role, with the base text colour for TextRole::text, then
// adjusts it to read over the page through a per-role cache.
juce::Colour textRoleColour (TextRole role)
{
    const auto& p = ThemePalette::getCurrent();
    juce::uint32 colour = p.text;
    switch (role)
    {
        case TextRole::textDim: colour = p.textDim; break;
        case TextRole::accent:  colour = p.accent; break;
        case TextRole::danger:  colour = p.danger; break;
        case TextRole::text:    break;
    }

    // Labels are painted at every frame while colours cycle: the last answer for each role is
    // kept for as long as the colours it came from.
    struct Kept
    {
        juce::uint32 colour = 0, bg = 0, panel = 0, panelAlt = 0;
        juce::Colour shown;
        bool valid = false;
    };
    // Indexed by the role's value, so this covers role values 0 to 3.
    static std::array<Kept, 4> kept;
    auto& k = kept[(size_t) role];
    // The kept answer is reused only while the role's colour, bg, panel and panelAlt all match
    // what it was computed from; any change among them recomputes it.
    if (! k.valid || k.colour != colour || k.bg != p.bg || k.panel != p.panel || k.panelAlt != p.panelAlt)
        k = { colour, p.bg, p.panel, p.panelAlt, textOverThePage (juce::Colour (colour), p), true };
    return k.shown;
}

void setTextRole (juce::Label& label, TextRole role)
{
    label.getProperties().set (textRoleProperty, (int) role);
    // A colour set directly on the label is dropped, so the role alone decides, and the repaint
    // makes the change show.
    label.removeColour (juce::Label::textColourId);
    label.repaint();
}

bool hasTextRole (const juce::Label& label, TextRole role)
{
    const auto* value = label.getProperties().getVarPointer (textRoleProperty);
    // False when no role was ever set; the comparison is on the role's int value.
    return value != nullptr && (int) *value == (int) role;
}

void styleLabel (juce::Label& label, float height, bool bold, TextRole role, juce::Justification justification)
{
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    setTextRole (label, role);
    label.setJustificationType (justification);
}

void setPlaceholder (juce::TextEditor& editor, const juce::String& text, TextRole role)
{
    editor.getProperties().set (placeholderRoleProperty, (int) role);
    // The placeholder colour is fixed here; the stored role lets refreshThemedComponents recompute
    // it after a theme change.
    editor.setTextToShowWhenEmpty (text, textRoleColour (role));
}

juce::Colour labelTextColour (const juce::Label& label)
{
    // A role always wins, before any parent or label colour.
    if (const auto* role = label.getProperties().getVarPointer (textRoleProperty))
        return textRoleColour ((TextRole) (int) *role);

    // A label with no role that is the text part of a combo box or a slider takes its owner's text
    // colour.
    if (auto* box = dynamic_cast<const juce::ComboBox*> (label.getParentComponent()))
        return box->findColour (juce::ComboBox::textColourId);
    if (auto* slider = dynamic_cast<const juce::Slider*> (label.getParentComponent()))
        return slider->findColour (juce::Slider::textBoxTextColourId);

    return label.findColour (juce::Label::textColourId);
}

void refreshThemedComponents (juce::Component& root)
{
    // A std::function that captures itself by reference, because a lambda cannot call itself by
    // name.
    std::function<void (juce::Component&)> visit = [&visit] (juce::Component& c)
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
        {
            // Recolours the existing text; false leaves the editor's current typing colour as it
            // is.
            editor->applyColourToAllText (editor->findColour (juce::TextEditor::textColourId), false);
            if (const auto* role = editor->getProperties().getVarPointer (placeholderRoleProperty))
                editor->setTextToShowWhenEmpty (editor->getTextToShowWhenEmpty(), textRoleColour ((TextRole) (int) *role));
        }
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (root);
    repaintIncludingImages (root);
}

} // namespace tezmo::ui
