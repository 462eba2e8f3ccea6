#pragma once

#include <JuceHeader.h>

namespace tezmo
{

// The fourteen style values every painter reads at each paint. A plain value, always replaced
// whole (by applying a UI preset); the defaults are the "Default" preset.
struct UiStyle
{
    float cornerRadius = 10.0f;   // pixels
    float borderWidth = 1.0f;     // pixels
    bool gradientFills = true;
    float glowStrength = 1.0f;    // 0 = no glow
    float fontScale = 1.0f;
    bool glassPanels = false;
    float glassOpacity = 0.55f;   // 0..1
    float gradientAngle = 90.0f;  // degrees; 90 runs top to bottom
    bool pillShapes = false;
    float shadowStrength = 0.0f;  // 0 = no shadow
    bool scanlines = false;
    float grainAmount = 0.0f;     // 0 = no grain
    bool outerRing = false;
    float vignette = 0.0f;        // 0 = no vignette

    // The one style of the process, read on the message thread by every painter.
    static UiStyle current;

    bool operator== (const UiStyle& o) const noexcept
    {
        return cornerRadius == o.cornerRadius && borderWidth == o.borderWidth && gradientFills == o.gradientFills
            && glowStrength == o.glowStrength && fontScale == o.fontScale && glassPanels == o.glassPanels
            && glassOpacity == o.glassOpacity && gradientAngle == o.gradientAngle && pillShapes == o.pillShapes
            && shadowStrength == o.shadowStrength && scanlines == o.scanlines && grainAmount == o.grainAmount
            && outerRing == o.outerRing && vignette == o.vignette;
    }
    bool operator!= (const UiStyle& o) const noexcept { return ! operator== (o); }
};

inline UiStyle UiStyle::current {};

} // namespace tezmo
