#pragma once

#include <JuceHeader.h>

#include "UI/AccentRepaint.h"
#include <functional>

namespace tezmo::ui
{

/** A head seen from above with an orbit around it; the marker on the orbit shows an azimuth and
    follows the mouse (0 degrees straight ahead at the top, clockwise: 90 right, -90 left, 180 or
    -180 behind). The Visualizer tab shows one; the Settings page uses another as the RezaVedur
    placement control. */
class VirtualHeadWidget : public juce::Component
{
public:
    AccentMark accentMark { *this };   // drawn in the accent colours

    /** After a press or drag moved the marker; the new azimuth in degrees. */
    std::function<void (float degrees)> onAzimuthChanged;

    /** The azimuth shown, -180..180. Owners may set it directly and repaint. */
    float azimuthDegrees = 0.0f;

    /** The azimuth of a point of a w by h widget, clamped to -180..180. */
    static float azimuthForPoint (float x, float y, float width, float height);

    /** The value shown under the head: the whole degrees and a degree sign, e.g. "45°". */
    juce::String getValueText() const;

    /** The marker's centre for an azimuth, on the orbit of a w by h widget. */
    static juce::Point<float> markerPosition (float degrees, float width, float height);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void moveTo (juce::Point<float> position);
};

} // namespace tezmo::ui
