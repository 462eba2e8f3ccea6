#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

// Text drawn straight over the window's background picture has no panel of its own under it:
// over a bright (or, in a light theme, a dark) picture it would vanish. Such text lays a plate in
// the theme's background colour under itself, just opaque enough that the text keeps its contrast
// over any picture at the picture's opacity. Without a picture nothing changes: no plate is drawn.

/** A component that shows a picture behind the components in front of it among its siblings
    (the main window's background layer). */
class PictureBackdrop
{
public:
    virtual ~PictureBackdrop() = default;

    /** How much of the picture shows: 0 (none is shown) to 1. */
    virtual float getPictureOpacity() const = 0;
};

/** Marks a component that paints nothing under its children (a page's content, a row of
    controls): texts in it lie straight over whatever is behind it. */
void markSeeThrough (juce::Component& component);

/** The opacity of the picture that shows straight behind the component: that of the nearest
    PictureBackdrop behind it (a sibling behind it or behind one of its parents) when nothing
    between paints under it, else 0. Viewports (and the holder of their content) and sliders
    (under their value box) count as painting nothing; other components only when marked
    see-through. */
float pictureOpacityBehind (const juce::Component& component);

/** The contrast text keeps over a picture: the accessibility guidelines' figure for small text,
    or the text's own contrast on the plain background when that is lower. */
constexpr double textOverPictureContrast = 4.5;

/** The opacity of a plate in `background` (the theme's background colour) under text in `text`,
    such that the text keeps textOverPictureContrast over any picture shown at `pictureOpacity`
    over the window's backdrop: 0 when it keeps it without a plate, 1 at most. */
float textPlateOpacity (juce::Colour text, juce::Colour background, float pictureOpacity);

/** Draws text as Graphics::drawFittedText does, in the colour given and the graphics' font; when
    a picture shows straight behind `owner`, it first lays the plate (see textPlateOpacity) under
    the lines of text, a little wider than them and cut to `owner`'s bounds. */
void drawFittedTextOverPicture (juce::Graphics& g, const juce::Component& owner, const juce::String& text,
                                juce::Rectangle<int> area, juce::Justification justification, int maximumLines,
                                float minimumHorizontalScale, juce::Colour colour);

} // namespace tezmo::ui
