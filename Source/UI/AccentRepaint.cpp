/*
 * Finds, under a root component, what must be repainted after a colour-cycling frame that moved
 * only the accent colours, so that each frame repaints those parts rather than the whole window. A
 * depth-first walk visits each visible child in turn. An AccentPainter repaints its own accent
 * parts, a child drawn in accent is repainted whole, and any other child is searched further down.
 */
#include "UI/AccentRepaint.h"

#include "UI/LookAndFeel.h"

namespace tezmo::ui
{

namespace
{
    const juce::Identifier accentPainterProperty ("tezmoAccentPainter");

    bool drawnInAccent (juce::Component& c)
    {
        // A component marked by markAccentPainter counts whole, whatever its type, before any type
        // test runs.
        if (c.getProperties()[accentPainterProperty])
            return true;
        if (dynamic_cast<juce::Slider*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr
            || dynamic_cast<juce::ScrollBar*> (&c) != nullptr || dynamic_cast<juce::HyperlinkButton*> (&c) != nullptr)
            return true;
        // A toggle uses the accent colours only while ticked.
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
            return toggle->getToggleState();
        if (auto* button = dynamic_cast<juce::TextButton*> (&c))
            return (bool) button->getProperties()["primary"] || button->getToggleState();
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            return hasTextRole (*label, TextRole::accent);
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
            return editor->hasKeyboardFocus (true) || ! editor->getHighlightedRegion().isEmpty();
        return false;
    }

    void repaintUnder (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible())
                continue;
            // The first two branches do not descend: their repaint already covers the component's
            // children.
            if (auto* painter = dynamic_cast<AccentPainter*> (child))
                painter->repaintAccentParts();
            else if (drawnInAccent (*child))
                child->repaint();
            else
                repaintUnder (*child);
        }
    }
}

void markAccentPainter (juce::Component& component)
{
    component.getProperties().set (accentPainterProperty, true);
}

void repaintAccentUsers (juce::Component& root)
{
    repaintUnder (root);
}

} // namespace tezmo::ui
