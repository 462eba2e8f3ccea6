#include "SmoothViewport.h"

namespace tezmo::ui
{

namespace
{
    constexpr int frameMs = 16;
    constexpr double burstGapMs = 200.0;      // a longer pause starts a new wheel gesture
    constexpr double fastWheelMs = 40.0;      // events closer than this scroll at once
    constexpr float pixelsPerWheelUnit = 100.0f;
}

SmoothViewport::SmoothViewport()
{
    setScrollBarThickness (10);
    setScrollOnDragMode (ScrollOnDragMode::all);
    addMouseListener (&wheelToPage, true);
}

void SmoothViewport::WheelToPage::mouseEnter (const juce::MouseEvent& e)
{
    // The control or one of its parts (a slider's text box) is under the pointer.
    for (auto* c = e.eventComponent; c != nullptr && c != &viewport; c = c->getParentComponent())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (c))
            slider->setScrollWheelEnabled (false);
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (c))
            combo->setScrollWheelEnabled (false);
    }
}

SmoothViewport::~SmoothViewport()
{
    removeMouseListener (&wheelToPage);
    stopTimer();
}

int SmoothViewport::getMaxViewY() const
{
    if (auto* content = getViewedComponent())
        return content->getHeight() - getMaximumVisibleHeight();

    return 0;
}

void SmoothViewport::stopAnimation()
{
    stopTimer();
    targetY = -1;
}

void SmoothViewport::scrollToTop()
{
    stopAnimation();
    setViewPosition (getViewPositionX(), 0);
}

bool SmoothViewport::animateWheel (float deltaY, double nowMs)
{
    const auto maxY = getMaxViewY();
    if (getViewedComponent() == nullptr || maxY <= 0)
        return false;

    const auto interval = nowMs - lastWheelMs;
    lastWheelMs = nowMs;
    averageIntervalMs = interval < burstGapMs ? 0.7 * averageIntervalMs + 0.3 * interval
                                              : 1000.0;

    if (averageIntervalMs < fastWheelMs)
    {
        stopAnimation();
        return false;
    }

    // Notches given while moving add to the pending target, not to where the view is now.
    const auto base = targetY >= 0 ? targetY : getViewPositionY();
    const auto step = (int) (deltaY * pixelsPerWheelUnit);
    targetY = juce::jlimit (0, maxY, base - step);

    if (! isTimerRunning())
        startTimer (frameMs);

    return true;
}

void SmoothViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! animateWheel (wheel.deltaY, juce::Time::getMillisecondCounterHiRes()))
        juce::Viewport::mouseWheelMove (e, wheel);
}

void SmoothViewport::viewedComponentChanged (juce::Component* page)
{
    // Pages, like the framework's holder around them, leave their empty parts to whatever lies
    // beneath, which is not inside the viewport. The holder takes them instead, so the wheel over
    // a gap scrolls the page just as over a label.
    if (page != nullptr)
        if (auto* holder = page->getParentComponent())
            holder->setInterceptsMouseClicks (true, true);
}

void SmoothViewport::stepAnimation()
{
    if (targetY < 0 || getViewedComponent() == nullptr)
    {
        stopAnimation();
        return;
    }

    // The page may have shrunk since the target was set; a target out of reach would keep the
    // animation running for ever.
    targetY = juce::jlimit (0, juce::jmax (0, getMaxViewY()), targetY);

    const auto y = getViewPositionY();
    auto next = y + (targetY - y) / 2;
    if (std::abs (targetY - next) <= 1)
        next = targetY;

    setViewPosition (getViewPositionX(), next);

    const auto reached = getViewPositionY();
    if (reached == targetY || reached == y)
        stopAnimation();
}

} // namespace tezmo::ui
