#include "UI/Toast.h"

#include "UI/TextOnFill.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

namespace
{
    constexpr int noticeMargin = 10;  // around a notice's text
    constexpr int noticeGap = 8;      // between notices
    constexpr int noticeBottom = 48;  // between the lowest notice and the owner's bottom edge

    juce::Font noticeFont() { return juce::Font (15.0f); }
}

Toast::Toast (const juce::String& text, int duration, std::function<void (Toast&)> onExpired, Countdown when)
    : juce::Label (juce::String(), text), told (text), durationMs (juce::jmax (1, duration)), countdown (when),
      expired (std::move (onExpired))
{
    setJustificationType (juce::Justification::centred);
    // The theme's text where it reads on the dark backing (dark themes); a light theme's text is
    // dark, so its light background colour is used instead. The backing lets a little of the page
    // show through: it lies as light as itself over black or over white, or between.
    const auto backing = juce::Colour (0xee121212);
    setColour (juce::Label::backgroundColourId, backing);
    const auto& palette = ThemePalette::getCurrent();
    const auto shown = captionOnEither (Fill (juce::Colours::black.overlaidWith (backing), juce::Colours::white.overlaidWith (backing)),
                                        juce::Colour (palette.text), juce::Colour (palette.bg));
    // A fill that dark is read by a light text at the most: the backing itself never has to move.
    jassert (shown.fill.to == juce::Colours::white.overlaidWith (backing));
    setColour (juce::Label::textColourId, shown.caption);

    if (countdown == Countdown::fromNow)
    {
        counting = true;
        startTimer (durationMs);
    }
    else
    {
        setFont (noticeFont());
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
}

int Toast::heightFor (const juce::String& text, int width)
{
    juce::GlyphArrangement lines;
    lines.addFittedText (noticeFont(), text, 0.0f, 0.0f, (float) juce::jmax (1, width - 2 * noticeMargin), 10000.0f,
                         juce::Justification::centredTop, 1000, 1.0f);
    return (int) std::ceil (lines.getBoundingBox (0, -1, true).getHeight()) + 2 * noticeMargin;
}

void Toast::paint (juce::Graphics& g)
{
    // The look-and-feel draws labels without a background; a toast needs its backing to be read
    // over the page.
    g.fillAll (findColour (juce::Label::backgroundColourId));

    if (countdown == Countdown::fromNow)
    {
        juce::Label::paint (g);
        return;
    }

    // Painted means on screen: only now does its time start.
    if (! counting)
    {
        counting = true;
        onScreenSinceMs = juce::Time::getMillisecondCounter();
        startTimer (durationMs);
    }
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (noticeFont());
    g.drawFittedText (getText(), getLocalBounds().reduced (noticeMargin), juce::Justification::centred, 1000, 1.0f);
}

void Toast::repeat()
{
    ++timesTold;
    setText (told + " (" + juce::String (timesTold) + juce::String (juce::CharPointer_UTF8 ("\xc3\x97")) + ")",
             juce::dontSendNotification);
    // A notice not painted yet starts its whole time when it is.
    if (counting)
        startTimer (durationMs);
    repaint();
}

bool Toast::canGiveWay() const noexcept
{
    return counting && (int) (juce::Time::getMillisecondCounter() - onScreenSinceMs) >= givesWayAfterMs;
}

void Toast::leaveOnceSeen()
{
    durationMs = juce::jlimit (1, durationMs, givesWayAfterMs);
    if (counting)
        startTimer (juce::jmax (1, durationMs - (int) (juce::Time::getMillisecondCounter() - onScreenSinceMs)));
}

void Toast::mouseUp (const juce::MouseEvent&)
{
    if (countdown == Countdown::fromFirstPaint)
        timerCallback();
}

void Toast::timerCallback()
{
    stopTimer();
    // Taken out first: the call may delete this toast, and with it the member.
    const auto callback = std::move (expired);
    if (callback)
        callback (*this);
}

void ToastStack::remove (Toast& toast)
{
    eraseShown (toast);
    waiting.erase (std::remove_if (waiting.begin(), waiting.end(), [&] (const auto& t) { return t.get() == &toast; }), waiting.end());
    layoutNotices();
}

void ToastStack::eraseShown (Toast& toast)
{
    shown.erase (std::remove_if (shown.begin(), shown.end(), [&] (const auto& t) { return t.get() == &toast; }), shown.end());
}

void ToastStack::show (const juce::String& text, int maxWidth, int durationMs)
{
    auto toast = std::make_unique<Toast> (text, durationMs, [this] (Toast& expired) { remove (expired); });

    const int w = juce::jmin (maxWidth, owner.getWidth() - 40);
    toast->setBounds ((owner.getWidth() - w) / 2, (owner.getHeight() - 40) / 2, juce::jmax (0, w), 40);
    owner.addAndMakeVisible (*toast);
    toast->toFront (false);
    shown.push_back (std::move (toast));
}

int ToastStack::numNotices() const
{
    return (int) std::count_if (shown.begin(), shown.end(), [] (const auto& t) { return t->isNotice(); });
}

Toast* ToastStack::oldestNotice() const
{
    const auto oldest = std::find_if (shown.begin(), shown.end(), [] (const auto& t) { return t->isNotice(); });
    return oldest != shown.end() ? oldest->get() : nullptr;
}

void ToastStack::showNotice (const juce::String& text, int maxWidth, int durationMs)
{
    // Told again (a slider dragged over a setting that cannot be saved tells it at every step):
    // counted on the one shown, which moves up to be the newest, or on the one waiting.
    const auto sameText = [&] (const auto& t) { return t->isNotice() && t->getToldText() == text; };
    if (const auto same = std::find_if (shown.begin(), shown.end(), sameText); same != shown.end())
    {
        auto notice = std::move (*same);
        shown.erase (same);
        notice->repeat();
        notice->toFront (false);
        shown.push_back (std::move (notice));
        layoutNotices();
        return;
    }
    if (const auto same = std::find_if (waiting.begin(), waiting.end(), sameText); same != waiting.end())
    {
        (*same)->repeat();
        return;
    }

    // Time to read it: about fifteen characters a second, on top of a glance. Half of that at
    // least (and never less than asked) before a newer notice may take its place.
    const int readingMs = 4000 + 65 * text.length();
    auto toast = std::make_unique<Toast> (text, juce::jmax (durationMs, readingMs), [this] (Toast& expired) { remove (expired); },
                                          Toast::Countdown::fromFirstPaint);
    toast->maxWidth = maxWidth;
    toast->givesWayAfterMs = juce::jmax (durationMs, readingMs / 2);
    waiting.push_back (std::move (toast));
    layoutNotices();
}

void ToastStack::bringInWaiting()
{
    while (! waiting.empty())
    {
        if (numNotices() >= maxNotices)
        {
            // The oldest makes room once it has been seen; until then the rest wait, and it is
            // asked to go as soon as it has been.
            auto* oldest = oldestNotice();
            if (! oldest->canGiveWay())
            {
                oldest->leaveOnceSeen();
                return;
            }
            eraseShown (*oldest);
        }

        auto notice = std::move (waiting.front());
        waiting.erase (waiting.begin());
        owner.addAndMakeVisible (*notice);
        notice->toFront (false);
        shown.push_back (std::move (notice));
    }
}

void ToastStack::fitNotices()
{
    const auto widthOf = [this] (const Toast& notice)
    {
        return juce::jmax (0, juce::jmin (notice.maxWidth, owner.getWidth() - 40));
    };

    // Stacked upwards from the newest's place, the oldest lowest: while they reach past the top,
    // the oldest goes if it has been seen, else the newest waits again. One alone stays, cut at
    // the top if it is taller than the owner.
    for (;;)
    {
        int needed = noticeBottom, count = 0;
        for (const auto& notice : shown)
            if (notice->isNotice())
                needed += Toast::heightFor (notice->getText(), widthOf (*notice)) + (count++ > 0 ? noticeGap : 0);
        if (count <= 1 || needed <= owner.getHeight())
            break;

        auto* oldest = oldestNotice();
        if (oldest->canGiveWay())
        {
            eraseShown (*oldest);
            continue;
        }
        oldest->leaveOnceSeen();
        const auto newest = std::find_if (shown.rbegin(), shown.rend(), [] (const auto& t) { return t->isNotice(); });
        auto notice = std::move (*newest);
        shown.erase (std::next (newest).base());
        owner.removeChildComponent (notice.get());
        waiting.insert (waiting.begin(), std::move (notice));
    }

    int bottom = owner.getHeight() - noticeBottom;
    for (const auto& notice : shown)
    {
        if (! notice->isNotice())
            continue;
        const int w = widthOf (*notice);
        const int h = Toast::heightFor (notice->getText(), w);
        notice->setBounds ((owner.getWidth() - w) / 2, juce::jmax (0, bottom - h), w, h);
        bottom -= h + noticeGap;
    }
}

void ToastStack::layoutNotices()
{
    bringInWaiting();
    fitNotices();
}

} // namespace tezmo::ui
