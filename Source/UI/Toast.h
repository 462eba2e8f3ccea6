#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

namespace tezmo::ui
{

// A short notice over the main window. It owns its timer, so a toast that goes away early (with
// its window) takes the timer with it instead of leaving it pending.
class Toast : public juce::Label, private juce::Timer
{
public:
    // How long the toast stays, counted from when.
    enum class Countdown
    {
        fromNow,        // a reply to what the user just did
        fromFirstPaint  // a notice that may come while the window is hidden or busy: it stays its
                        // whole time on screen, and a click puts it away
    };

    // onExpired is called once, after durationMs, and may delete the toast.
    Toast (const juce::String& text, int durationMs, std::function<void (Toast&)> onExpired,
           Countdown countdown = Countdown::fromNow);

    using juce::Timer::isTimerRunning;
    using juce::Timer::getTimerInterval;

    void paint (juce::Graphics&) override;
    // A click puts a notice away; a right click offers to copy its whole text, or open the
    // folders it names, and leaves it up.
    void mouseUp (const juce::MouseEvent&) override;

    /** A notice whose lines do not show all of its text (a path shortened in its middle, a text
        cut at its end) has the whole text as its tooltip, a path wider than the tooltip broken
        after its slashes. */
    juce::String getTooltip() override;

    /** The framework's tooltip: its font's height (bold) and its widest line. */
    static constexpr float tooltipFontHeight = 13.0f;
    static constexpr int tooltipWidth = 400;

    /** What a right click on a notice offers: to copy its whole text, and to open each folder
        it names (a file's folder), that is there. */
    juce::PopupMenu getMenu() const;

    /** The notice's whole text, as its tooltip and its copy give it. */
    juce::String getWholeText() const;

    /** The files and folders the text names by their full paths (read up to a space, without the
        punctuation after them), each once. */
    static juce::StringArray pathsIn (const juce::String& text);

    // The lines a notice of the given width shows of the text, at most maxLines: broken between
    // words, never inside one, nor between a number and its unit ("4 MB"), nor inside a count of
    // what the text leaves out ("and 5 more"). A word wider than the line starts a line of its
    // own: a path broken after its slashes, anything still too wide cut at its end ("…"). A text
    // longer than the lines has its paths shortened in their middles to a line each; if it is
    // still too long, its last count of what it leaves out, with what follows it, is its last
    // lines, whole, and what comes before is cut to the lines left, ending in "…".
    static juce::StringArray linesFor (const juce::String& text, int width);

    // The height that shows those lines.
    static int heightFor (const juce::String& text, int width);

    static constexpr int maxLines = 8;

    // The longest a notice stays on screen, however long its text.
    static constexpr int maxOnScreenMs = 20000;

    bool isNotice() const noexcept { return countdown == Countdown::fromFirstPaint; }

    /** The text it was made with, without the count of repeats. */
    const juce::String& getToldText() const noexcept { return told; }

    /** The same text told again: counted in the text ("... (3×)"), and its time starts again. */
    void repeat();

    /** A notice that has been on screen for givesWayAfterMs: a newer one may take its place. */
    bool canGiveWay() const noexcept;

    /** Taken off screen to wait again: its time stops until it is painted again. */
    void stopCounting();

    /** Newer notices wait for its place: it goes once it has been on screen for givesWayAfterMs
        (from its first paint, if it has not been painted yet). */
    void leaveOnceSeen();

    // The widest a notice may be.
    int maxWidth = 0;

    // How long a notice stays on screen at least before a newer one may take its place.
    int givesWayAfterMs = 0;

    // When it was last put on screen (the millisecond counter); meaningful while it is counting.
    juce::uint32 onScreenSinceMs = 0;

private:
    void timerCallback() override;
    int seenMs() const noexcept;   // how long it has been on screen, over every time it was

    juce::String told;
    int timesTold = 1;
    int durationMs;
    Countdown countdown;
    bool counting = false;
    int seenBeforeMs = 0;          // on screen before it was last sent back to wait
    int timerFromSeenMs = 0;       // how long it had been seen when its time last started
    std::function<void (Toast&)> expired;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};

/** The toasts shown over one component. Each goes when it expires; those still up when the stack
    goes (with its component) are freed with it, timer and all. */
class ToastStack
{
public:
    explicit ToastStack (juce::Component& owner) : owner (owner) {}

    /** Shows text centred over the owner, at most maxWidth wide, in front of its other children. */
    void show (const juce::String& text, int maxWidth, int durationMs);

    /** Shows a notice the user must not miss (a save that failed, settings that cannot be shown):
        every line of it, at most maxWidth wide, in the lower part of the owner where a dialog
        centred on the window does not cover it, above the notices already shown. It stays at
        least durationMs, longer for a long text up to Toast::maxOnScreenMs, counted only while it
        is on screen; a click puts it away.

        A text already shown or waiting is not shown twice: the notice counts it (one on screen
        becomes the newest). At most maxNotices are shown, and none past the owner's top. No
        notice is put away before it has been on screen a while (givesWayAfterMs): a newer one
        waits for the oldest to have been seen, then takes its place. So every notice told is
        seen, also the many told before the window first shows. Past maxWaiting waiting, the
        newest merge into one that says how many more there were. */
    void showNotice (const juce::String& text, int maxWidth, int durationMs);

    /** Takes the notices told with this text (counted repeats included) off screen and out of
        those waiting: a later notice said what they said, where they are now. */
    void withdrawNotice (const juce::String& text);

    /** Places the notices again (after the owner's size changed), the oldest lowest, bringing in
        those that wait while there is room; while they would not fit in the lower half of the
        owner, the newest go back to wait (or the oldest go, once seen). */
    void layoutNotices();

    static constexpr int maxNotices = 3;
    static constexpr int maxWaiting = 10;

    std::vector<std::unique_ptr<Toast>> shown;
    std::vector<std::unique_ptr<Toast>> waiting;   // notices told, not on screen yet, oldest first

private:
    void remove (Toast&);
    void eraseShown (Toast&);
    int numNotices() const;
    Toast* oldestNotice() const;
    void bringInWaiting();
    void fitNotices();
    std::unique_ptr<Toast> makeNotice (const juce::String& text, int maxWidth, int durationMs);
    static juce::String moreNoticesText (int count);

    juce::Component& owner;
    Toast* more = nullptr;        // the notice counting those past maxWaiting, while it is up
    int moreCount = 0;
    juce::String lastMerged;      // told again, it is not counted again
};

} // namespace tezmo::ui
