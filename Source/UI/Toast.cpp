#include "UI/Toast.h"

#include "UI/DesktopOpener.h"
#include "UI/TextOnFill.h"
#include "UI/ToastHost.h"
#include "UI/ThemePalette.h"

#include <vector>

namespace tezmo::ui
{

namespace
{
    constexpr int noticeMargin = 10;  // around a notice's text
    constexpr int noticeGap = 8;      // between notices
    constexpr int noticeBottom = 48;  // between the lowest notice and the owner's bottom edge
    constexpr int noticeLineHeight = 19;

    juce::Font noticeFont() { return juce::Font (15.0f); }

    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    bool isNumber (const juce::String& word)
    {
        const auto digits = word.trimCharactersAtStart ("(~<>");
        return digits.isNotEmpty() && juce::CharacterFunctions::isDigit (digits[digits.length() - 1])
               && digits.containsOnly ("0123456789.,");
    }

    bool isUnit (const juce::String& word)
    {
        static const juce::StringArray units { "B", "KB", "MB", "GB", "TB", "bytes", "ms", "s", "Hz", "kHz", "dB", "px", "%" };
        return units.contains (word.trimCharactersAtEnd (".,;:!?)"));
    }

    bool isAnd (const juce::String& word) { return word == "and" || word == "And"; }
    bool isMore (const juce::String& word) { return word.trimCharactersAtEnd (".,;:!?)") == "more"; }

    // "4 MB" read as "4" at a line's end and "MB" at the next one's start, and "and 5" and "more."
    // as two things: a number and the unit after it, and a count of what is left out ("and 5
    // more"), are one word to the line breaker.
    void keepNumbersWithTheirWords (juce::StringArray& words)
    {
        for (int i = words.size() - 2; i >= 0; --i)
        {
            if (isNumber (words[i]) && isUnit (words[i + 1]))
            {
                words.set (i, words[i] + juce::String::charToString ((juce::juce_wchar) 0xa0) + words[i + 1]);
                words.remove (i + 1);
            }
            else if (isNumber (words[i]) && isMore (words[i + 1]))
            {
                const bool withAnd = i > 0 && isAnd (words[i - 1]);
                const int first = withAnd ? i - 1 : i;
                words.set (first, (withAnd ? words[i - 1] + " " : juce::String()) + words[i] + " " + words[i + 1]);
                words.removeRange (first + 1, withAnd ? 2 : 1);
                i = first;
            }
        }
    }

    // Where the text's last count of what it leaves out ("and 37 more") begins, or -1. Only the
    // end of a long text is searched: a count far before it could not be shown with what follows.
    int closingCountStart (const juce::String& text)
    {
        constexpr int searched = 4096;
        const int from = juce::jmax (0, text.length() - searched);
        std::vector<juce::juce_wchar> end;
        for (auto c = text.substring (from).getCharPointer(); ! c.isEmpty();)
            end.push_back (c.getAndAdvance());
        const auto isGap = [] (juce::juce_wchar c) { return c == ' ' || c == 0xa0; };
        const auto word = [&] (size_t start, size_t stop)
        {
            return juce::String (juce::CharPointer_UTF32 (end.data() + start), juce::CharPointer_UTF32 (end.data() + stop));
        };
        const auto isMoreAt = [&] (size_t at)
        {
            return end[at] == 'm' && end[at + 1] == 'o' && end[at + 2] == 'r' && end[at + 3] == 'e'
                   && (at + 4 == end.size() || ! juce::CharacterFunctions::isLetterOrDigit (end[at + 4]));
        };

        // "more" as a word, after a number, after "and".
        for (size_t at = end.size() >= 4 ? end.size() - 4 : 0; at > 0; --at)
        {
            if (! isMoreAt (at) || ! isGap (end[at - 1]))
                continue;
            const auto numberEnd = at - 1;
            auto numberStart = numberEnd;
            while (numberStart > 0 && ! isGap (end[numberStart - 1]))
                --numberStart;
            if (numberStart < 4 || ! isNumber (word (numberStart, numberEnd)))
                continue;
            const auto andStart = numberStart - 4;
            if (! isAnd (word (andStart, numberStart - 1)) || (andStart > 0 && ! isGap (end[andStart - 1])))
                continue;
            return from + (int) andStart;
        }
        return -1;
    }

    // A path too wide for a line, as one line: its first folders and as many of its last ones (the
    // file's name) as fit around "…", cut at its slashes where that fits, else anywhere.
    juce::String cutInTheMiddle (const juce::String& path, const juce::Font& font, float room)
    {
        const auto fits = [&] (const juce::String& s) { return font.getStringWidthFloat (s) <= room; };

        // Up to its second folder ("/home/someone"), its first, or nothing, before "/…"; after it,
        // the most of its end that fits, from a slash on (the ends grow as their slash moves left).
        std::vector<int> starts, slashes;
        for (int slash = path.indexOfChar (1, '/'), n = 0; slash > 0 && n < 2; slash = path.indexOfChar (slash + 1, '/'), ++n)
            starts.insert (starts.begin(), slash);
        starts.push_back (0);
        for (int slash = path.indexOfChar ('/'); slash >= 0; slash = path.indexOfChar (slash + 1, '/'))
            slashes.push_back (slash);
        for (const int start : starts)
        {
            const auto before = start > 0 ? path.substring (0, start) + "/" : juce::String (path.startsWith ("/") ? "/" : "");
            juce::String best;
            for (auto slash = slashes.rbegin(); slash != slashes.rend() && *slash > start; ++slash)
            {
                auto shortened = before + ellipsis + path.substring (*slash);
                if (! fits (shortened))
                    break;
                best = std::move (shortened);
            }
            if (best.isNotEmpty())
                return best;
        }

        const auto around = [&] (int kept)
        {
            const int head = kept / 3;
            return path.substring (0, head) + ellipsis + path.substring (path.length() - (kept - head));
        };
        int fitting = 0, tooLong = path.length();
        while (tooLong - fitting > 1)
        {
            const int mid = (fitting + tooLong) / 2;
            (fits (around (mid)) ? fitting : tooLong) = mid;
        }
        return around (fitting);
    }

    // The longest start of the text that fits in room with "…" after it, and the "…".
    juce::String cutToFit (const juce::String& text, const juce::Font& font, float room)
    {
        int fits = 0, tooLong = text.length() + 1;
        while (tooLong - fits > 1)
        {
            const int mid = (fits + tooLong) / 2;
            if (font.getStringWidthFloat (text.substring (0, mid).trimEnd() + ellipsis) <= room)
                fits = mid;
            else
                tooLong = mid;
        }
        return text.substring (0, fits).trimEnd() + ellipsis;
    }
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

namespace
{
    struct LaidOut
    {
        juce::StringArray lines;
        bool cut = false;   // the text goes on past them
    };

    // The text in at most `most` lines of `room` pixels, a word at a time (see Toast::linesFor). A
    // path wider than a line is broken after its slashes, or, when `shortenPaths`, shortened in its
    // middle to one line.
    LaidOut layOut (const juce::String& text, const juce::Font& font, float room, int most, bool shortenPaths)
    {
        // No glyph is narrower than two pixels: more than this never shows, however long the text.
        const int mostShown = most * (int) (room / 2.0f + 1.0f);

        juce::StringArray lines;
        bool cut = text.length() > mostShown;
        juce::StringArray words;
        words.addTokens (text.substring (0, mostShown).replaceCharacters ("\t\r", "  "), " ", {});
        keepNumbersWithTheirWords (words);
        juce::String line;

        const auto endLine = [&]
        {
            lines.add (line);
            line = {};
            return lines.size() < most;
        };

        for (const auto& token : words)
        {
            // A line break in the text ends a line; the rest of the token starts the next.
            auto pieces = juce::StringArray::fromLines (token);
            bool full = false;
            for (int p = 0; p < pieces.size() && ! full; ++p)
            {
                const auto& word = pieces[p];
                if (p > 0 && ! endLine())
                    full = true;
                else if (word.isEmpty())
                    continue;
                else if (const auto joined = line.isEmpty() ? word : line + " " + word; font.getStringWidthFloat (joined) <= room)
                    line = joined;
                else if (line.isNotEmpty() && ! endLine())
                    full = true;
                else if (shortenPaths && word.containsChar ('/') && font.getStringWidthFloat (word) > room)
                {
                    line = cutInTheMiddle (word, font, room);
                    full = ! endLine();
                }
                else
                {
                    // A path wider than the line is broken after its slashes, so that a file the
                    // notice sends the user to is there whole; only what is still too wide is cut.
                    auto rest = word;
                    while (! full && font.getStringWidthFloat (rest) > room)
                    {
                        int breakAt = 0;
                        for (int slash = rest.indexOfChar ('/'); slash >= 0 && slash + 1 < rest.length();
                             slash = rest.indexOfChar (slash + 1, '/'))
                        {
                            if (font.getStringWidthFloat (rest.substring (0, slash + 1)) > room)
                                break;
                            breakAt = slash + 1;
                        }
                        if (breakAt == 0)
                            break;
                        line = rest.substring (0, breakAt);
                        rest = rest.substring (breakAt);
                        full = ! endLine();
                    }
                    if (full)
                        continue;
                    if (font.getStringWidthFloat (rest) <= room)
                        line = rest;
                    else
                    {
                        line = cutToFit (rest, font, room);
                        full = ! endLine();
                    }
                }
            }
            if (full)
            {
                cut = true;
                break;
            }
        }
        if (line.isNotEmpty())
            lines.add (line);
        if (lines.size() > most)
        {
            lines.removeRange (most, lines.size());
            cut = true;
        }

        if (cut && ! lines.isEmpty() && ! lines[lines.size() - 1].endsWith (ellipsis))
        {
            const auto last = lines[lines.size() - 1] + ellipsis;
            lines.set (lines.size() - 1, font.getStringWidthFloat (last) <= room ? last : cutToFit (lines[lines.size() - 1], font, room));
        }
        return { lines, cut };
    }
}

juce::StringArray Toast::linesFor (const juce::String& text, int width)
{
    // JUCE's fitted text balances its lines and so breaks a long word, a file's name, anywhere;
    // the lines are filled here a word at a time instead.
    const auto font = noticeFont();
    const float room = (float) juce::jmax (1, width - 2 * noticeMargin);

    if (auto whole = layOut (text, font, room, maxLines, false); ! whole.cut)
        return whole.lines;
    // Too long: long paths give up their middles first.
    auto shortened = layOut (text, font, room, maxLines, true);
    const int countAt = closingCountStart (text);
    if (! shortened.cut || countAt < 0)
        return shortened.lines;

    // Still too long: the count of what the text leaves out ("and 37 more."), with what follows
    // it, is its last lines, whole; what comes before it is cut to the lines left.
    const auto counted = text.substring (countAt);
    auto tail = layOut (counted, font, room, maxLines - 1, false);
    if (tail.cut)
        tail = layOut (counted, font, room, maxLines - 1, true);
    auto lines = layOut (text.substring (0, countAt).trimEnd(), font, room, maxLines - tail.lines.size(), true).lines;
    lines.addArray (tail.lines);
    return lines;
}

int Toast::heightFor (const juce::String& text, int width)
{
    return juce::jmax (1, linesFor (text, width).size()) * noticeLineHeight + 2 * noticeMargin;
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

    // Painted means on screen: only now does its time run, for what is left of it.
    if (! counting)
    {
        counting = true;
        onScreenSinceMs = juce::Time::getMillisecondCounter();
        startTimer (juce::jmax (1, durationMs - (seenBeforeMs - timerFromSeenMs)));
    }
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (noticeFont());
    const auto lines = linesFor (getText(), getWidth());
    const auto area = getLocalBounds().reduced (noticeMargin);
    int y = area.getCentreY() - lines.size() * noticeLineHeight / 2;
    for (const auto& line : lines)
    {
        g.drawText (line, area.getX(), y, area.getWidth(), noticeLineHeight, juce::Justification::centred, false);
        y += noticeLineHeight;
    }
}

int Toast::seenMs() const noexcept
{
    return seenBeforeMs + (counting ? (int) (juce::Time::getMillisecondCounter() - onScreenSinceMs) : 0);
}

void Toast::stopCounting()
{
    if (! counting)
        return;
    seenBeforeMs = seenMs();
    counting = false;
    stopTimer();
}

void Toast::repeat()
{
    ++timesTold;
    setText (told + " (" + juce::String (timesTold) + juce::String (juce::CharPointer_UTF8 ("\xc3\x97")) + ")",
             juce::dontSendNotification);
    // A notice not painted yet starts its whole time when it is.
    timerFromSeenMs = seenMs();
    if (counting)
        startTimer (durationMs);
    repaint();
}

bool Toast::canGiveWay() const noexcept
{
    return (counting || seenBeforeMs > 0) && seenMs() >= givesWayAfterMs;
}

void Toast::leaveOnceSeen()
{
    durationMs = juce::jlimit (1, durationMs, givesWayAfterMs);
    timerFromSeenMs = 0;
    if (counting)
        startTimer (juce::jmax (1, durationMs - seenMs()));
}

void Toast::mouseUp (const juce::MouseEvent& e)
{
    if (countdown != Countdown::fromFirstPaint)
        return;
    if (! e.mods.isPopupMenu())
    {
        timerCallback();
        return;
    }

    if (isShowing())
        getMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

juce::PopupMenu Toast::getMenu() const
{
    juce::PopupMenu menu;
    menu.addItem ("Copy the whole text", [text = getWholeText()] { juce::SystemClipboard::copyTextToClipboard (text); });
    juce::Array<juce::File> folders;
    for (const auto& path : pathsIn (getWholeText()))
    {
        const juce::File named (path);
        const auto folder = named.isDirectory() ? named : named.getParentDirectory();
        if (folder.isDirectory() && folders.addIfNotAlreadyThere (folder))
            menu.addItem ("Open the folder " + folder.getFullPathName(), [folder]
            {
                openFolder (folder, [] (const juce::String& message) { showFailureToast (message); });
            });
    }
    return menu;
}

juce::String Toast::getWholeText() const
{
    // Its no-break spaces keep a path on one line of the notice; elsewhere they are spaces.
    return getText().replaceCharacter ((juce::juce_wchar) 0xa0, ' ');
}

juce::String Toast::getTooltip()
{
    if (countdown != Countdown::fromFirstPaint)
        return juce::Label::getTooltip();
    const auto visible = [] (const juce::String& s) { return s.removeCharacters (juce::String (" \n\r") + juce::String::charToString ((juce::juce_wchar) 0xa0)); };
    const auto lines = linesFor (getText(), getWidth());
    if (visible (lines.joinIntoString ({})) == visible (getText()))
        return {};

    // The framework's tooltip breaks its lines between words only, at most tooltipWidth wide, and
    // is cut to the window: a path wider than that is broken after its slashes.
    const juce::Font font (tooltipFontHeight, juce::Font::bold);
    juce::StringArray words;
    words.addTokens (getWholeText(), " ", {});
    for (auto& word : words)
    {
        if (! word.containsChar ('/') || font.getStringWidthFloat (word) <= (float) tooltipWidth)
            continue;
        juce::String broken, line;
        for (int from = 0; from < word.length();)
        {
            const int slash = word.indexOfChar (from, '/');
            const int end = slash < 0 ? word.length() : slash + 1;
            const auto piece = word.substring (from, end);
            if (line.isNotEmpty() && font.getStringWidthFloat (line + piece) > (float) tooltipWidth)
            {
                broken << line << "\n";
                line.clear();
            }
            line << piece;
            from = end;
        }
        word = broken + line;
    }
    return words.joinIntoString (" ");
}

juce::StringArray Toast::pathsIn (const juce::String& text)
{
    juce::StringArray paths;
    juce::StringArray words;
    words.addTokens (text.replaceCharacters ("\n\r\t", "   "), " ", {});
    for (const auto& word : words)
    {
        const auto path = word.replaceCharacter ((juce::juce_wchar) 0xa0, ' ').trimCharactersAtEnd (".,;:)");
        if (juce::File::isAbsolutePath (path))
            paths.addIfNotAlreadyThere (path);
    }
    return paths;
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
    if (&toast == more)
        more = nullptr;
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
    const auto sameText = [&] (const auto& t) { return t->isNotice() && t.get() != more && t->getToldText() == text; };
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

    // A flood of different notices (a setting refused for each of many files) would wait
    // without end: past the bound, the newest are only counted, in one notice after the rest.
    if ((int) waiting.size() >= maxWaiting)
    {
        if (waiting.back().get() != more)
        {
            waiting.pop_back();   // the last that waited is counted too
            moreCount = 1;
            lastMerged = {};
            waiting.push_back (makeNotice (moreNoticesText (moreCount + 1), maxWidth, durationMs));
            more = waiting.back().get();
        }
        if (text != lastMerged)
        {
            more->setText (moreNoticesText (++moreCount), juce::dontSendNotification);
            lastMerged = text;
        }
        return;
    }

    waiting.push_back (makeNotice (text, maxWidth, durationMs));
    layoutNotices();
}

void ToastStack::withdrawNotice (const juce::String& text)
{
    const auto told = [&] (const auto& t) { return t->isNotice() && t.get() != more && t->getToldText() == text; };
    const auto shownBefore = shown.size(), waitingBefore = waiting.size();
    shown.erase (std::remove_if (shown.begin(), shown.end(), told), shown.end());
    waiting.erase (std::remove_if (waiting.begin(), waiting.end(), told), waiting.end());
    if (shown.size() != shownBefore || waiting.size() != waitingBefore)
        layoutNotices();
}

std::unique_ptr<Toast> ToastStack::makeNotice (const juce::String& text, int maxWidth, int durationMs)
{
    // Time to read what it shows: about fifteen characters a second, on top of a glance, within a
    // bound. Half of that at least (and never less than asked) before a newer notice may take its
    // place.
    const int shownLength = Toast::linesFor (text, maxWidth).joinIntoString (" ").length();
    const int onScreenMs = juce::jmin (Toast::maxOnScreenMs, juce::jmax (durationMs, 4000 + 65 * shownLength));
    auto toast = std::make_unique<Toast> (text, onScreenMs, [this] (Toast& expired) { remove (expired); },
                                          Toast::Countdown::fromFirstPaint);
    toast->maxWidth = maxWidth;
    toast->givesWayAfterMs = juce::jmin (onScreenMs, juce::jmax (durationMs, onScreenMs / 2));
    return toast;
}

juce::String ToastStack::moreNoticesText (int count)
{
    return "And " + juce::String (count) + " more notices, too many to show.";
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
        // They keep to the lower half, the window's work above them.
        if (count <= 1 || needed - noticeBottom <= owner.getHeight() / 2)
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
        notice->stopCounting();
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
