#pragma once

#include <JuceHeader.h>

#include "UI/TextOnFill.h"

namespace tezmo::ui
{

/** The card behind the spectrum, goniometer, VU meters, radial spectrum and virtual head: a
    rounded rectangle with a faint top-to-bottom panel gradient and an outline, from the current
    palette and UI style. */
void paintVisualizerFrame (juce::Graphics& g, juce::Rectangle<float> bounds);

/** The colours of the frame's body, that the captions inside it are read on. */
Fill visualizerFrameFill();

} // namespace tezmo::ui
