#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

// The scrolling frame of a tab page. A slowly turned wheel (notch by notch) glides to its target;
// quickly arriving wheel events (a spinning wheel, a touchpad) scroll at once as usual, since an
// animation would only lag behind them. The wheel always scrolls the page: sliders and combo
// boxes inside it change by dragging, clicking and typing, never by a wheel turned over them on
// the way down the page.
class SmoothViewport : public juce::Viewport,
                       private juce::Timer
{
public:
    SmoothViewport();
    ~SmoothViewport() override;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void viewedComponentChanged (juce::Component*) override;

    // The animated part of wheel handling, for a vertical wheel delta arriving at nowMs on the
    // high-resolution millisecond clock. True when the event was taken for an animation; false
    // when it is left to the framework's immediate scrolling.
    bool animateWheel (float deltaY, double nowMs);

    // One animation step (runs every 16 ms while animating).
    void stepAnimation();

    // The width a page inside is laid out at: what is left beside the vertical scroll bar, so the
    // bar never covers the page's right edge and no horizontal bar is needed for it.
    int getPageWidth() const                      { return juce::jmax (0, getWidth() - getScrollBarThickness()); }

    // Shows the page from its top at once, ending a glide still under way.
    void scrollToTop();

    // Where the animation is heading, or -1 when idle.
    int getTargetY() const noexcept               { return targetY; }
    bool isAnimating() const                      { return isTimerRunning(); }
    double getAverageIntervalMs() const noexcept  { return averageIntervalMs; }

private:
    void timerCallback() override                 { stepAnimation(); }

    // Switches the wheel off on each value control inside the page as the pointer reaches it,
    // before any wheel event can: controls added later (rebuilt rows) are covered too.
    struct WheelToPage : juce::MouseListener
    {
        explicit WheelToPage (SmoothViewport& v) : viewport (v) {}
        void mouseEnter (const juce::MouseEvent&) override;
        SmoothViewport& viewport;
    };

    WheelToPage wheelToPage { *this };
    int getMaxViewY() const;
    void stopAnimation();

    int targetY = -1;
    double lastWheelMs = 0.0;
    double averageIntervalMs = 1000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmoothViewport)
};

} // namespace tezmo::ui
