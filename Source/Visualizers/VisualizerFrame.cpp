/*
 * Paints the card shared by the visualizer displays and supplies its body colours, so callers can
 * pick text colours against that same fill; both read the palette at each call.
 */
#include "Visualizers/VisualizerFrame.h"

#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

namespace tezmo::ui
{

void paintVisualizerFrame (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto& style = UiStyle::current;
    const auto body = visualizerFrameFill();

    g.setGradientFill (juce::ColourGradient (body.from, 0.0f, bounds.getY(), body.to, 0.0f, bounds.getBottom(), false));
    g.fillRoundedRectangle (bounds, style.cornerRadius);

    g.setColour (juce::Colour (palette.stroke));
    // Inset half a pixel so the outline stays within the bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), style.cornerRadius, style.borderWidth);
}

Fill visualizerFrameFill()
{
    const auto panel = juce::Colour (ThemePalette::getCurrent().panel);
    return { panel.brighter (0.02f), panel.darker (0.15f) };
}

} // namespace tezmo::ui
