/*
 * Turns pointer positions into an azimuth and azimuths back into a marker point, both taken from
 * the widget's centre on an orbit sized from its smaller side. A press or drag goes through
 * moveTo, which stores the azimuth, repaints and then reports it. paint places the marker with the
 * same mapping, so the marker lands in the pointer's direction.
 */
#include "Visualizers/VirtualHeadWidget.h"

#include "UI/ThemePalette.h"
#include "Visualizers/VisualizerFrame.h"

#include <cmath>

namespace tezmo::ui
{

namespace
{
    // The orbit's radius as a multiple of the head's.
    constexpr float orbitScale = 1.9f;

    // 22% of the smaller side: a 200 by 100 widget gets a head radius of 22 and an orbit of 41.8.
    float headRadius (float width, float height) { return 0.22f * juce::jmin (width, height); }
}

float VirtualHeadWidget::azimuthForPoint (float x, float y, float width, float height)
{
    // x is atan2's first argument and y is negated because screen y grows downwards, so straight
    // up gives 0, right of centre 90, left -90 and straight below 180.
    const double radians = std::atan2 ((double) x - width / 2.0, -((double) y - height / 2.0));
    return juce::jlimit (-180.0f, 180.0f, (float) juce::radiansToDegrees (radians));
}

juce::Point<float> VirtualHeadWidget::markerPosition (float degrees, float width, float height)
{
    const float orbit = orbitScale * headRadius (width, height);
    const float radians = juce::degreesToRadians (degrees);
    // The inverse of azimuthForPoint: 90 degrees gives the point orbit pixels right of centre, and
    // 0 the point orbit pixels above it.
    return { width / 2.0f + std::sin (radians) * orbit, height / 2.0f - std::cos (radians) * orbit };
}

juce::String VirtualHeadWidget::getValueText() const
{
    // The cast truncates toward zero, so 45.9 shows as 45 and -0.5 as 0.
    return juce::String ((int) azimuthDegrees) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

// A press alone jumps the marker; it need not be dragged.
void VirtualHeadWidget::mouseDown (const juce::MouseEvent& e) { moveTo (e.position); }
void VirtualHeadWidget::mouseDrag (const juce::MouseEvent& e) { moveTo (e.position); }

void VirtualHeadWidget::moveTo (juce::Point<float> position)
{
    azimuthDegrees = azimuthForPoint (position.x, position.y, (float) getWidth(), (float) getHeight());
    repaint();
    // Called on every drag step, not only on release; nothing is reported while no callback is
    // set.
    if (onAzimuthChanged)
        onAzimuthChanged (azimuthDegrees);
}

void VirtualHeadWidget::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto accent = juce::Colour (palette.accent);
    const auto stroke = juce::Colour (palette.stroke);
    const auto textDim = juce::Colour (palette.textDim);

    paintVisualizerFrame (g, getLocalBounds().toFloat());

    const float r = headRadius (w, h);
    const float cx = w / 2.0f, cy = h / 2.0f;
    const float orbit = orbitScale * r;

    g.setColour (stroke.withAlpha ((juce::uint8) 0x80));
    g.drawEllipse (cx - orbit, cy - orbit, 2.0f * orbit, 2.0f * orbit, 1.0f);

    // The head keeps its own colours whatever the theme.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a4a42), cx, cy - r,
                                             juce::Colour (0xff1c2620), cx, cy + r, false));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour (stroke);
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.2f);

    juce::Path nose;
    // The nose reaches from 0.95 to 1.35 radii above the centre, past the outline, marking the 0
    // degree direction.
    nose.addTriangle (cx - 0.18f * r, cy - 0.95f * r, cx + 0.18f * r, cy - 0.95f * r, cx, cy - 1.35f * r);
    g.setColour (accent.withAlpha ((juce::uint8) 0xb2));
    g.fillPath (nose);

    g.setColour (textDim);
    // The ears sit at both sides, straddling the outline from 0.85 to 1.15 radii out.
    g.fillEllipse (cx - 1.15f * r, cy - 0.25f * r, 0.3f * r, 0.5f * r);
    g.fillEllipse (cx + 0.85f * r, cy - 0.25f * r, 0.3f * r, 0.5f * r);

    g.setColour (dimTextOn ({ visualizerFrameFill() }, palette, smallPlainTextContrast));
    g.setFont (juce::Font (10.0f));
    const int labelY = (int) (cy - 7.0f);
    g.drawText ("L", juce::Rectangle<int> ((int) (cx - 2.3f * r), labelY, 16, 14), juce::Justification::centred);
    g.drawText ("R", juce::Rectangle<int> ((int) (cx + 1.5f * r), labelY, 16, 14), juce::Justification::centred);

    const auto p = markerPosition (azimuthDegrees, w, h);
    g.setColour (accent.withAlpha ((juce::uint8) 0x4c));
    // A 20 pixel translucent halo under a 12 pixel core shaded from white at its top left to the
    // accent.
    g.fillEllipse (p.x - 10.0f, p.y - 10.0f, 20.0f, 20.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, p.x - 6.0f, p.y - 6.0f,
                                             accent, p.x + 6.0f, p.y + 6.0f, true));
    g.fillEllipse (p.x - 6.0f, p.y - 6.0f, 12.0f, 12.0f);

    // The value text gets a bottom strip of 18 pixels, or the whole height if that is less.
    const float strip = juce::jmin (h, 18.0f);
    g.setColour (captionOnPanel (visualizerFrameFill(), palette).caption);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (getValueText(), juce::Rectangle<float> (0.0f, h - strip, w, strip), juce::Justification::centred);
}

} // namespace tezmo::ui
