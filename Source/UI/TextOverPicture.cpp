#include "UI/TextOverPicture.h"

#include "UI/Compositor/WindowBackdrop.h"
#include "UI/TextOnFill.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

namespace
{
    const juce::Identifier seeThroughProperty { "seeThrough" };

    bool paintsNothingUnder (const juce::Component& c)
    {
        if (dynamic_cast<const juce::Viewport*> (&c) != nullptr || dynamic_cast<const juce::Slider*> (&c) != nullptr)
            return true;
        // A viewport's content sits in a holder of the viewport's own.
        if (dynamic_cast<const juce::Viewport*> (c.getParentComponent()) != nullptr)
            return true;
        const auto* marked = c.getProperties().getVarPointer (seeThroughProperty);
        return marked != nullptr && (bool) *marked;
    }

    // Around the text's lines, so that the plate reads as a backing rather than a highlight.
    constexpr float plateMarginX = 4.0f, plateMarginY = 1.0f, plateCorner = 3.0f;
}

void markSeeThrough (juce::Component& component)
{
    component.getProperties().set (seeThroughProperty, true);
}

float pictureOpacityBehind (const juce::Component& component)
{
    const juce::Component* branch = &component;
    for (auto* p = component.getParentComponent(); p != nullptr; branch = p, p = p->getParentComponent())
    {
        // Behind the branch among the parent's children, the nearest first.
        for (int i = p->getIndexOfChildComponent (branch); --i >= 0;)
            if (const auto* backdrop = dynamic_cast<const PictureBackdrop*> (p->getChildComponent (i)))
                return juce::jlimit (0.0f, 1.0f, backdrop->getPictureOpacity());
        if (! paintsNothingUnder (*p))
            return 0.0f;
    }
    return 0.0f;
}

float textPlateOpacity (juce::Colour text, juce::Colour background, float pictureOpacity)
{
    const float opacity = juce::jlimit (0.0f, 1.0f, pictureOpacity);
    if (! (opacity > 0.0f))
        return 0.0f;

    const auto plate = background.withAlpha (1.0f);
    const auto target = juce::jmin (textOverPictureContrast, lowestContrast (text, { plate }));

    // Every picture's colour lies between black and white, and the window's backdrop runs from
    // its top colour to its bottom one: what shows lies as light as some point of the backdrop
    // under a black picture, or under a white one, or anywhere between.
    const auto top = WindowBackdrop::topColour (plate), bottom = WindowBackdrop::bottomColour (plate);
    const auto holds = [&] (float plateOpacity)
    {
        const auto shown = [&] (juce::Colour backdrop, juce::Colour picture)
        {
            return backdrop.overlaidWith (picture.withAlpha (opacity)).overlaidWith (plate.withAlpha (plateOpacity));
        };
        return lowestContrast (text, { Fill (shown (top, juce::Colours::black), shown (bottom, juce::Colours::black)),
                                       Fill (shown (top, juce::Colours::white), shown (bottom, juce::Colours::white)) })
            >= target;
    };

    // A fully opaque plate is the plain background, which always holds. Eight halvings reach the
    // step of an alpha byte.
    return juce::jmin (1.0f, leastShareThatHolds (holds, 8));
}

void drawFittedTextOverPicture (juce::Graphics& g, const juce::Component& owner, const juce::String& text,
                                juce::Rectangle<int> area, juce::Justification justification, int maximumLines,
                                float minimumHorizontalScale, juce::Colour colour)
{
    const auto picture = pictureOpacityBehind (owner);
    const auto background = juce::Colour (ThemePalette::getCurrent().bg);
    const auto plateOpacity = picture > 0.0f ? textPlateOpacity (colour, background, picture) : 0.0f;
    if (plateOpacity <= 0.0f || text.isEmpty() || area.isEmpty())
    {
        g.setColour (colour);
        g.drawFittedText (text, area, justification, maximumLines, minimumHorizontalScale);
        return;
    }

    // The same glyphs as drawFittedText lays out, with the plate under their lines.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (g.getCurrentFont(), text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), justification, maximumLines, minimumHorizontalScale);
    const auto lines = glyphs.getBoundingBox (0, -1, true).expanded (plateMarginX, plateMarginY);
    g.setColour (background.withAlpha (plateOpacity));
    g.fillRoundedRectangle (lines, plateCorner);

    g.setColour (colour);
    glyphs.draw (g);
}

} // namespace tezmo::ui
