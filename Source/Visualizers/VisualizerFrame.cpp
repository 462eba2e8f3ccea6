#include "Visualizers/VisualizerFrame.h"

#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

namespace tezmo::ui
{

void paintVisualizerFrame (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto& style = UiStyle::current;
    const auto panel = juce::Colour (palette.panel);

    g.setGradientFill (juce::ColourGradient (panel.brighter (0.02f), 0.0f, bounds.getY(),
                                             panel.darker (0.15f), 0.0f, bounds.getBottom(), false));
    g.fillRoundedRectangle (bounds, style.cornerRadius);

    g.setColour (juce::Colour (palette.stroke));
    g.drawRoundedRectangle (bounds.reduced (0.5f), style.cornerRadius, style.borderWidth);
}

} // namespace tezmo::ui
