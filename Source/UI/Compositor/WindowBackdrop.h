#pragma once

#include <JuceHeader.h>

#include <vector>

namespace tezmo::ui
{

/** The main window's backdrop: the theme's background as a vertical gradient, a touch lighter at
    the top. The gradient's colour per row is worked out once per colour and height and drawn as
    bands of solid rows: a gradient over the whole window on every repaint was the largest single
    cost of a colour-cycling frame, whose colours leave the background alone. The pixels are the
    gradient's own. Message thread only. */
class WindowBackdrop
{
public:
    void paint (juce::Graphics& g, int width, int height, juce::Colour background);

    /** The gradient's colours at the top and at the bottom for a background colour. */
    static juce::Colour topColour (juce::Colour background) { return background.brighter (0.015f); }
    static juce::Colour bottomColour (juce::Colour background) { return background.darker (0.2f); }

private:
    struct Band
    {
        int top = 0, height = 0;
        juce::Colour colour;
    };

    std::vector<Band> bands;
    juce::Colour builtFor;
    int builtForHeight = -1;
};

} // namespace tezmo::ui
