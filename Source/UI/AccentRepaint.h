#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

// Colour cycling moves only the accent colours (accent, accentDim, accentGlow) many times a
// second. Repainting the whole window for each frame costs far more than repainting what is drawn
// in them: these helpers find that.

/** A component that draws some of its parts in the accent colours and knows where they are. */
class AccentPainter
{
public:
    virtual ~AccentPainter() = default;
    /** Repaints (at least) every part of the component, its children included, that is drawn in
        the accent colours. */
    virtual void repaintAccentParts() = 0;
};

/** Marks a component whose whole area may be drawn in the accent colours. */
void markAccentPainter (juce::Component& component);

/** A member that marks its component, for classes drawn in the accent colours all over. */
struct AccentMark
{
    explicit AccentMark (juce::Component& owner) { markAccentPainter (owner); }
};

/** Repaints everything under the root (the root's own painting not included) that is drawn in
    the accent colours: marked components and accent painters, and the framework's controls that
    the look-and-feel draws in them (sliders, combo boxes, scroll bars, links, ticked toggles,
    primary or ticked buttons, labels in the accent role, text boxes with the focus or a selection).
    Hidden components are skipped. */
void repaintAccentUsers (juce::Component& root);

} // namespace tezmo::ui
