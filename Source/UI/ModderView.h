#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

/** The in-app element inspector for mod and theme authors: a transparent layer over the whole
    main window. Hovering outlines the component under the pointer and names its class, a click
    pins it and shows its details and parents, Esc unpins. It changes nothing it inspects. */
class ModderView : public juce::Component
{
public:
    /** The view inspects owner's tree; the owner adds it as its child. */
    explicit ModderView (juce::Component& owner);

    /** The deepest visible component under p (in root's coordinates), by bounds alone (hit tests
        and click settings are ignored); root itself when nothing is there. skip is passed over,
        and so is every direct child of root that covers all of root (full-window layers such as
        the background and the jellyfish), so that the pages below them can be reached. */
    static juce::Component* findComponentAt (juce::Component* root, juce::Point<int> p, juce::Component* skip);

    /** Outlines the target's bounds, converted into the owner's coordinates. */
    void drawOutline (juce::Graphics&, juce::Component* target, juce::Colour, float thickness);

    /** The details panel's lines for a component: class, name, bounds, state, type-specific lines
        and its chain of parents up to the owner (at most 12). */
    juce::StringArray describe (juce::Component& target) const;

    juce::Component* getHovered() const { return hovered.getComponent(); }
    juce::Component* getPinned() const { return pinned.getComponent(); }
    juce::Rectangle<int> getPanelBounds() const { return panelBounds; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr const char* headerText =
        "MODDER VIEW, hover to inspect, click to pin, Esc to unpin, Ctrl+Shift+M to exit";

private:
    void paintPanel (juce::Graphics&, juce::Component& target);
    void paintHoverLabel (juce::Graphics&, juce::Component& target);

    juce::Component& owner;
    juce::Component::SafePointer<juce::Component> hovered, pinned;
    juce::Rectangle<int> panelBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModderView)
};

} // namespace tezmo::ui
