#pragma once

#include <JuceHeader.h>

#include "UI/AccentRepaint.h"

namespace tezmo::ui
{

/** The sidebar's 20-dot level meter: a dot lights when either channel's peak is above its place
    on the scale. */
class DotVu : public juce::Component
{
public:
    AccentMark accentMark { *this };   // drawn in the accent colours

    float levelLeft = 0.0f, levelRight = 0.0f;
    void paint (juce::Graphics&) override;
};

} // namespace tezmo::ui
