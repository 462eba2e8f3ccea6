/*
 * Draws and animates the start-up loading screen in one of three looks chosen by the style index:
 * a gradient look with a spinning chevron coloured by a scheme, a bevelled installer window, and
 * an amber terminal. The application feeds loading steps through reportProgress and ends with
 * markReady. The 16 ms timer advances the spinner, cursor and creeping bar, fires
 * onFirstFrameShown once, and offers a Pong game when loading takes over five seconds; once ready,
 * it calls onFinished. paint dispatches on the style. While the game exists, each painter draws
 * only a header and a shorter loading line above it. Nothing animates until start is called.
 */
#include "UI/SplashScreen.h"

#include "App/JsonFiles.h"
#include "Platform/WindowState.h"

#include <cmath>
#include <utility>

namespace tezmo::ui
{

namespace
{
    using C = juce::Colour;

    // Blue, Green, Red, Pink, Gray, Purple, Orange, Cyan.
    const std::array<SplashScheme, 8> schemes {{
        { C (0xff0a1a3a), C (0xff020814), C (0x552e8bff), C (0x002e8bff), C (0xff7fd4ff), C (0xff2e8bff), C (0xffbfe0ff),
          C (0xff8fb8e8), C (0xff5578a8), C (0xff13233f), C (0xff2e8bff), C (0xff7fd4ff), C (0xff0a1a3a), C (0xff7fd4ff) },
        { C (0xff0a2a12), C (0xff020805), C (0x5533ff66), C (0x0033ff66), C (0xff8dffb0), C (0xff2ecc55), C (0xffbfffcf),
          C (0xff8fe0a8), C (0xff559966), C (0xff0f2413), C (0xff33cc66), C (0xff8dffb0), C (0xff0a2a12), C (0xff8dffb0) },
        { C (0xff3a0a0a), C (0xff140202), C (0x55ff4d4d), C (0x00ff4d4d), C (0xffff9d9d), C (0xffe83030), C (0xffffd0d0),
          C (0xffe89393), C (0xffa85555), C (0xff3a1313), C (0xffe83030), C (0xffff8080), C (0xff3a0a0a), C (0xffff9d9d) },
        { C (0xff3a0a2a), C (0xff140212), C (0x55ff6dc2), C (0x00ff6dc2), C (0xffffb0e6), C (0xffe83bb0), C (0xffffd8f0),
          C (0xffe89bd0), C (0xffa85590), C (0xff3a1330), C (0xffe83bb0), C (0xffffa0e0), C (0xff3a0a2a), C (0xffffb0e6) },
        { C (0xff2a2a2a), C (0xff0a0a0a), C (0x55cccccc), C (0x00cccccc), C (0xffe0e0e0), C (0xff888888), C (0xffe8e8e8),
          C (0xffb0b0b0), C (0xff707070), C (0xff1c1c1c), C (0xff888888), C (0xffcccccc), C (0xff2a2a2a), C (0xffe0e0e0) },
        { C (0xff220a3a), C (0xff0a0214), C (0x55a566ff), C (0x00a566ff), C (0xffcdb0ff), C (0xff8b3be8), C (0xffe4d8ff),
          C (0xffbe9be0), C (0xff7f55a8), C (0xff23133a), C (0xff8b3be8), C (0xffcdb0ff), C (0xff220a3a), C (0xffcdb0ff) },
        { C (0xff3a1c0a), C (0xff140802), C (0x55ff9d4d), C (0x00ff9d4d), C (0xffffcb9d), C (0xffe87a30), C (0xffffdfc0),
          C (0xffe8b393), C (0xffa87d55), C (0xff3a2313), C (0xffe87a30), C (0xffffb880), C (0xff3a1c0a), C (0xffffcb9d) },
        { C (0xff0a2a3a), C (0xff020a14), C (0x554de1ff), C (0x004de1ff), C (0xff9df0ff), C (0xff30b0e8), C (0xffd0f5ff),
          C (0xff93cee8), C (0xff5590a8), C (0xff13313a), C (0xff30b0e8), C (0xff9df0ff), C (0xff0a2a3a), C (0xff9df0ff) },
    }};

    // Used only to wrap spinPhase, so the spinner angle never grows without bound.
    constexpr float twoPi = 6.2831855f;
    const juce::Colour amber (0xffffb000);

    // Font for the terminal style; the bold flag picks bold over plain in the default monospaced
    // face.
    juce::Font monoFont (float height, bool bold = false)
    {
        return juce::Font (juce::Font::getDefaultMonospacedFontName(), height,
                           bold ? juce::Font::bold : juce::Font::plain);
    }

    // A 1-pixel black frame with light top and left edges and dark bottom and right edges just
    // inside it; raised false swaps the shades so the area looks sunken. For w = h = 56 at the
    // origin, the top highlight runs along y = 1 from x = 1 for 54 px, and the bottom shadow along
    // y = 54 from x = 2 for 53 px.
    void drawRetroBevel (juce::Graphics& g, int x, int y, int w, int h, bool raised)
    {
        const juce::Colour light = juce::Colours::white, dark (0xff808080);
        g.setColour (juce::Colours::black);
        g.drawRect (x, y, w, h, 1);
        g.setColour (raised ? light : dark);
        g.fillRect (x + 1, y + 1, w - 2, 1);
        g.fillRect (x + 1, y + 2, 1, h - 3);
        g.setColour (raised ? dark : light);
        g.fillRect (x + 2, y + h - 2, w - 3, 1);
        g.fillRect (x + w - 2, y + 2, 1, h - 4);
    }

    // A grey raised button whose glyph sits in the area inset by 4 px: a cross when isClose,
    // otherwise a single line along that area's bottom.
    void drawRetroCaptionButton (juce::Graphics& g, juce::Rectangle<int> r, bool isClose)
    {
        g.setColour (juce::Colour (0xffc0c0c0));
        g.fillRect (r);
        drawRetroBevel (g, r.getX(), r.getY(), r.getWidth(), r.getHeight(), true);
        const auto s = r.reduced (4).toFloat();
        g.setColour (juce::Colours::black);
        if (isClose)
        {
            g.drawLine (s.getX(), s.getY(), s.getRight(), s.getBottom(), 1.2f);
            g.drawLine (s.getX(), s.getBottom(), s.getRight(), s.getY(), 1.2f);
        }
        else
        {
            g.drawLine (s.getX(), s.getBottom(), s.getRight(), s.getBottom(), 1.4f);
        }
    }

    // Drawn last so it lies over the text and bar: a dark line on every third pixel row, then an
    // amber wash whose alpha, sin(tick × 0.3) × 0.02 + 0.03, stays between 0.01 and 0.05, a faint
    // flicker that never hides the text.
    void drawTerminalOverlay (juce::Graphics& g, int width, int height, int tickCount)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
        for (int y = 0; y < height; y += 3)
            g.fillRect (0, y, width, 1);
        g.setColour (amber.withAlpha (std::sin ((float) tickCount * 0.3f) * 0.02f + 0.03f));
        g.fillRect (0, 0, width, height);
    }
}

// Its size is fixed by the header's declaration; pickGreeting draws from all of its entries.
const std::array<const char*, 32> splashJokes {
    "Now with 30% more knobs.",
    "Compiling vibes...",
    "Your voice, but weirder.",
    "Please do not feed the reverb.",
    "Loading... unlike your motivation.",
    "Warning: contains audio.",
    "Turning coffee into soundwaves.",
    "It's not a bug, it's a feature (probably).",
    "Do not microwave this application.",
    "Pitch shifting responsibly since today.",
    "100% organic, free-range bytes.",
    "Now leak-free! (the app, not your mic)",
    "Side effects may include better audio.",
    "Powered by spite and JUCE.",
    "Ctrl+Z does not work on real life.",
    "Reticulating splines... just kidding, it's audio.",
    "May contain traces of Yarix.",
    "Your mic called. It said thanks.",
    "Insert witty loading message here.",
    "Percolating audio buffers...",
    "Buffering enthusiasm...",
    "Some assembly required (we did it for you).",
    "This splash screen is load-bearing.",
    "Now accepting suggestions and blame.",
    "Sounding good since compile time.",
    "Warming up the imaginary tube amps.",
    "Please hold, adjusting the flux capacitor.",
    "No animals were harmed in this render.",
    "Voice changer, personality not included.",
    "Loading jokes... this one wasn't very good.",
    "Legally distinct from other soundboards.",
    "Certified 100% artisanal audio pipeline.",
};

// Styles 5 and 9 are the retro and terminal looks, which draw without a scheme, so the mapping
// skips them: style 6 takes schemes[5], style 8 takes schemes[7]. Style 0, 5, 9 and any other
// value fall to schemes[0].
const SplashScheme& splashSchemeFor (int style)
{
    switch (style)
    {
        case 1: return schemes[1];
        case 2: return schemes[2];
        case 3: return schemes[3];
        case 4: return schemes[4];
        case 6: return schemes[5];
        case 7: return schemes[6];
        case 8: return schemes[7];
        default: return schemes[0];
    }
}

// nextInt (40) == 0 gives the alternate title on one start in forty; the joke index is uniform
// over [0, 32).
SplashScreen::Greeting SplashScreen::pickGreeting (juce::Random& random)
{
    Greeting greeting;
    greeting.title = random.nextInt (40) == 0 ? "KEZMO" : "TEZMO";
    greeting.joke = splashJokes[(size_t) random.nextInt ((int) splashJokes.size())];
    return greeting;
}

// NaN is caught first because it would survive jlimit. Other values are clamped to [0, 9] as
// doubles and then truncated: 3.7 gives 3, −5 gives 0, and 1e300 gives 9.
int SplashScreen::styleFromValue (const juce::var& value)
{
    const double v = (double) value;
    if (std::isnan (v))
        return 0;
    return (int) juce::jlimit (0.0, (double) (numStyles - 1), v);
}

// A missing "style" property falls back to 0 through the getProperty default.
int SplashScreen::readStyleFile (const juce::File& stagedFile)
{
    const auto object = loadJsonObject (stagedFile);
    return styleFromValue (object.getProperty ("style", 0));
}

// The style is clamped so the painters' comparisons and splashSchemeFor only see indices 0 to 9.
// startTimeMs is the reference for the five-second Pong offer. Opaque holds because every painter
// fills the whole bounds before drawing anything else.
SplashScreen::SplashScreen (int styleIndex, juce::String titleText, juce::String jokeText)
    : style (juce::jlimit (0, numStyles - 1, styleIndex)),
      title (std::move (titleText)),
      joke (std::move (jokeText)),
      startTimeMs (juce::Time::getMillisecondCounter())
{
    setOpaque (true);
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::start()
{
    // Gives about 60 ticks per second; the tick thresholds in timerCallback (30, 60, 150) are
    // counted at this rate.
    startTimer (16);
}

// The division is done in doubles, so there is no integer truncation: done 3 of 4 gives 0.75, and
// done beyond total clamps to 1. With total ≤ 0 the bar keeps its current value and timerCallback
// lets it creep instead.
void SplashScreen::reportProgress (const juce::String& text, int done, int total)
{
    statusText = text;
    stepIndex = done;
    stepCount = total;
    if (total > 0)
        progress = juce::jlimit (0.0f, 1.0f, (float) ((double) done / (double) total));
    repaint();
}

// Nothing stops here; the next timer tick with tickCount above 4 stops the timer and calls
// onFinished.
void SplashScreen::markReady()
{
    ready = true;
    repaint();
}

// Falls back to the joke while no status has been reported. Otherwise it shows e.g. "Scanning...
// 3/7", or "Scanning..." when no total is known.
juce::String SplashScreen::gradientStatusText() const
{
    if (statusText.isEmpty())
        return joke;
    if (stepCount <= 0)
        return statusText + "...";
    return statusText + "... " + juce::String (stepIndex) + "/" + juce::String (stepCount);
}

// Same three cases as the gradient line, with a fixed setup sentence when empty and the counts in
// parentheses.
juce::String SplashScreen::installerStatusText() const
{
    if (statusText.isEmpty())
        return "Setup is preparing the installation.";
    if (stepCount <= 0)
        return statusText + "...";
    return statusText + "..." + "  (" + juce::String (stepIndex) + "/" + juce::String (stepCount) + ")";
}

// Prefixed with "> " like a prompt; paintTerminal appends the blinking cursor afterwards.
juce::String SplashScreen::terminalStatusText() const
{
    if (statusText.isEmpty())
        return "> " + joke;
    if (stepCount <= 0)
        return "> " + statusText + "...";
    return "> " + statusText + "..." + "  " + juce::String (stepIndex) + "/" + juce::String (stepCount);
}

// The loading line for the strip above the game keeps the step counts when a total is known.
juce::String SplashScreen::gradientPongText() const
{
    if (statusText.isEmpty())
        return "Still loading, hang tight...";
    if (stepCount <= 0)
        return statusText + "... " + " ,  still loading, hang tight";
    return statusText + "... " + juce::String (stepIndex) + "/" + juce::String (stepCount) + " ,  still loading, hang tight";
}

// The installer and terminal lines above the game drop the step counts.
juce::String SplashScreen::installerPongText() const
{
    if (statusText.isEmpty())
        return "Still loading, hang tight...";
    return statusText + "...  still loading, hang tight";
}

juce::String SplashScreen::terminalPongText() const
{
    if (statusText.isEmpty())
        return "> still loading, hang tight...";
    return "> " + statusText + "... still loading, hang tight";
}

// Only the game is laid out. The margin and header height depend on the style (retro 10/52,
// terminal 34/90, others 24/30), and the header is capped at the area's height. Example: a 400×300
// gradient window gives an area of (24, 24, 352, 252), and the game gets (24, 54, 352, 222).
void SplashScreen::resized()
{
    if (pong == nullptr)
        return;
    const int m = style == retroStyle ? 10 : style == terminalStyle ? 34 : 24;
    const int t = style == retroStyle ? 52 : style == terminalStyle ? 90 : 30;
    auto area = getLocalBounds().reduced (m);
    pong->setBounds (area.withTrimmedTop (juce::jmin (t, area.getHeight())));
}

// pongOffered keeps the offer to a single time. resized is called because the new child has no
// bounds until the next layout. The hint starts fully opaque, and hintTicks restarts its hold
// before fading.
void SplashScreen::offerPong()
{
    pongOffered = true;
    pong = std::make_unique<PongGame>();   // serves its first ball towards the player, timer running
    addAndMakeVisible (*pong);
    resized();
    hintAlpha = 1.0f;
    hintTicks = 0;
}

void SplashScreen::paint (juce::Graphics& g)
{
    if (style == retroStyle)
        paintRetro (g);
    else if (style == terminalStyle)
        paintTerminal (g);
    else
        paintModern (g, splashSchemeFor (style));

    // Stamped after every paint, whichever style drew.
    lastFrameMs = juce::Time::getMillisecondCounter();
    // Asked until it holds: the frame is put in the window right after this returns.
    if (! firstFrameOnScreen && onFirstFrameShown)
        firstFrameOnScreen = platform::isWindowOnScreen (*this);
}

// Radial background from the centre out to the corner, with an extra stop at 0.55 blended 40 %
// towards the edge colour. Once the game exists, only the top strip and the fading hint pill just
// below it are drawn, and the method returns before the logo and bar.
void SplashScreen::paintModern (juce::Graphics& g, const SplashScheme& c)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    juce::ColourGradient background (c.bgCentre, w / 2, h / 2, c.bgEdge, 0.0f, 0.0f, true);
    background.addColour (0.55, c.bgCentre.interpolatedWith (c.bgEdge, 0.4f));
    g.setGradientFill (background);
    g.fillAll();

    if (pong != nullptr)
    {
        const float stripHeight = juce::jmin (h, 30.0f);
        g.setColour (c.stripBg);
        g.fillRect (0.0f, 0.0f, w, stripHeight);
        g.setColour (c.stripText);
        g.setFont (juce::Font (12.0f));
        g.drawText (gradientPongText(), juce::Rectangle<float> (0.0f, 0.0f, w, stripHeight), juce::Justification::centred, true);

        if (hintAlpha > 0.0f)
        {
            const juce::Rectangle<float> pill (0.15f * w, 30.0f, 0.7f * w, 30.0f);
            g.setColour (c.bgCentre.withAlpha (0.9f * hintAlpha));
            g.fillRoundedRectangle (pill, 8.0f);
            g.setColour (c.titleColour.withAlpha (hintAlpha));
            g.setFont (juce::Font (13.0f, juce::Font::bold));
            g.drawText ("Bored? Play some Pong to pass the time!", pill, juce::Justification::centred, true);
        }
        return;
    }

    // The centre is raised 40 px, so the title, edition, status and bar stacked below it fit in
    // the window.
    const float cx = w / 2, cy = h / 2 - 40.0f;

    g.setGradientFill (juce::ColourGradient (c.glowInner, cx, cy, c.glowOuter, cx + 180.0f, cy, true));
    g.fillEllipse (cx - 180.0f, cy - 180.0f, 360.0f, 360.0f);

    paintSpinner (g, c, cx, cy);

    g.setColour (c.titleColour);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<float> (0.0f, cy + 62.0f, w, 30.0f), juce::Justification::centred, true);

    g.setColour (c.editionColour);
    g.setFont (juce::Font (13.0f));
    g.drawText ("Yarix Edition", juce::Rectangle<float> (0.0f, cy + 92.0f, w, 22.0f), juce::Justification::centred, true);

    g.setColour (c.statusColour);
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    // At most two lines between 40 px side margins; the width is kept at zero or more for very
    // narrow windows.
    g.drawFittedText (gradientStatusText(),
                      juce::Rectangle<float> (40.0f, cy + 118.0f, juce::jmax (w - 80.0f, 0.0f), 36.0f).toNearestInt(),
                      juce::Justification::centredTop, 2);

    // A 220 px track centred under the status; the fill is progress × 220 wide, so 0.5 gives 110
    // px.
    g.setColour (c.barTrack);
    g.fillRoundedRectangle (cx - 110.0f, cy + 166.0f, 220.0f, 3.0f, 1.5f);
    g.setGradientFill (juce::ColourGradient (c.barStart, cx - 110.0f, 0.0f, c.barEnd, cx + 110.0f, 0.0f, false));
    g.fillRoundedRectangle (cx - 110.0f, cy + 166.0f, juce::jmax (progress * 220.0f, 0.0f), 3.0f, 1.5f);
}

// The chevron polyline is stroked into an outline once, then filled several times rotated about
// (cx, cy). First comes a copy 15 % larger in the glow colour, then the gradient logo, then three
// trailing copies 0.22, 0.44 and 0.66 rad behind with alphas 0.12, 0.06 and 0.04, which leave a
// fading motion trail.
void SplashScreen::paintSpinner (juce::Graphics& g, const SplashScheme& c, float cx, float cy)
{
    juce::Path chevron;
    chevron.startNewSubPath (cx - 46.0f, cy - 29.9f);
    chevron.lineTo (cx, cy + 34.5f);
    chevron.lineTo (cx + 46.0f, cy - 29.9f);

    juce::Path outline;
    juce::PathStrokeType (16.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, chevron);

    const auto turn = [cx, cy] (float angle) { return juce::AffineTransform::rotation (angle, cx, cy); };

    g.setColour (c.glowInner);
    g.fillPath (outline, turn (spinPhase).scaled (1.15f, 1.15f, cx, cy));

    g.setGradientFill (juce::ColourGradient (c.logoStart, cx - 46.0f, cy - 29.9f, c.logoEnd, cx + 46.0f, cy - 29.9f, false));
    g.fillPath (outline, turn (spinPhase));

    for (int k = 1; k <= 3; ++k)
    {
        g.setColour (c.logoEnd.withAlpha (0.12f / (float) k));
        g.fillPath (outline, turn (spinPhase - 0.22f * (float) k));
    }
}

// A teal backdrop, a raised grey window inset 6 px, and a 22 px title bar (less if the window is
// shorter) with an icon, the title plus " Setup", and two caption buttons. nonNegative keeps every
// size at zero or more when the window is tiny.
void SplashScreen::paintRetro (juce::Graphics& g)
{
    const juce::Colour teal (0xff008080), grey (0xffc0c0c0), navy (0xff000080), lightBlue (0xff1084d0);
    const int W = getWidth(), H = getHeight();
    const auto nonNegative = [] (int v) { return juce::jmax (0, v); };

    g.fillAll (teal);
    drawRetroBevel (g, 6, 6, nonNegative (W - 12), nonNegative (H - 12), true);
    const int iw = nonNegative (W - 16), ih = nonNegative (H - 16);
    g.setColour (grey);
    g.fillRect (8, 8, iw, ih);

    const int b = juce::jmin (ih, 22);
    g.setGradientFill (juce::ColourGradient (navy, 8.0f, 0.0f, lightBlue, (float) (8 + iw), 0.0f, false));
    g.fillRect (8, 8, iw, b);

    const juce::Rectangle<int> icon (11, 11, nonNegative (juce::jmin (iw - 6, 16)), nonNegative (b - 6));
    g.setColour (juce::Colours::white);
    g.fillRect (icon);
    g.setColour (navy);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText ("T", icon, juce::Justification::centred, false);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText (title + " Setup", juce::Rectangle<int> (32, 8, nonNegative (iw - 68), b),
                juce::Justification::centredLeft, true);

    const juce::Rectangle<int> strip (11, 11, nonNegative (iw - 6), nonNegative (b - 6));
    // The rightmost 36 px of the bar strip (fewer if narrower) hold a 16 px minimise button, a 2
    // px gap, and the close button in the rest.
    auto buttons = strip.withLeft (strip.getRight() - juce::jmin (strip.getWidth(), 36));
    drawRetroCaptionButton (g, buttons.removeFromLeft (16), false);
    buttons.removeFromLeft (2);
    drawRetroCaptionButton (g, buttons, true);

    // Content starts 20 px below the title bar, 14 px in from each side of the inner window.
    const int t = b + 20;
    const int cw = nonNegative (iw - 28), ch = nonNegative (ih - b - 24);

    if (pong != nullptr)
    {
        g.setColour (grey);
        g.fillRect (22, t, cw, ch);
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (11.0f));
        g.drawText (installerPongText(), juce::Rectangle<int> (22, t, cw, juce::jmin (ch, 18)), juce::Justification::centredLeft, true);
        return;
    }

    // The 56 px icon box is centred in a cell at most 70 px wide and 64 px tall; with cw ≥ 70 and
    // ch ≥ 64, boxX = 22 + 7 = 29 and boxY = t + 4.
    const int cell = juce::jmin (cw, 70);
    const int boxX = 22 + (cell - 56) / 2;
    const int boxY = t + (juce::jmin (ch, 64) - 56) / 2;
    drawRetroBevel (g, boxX, boxY, 56, 56, false);
    g.setColour (juce::Colours::white);
    g.fillRect (boxX + 2, boxY + 2, 52, 52);
    {
        const float x = (float) boxX + 28.0f, y = (float) boxY + 28.0f;
        juce::Path chevron;
        chevron.startNewSubPath (x - 16.0f, y - 8.0f);
        chevron.lineTo (x, y + 11.2f);
        chevron.lineTo (x + 16.0f, y - 8.0f);
        g.setColour (navy);
        g.strokePath (chevron, juce::PathStrokeType (6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    }

    // The title and the status text go in a column 16 px right of the icon cell.
    auto column = juce::Rectangle<int> (22 + cell + 16, t, nonNegative (cw - cell - 16), ch);
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (title, column.removeFromTop (juce::jmin (column.getHeight(), 24)), juce::Justification::centredLeft, false);
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (installerStatusText(), column.removeFromTop (juce::jmin (column.getHeight(), 36)),
                      juce::Justification::topLeft, 2);

    // An 18 px sunken progress frame whose bottom sits 8 px above the inner window's bottom edge.
    const int frameY = 8 + ih - 26;
    drawRetroBevel (g, 22, frameY, cw, 18, false);
    g.setColour (juce::Colours::white);
    g.fillRect (24, frameY + 2, nonNegative (cw - 4), 14);

    // 24 blocks with 2 px gaps, so the 23 gaps take 46 px. With cw = 400, blockWidth = (400 − 50)
    // / 24 = 14; progress 0.5 fills 12 blocks.
    const int blockWidth = (cw - 4 - 46) / 24;
    const int filled = (int) (progress * 24.0f);
    g.setColour (navy);
    for (int i = 0; i < juce::jmin (filled, 24); ++i)
        g.fillRect (24 + i * (blockWidth + 2), frameY + 4, nonNegative (blockWidth), 10);
}

// An amber frame 18 px in from the edges. The text stacks from 34 px in, and take removes rows
// from the top of what is left, capped at its height, so a small window loses the lower rows
// instead of overlapping them.
void SplashScreen::paintTerminal (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll (juce::Colours::black);
    g.setColour (amber.withAlpha (0.7f));
    g.drawRect (juce::Rectangle<float> (18.0f, 18.0f, (float) W - 36.0f, (float) H - 36.0f), 1.5f);

    auto area = juce::Rectangle<int> (34, 34, juce::jmax (0, W - 68), juce::jmax (0, H - 68));
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };

    g.setColour (amber);
    g.setFont (monoFont (30.0f, true));
    g.drawText (title, take (44), juce::Justification::centredLeft, true);
    take (4);

    g.setColour (amber.withAlpha (0.75f));
    g.setFont (monoFont (14.0f));
    g.drawText ("Yarix EDITION", take (22), juce::Justification::centredLeft, false);
    take (16);

    if (pong != nullptr)
    {
        g.setColour (amber.withAlpha (0.85f));
        g.setFont (monoFont (14.0f));
        g.drawText (terminalPongText(), take (22), juce::Justification::centredLeft, true);
        drawTerminalOverlay (g, W, H, tickCount);
        return;
    }

    // Toggles every 30 ticks, about half a second at 16 ms.
    const juce::String cursor = (tickCount / 30) % 2 == 0 ? "_" : "";
    g.setColour (amber.withAlpha (0.85f));
    g.setFont (monoFont (14.0f));
    g.drawFittedText (terminalStatusText() + cursor, take (44), juce::Justification::topLeft, 2);
    take (10);

    // 36 cells: U+2588 full blocks for the filled part and U+2591 light shade for the rest;
    // progress 0.25 gives 9 full cells.
    const int filled = juce::jlimit (0, 36, (int) (progress * 36.0f));
    juce::String bar ("[");
    for (int i = 0; i < 36; ++i)
        bar << juce::String::charToString (i < filled ? (juce::juce_wchar) 0x2588 : (juce::juce_wchar) 0x2591);
    bar << "]";
    g.setColour (amber);
    g.setFont (monoFont (13.0f));
    g.drawText (bar, take (24), juce::Justification::centredLeft, true);

    drawTerminalOverlay (g, W, H, tickCount);
}

void SplashScreen::timerCallback()
{
    // The tick count also drives the cursor blink, the overlay flicker and the minimum play-out
    // before finishing.
    ++tickCount;

    // About a second: a window never seen on screen (e.g. started minimised) must not hold the
    // start-up back.
    if (onFirstFrameShown && (firstFrameOnScreen || tickCount > 60))
        std::exchange (onFirstFrameShown, nullptr)();

    // While no total is known and no game runs, progress creeps 0.01 per tick: it reaches its 0.9
    // cap after 90 ticks, about 1.5 s, and waits there for a real total.
    if (pong == nullptr && stepCount <= 0)
        progress = juce::jmin (0.9f, progress + 0.01f);

    // 0.11 rad per tick is about 6.9 rad/s, a little over one turn per second.
    spinPhase += 0.11f;
    if (spinPhase > twoPi)
        spinPhase -= twoPi;

    // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond counter.
    // After five seconds without readiness the game is offered, once.
    if (! ready && pong == nullptr && ! pongOffered && juce::Time::getMillisecondCounter() - startTimeMs > 5000u)
        offerPong();

    // hintTicks advances only while the hint shows. It stays fully opaque for 150 ticks (about 2.4
    // s), then fades by 0.07 per tick and is gone 15 ticks later.
    if (hintAlpha > 0.0f && ++hintTicks > 150)
        hintAlpha = juce::jmax (0.0f, hintAlpha - 0.07f);

    repaint();

    // Last: the finished callback deletes this splash.
    if (ready && tickCount > 4)
    {
        // The timer is stopped before onFinished runs, and nothing follows the call, since it
        // deletes this object.
        stopTimer();
        if (onFinished)
            onFinished();
    }
}

} // namespace tezmo::ui
