/*
 * Paints 20 rounded dots across the width; dot i lights while either channel's level is above
 * i/20.
 */
#include "UI/DotVu.h"

#include "UI/ThemePalette.h"

namespace tezmo::ui
{

void DotVu::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    const float d = (float) getWidth() / 20.0f;

    for (int i = 0; i < 20; ++i)
    {
        const float t = (float) i / 20.0f;
        // Dots 18 and 19 take danger, 13 to 17 a fixed colour, the rest the accent; a level of 0.5
        // lights dots 0 to 9.
        juce::uint32 colour = t > 0.85f ? palette.danger : (t > 0.6f ? 0xffe6c93fu : palette.accent);
        if (! (levelLeft > t || levelRight > t))
            colour = palette.panelAlt;

        g.setColour (juce::Colour (colour));
        g.fillRoundedRectangle ((float) i * d + 1.0f, 0.0f, d - 2.0f, (float) getHeight(), 2.0f);
    }
}

} // namespace tezmo::ui
