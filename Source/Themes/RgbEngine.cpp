/*
 * Drives colour cycling from a juce::Timer whose callback is tick. Each tick advances a phase in
 * [0, 1) by speedHz times the elapsed seconds. It then rebuilds the palette from the captured base
 * for the current mode and lifts the accent colours until they are readable. publish runs only
 * when worthShowing finds a visible change against lastPublished. applySettings and
 * captureBasePalette set publishNextTick, so the next tick publishes even an unchanged palette.
 * publish writes the palette to ThemePalette::getCurrent(), the look-and-feel and onRepaint, and
 * records whether only the accent colours moved.
 */
#include "RgbEngine.h"

#include "Themes/ThemeManager.h"
#include "UI/Compositor/WindowBackdrop.h"
#include "UI/LookAndFeel.h"
#include "UI/TextOnFill.h"
#include "UI/UiStyle.h"

#include <cmath>

namespace tezmo::ui
{

namespace
{
    juce::Colour argb (juce::uint32 value) { return juce::Colour (value); }
    juce::uint32 argbOf (juce::Colour colour) { return colour.getARGB(); }

    // Keeps the RGB bytes and replaces the alpha byte: colour 0xff112233 with alpha 0x80 gives
    // 0x80112233.
    juce::uint32 withAlphaByte (juce::uint32 colour, juce::uint8 alpha)
    {
        return (colour & 0x00ffffffu) | ((juce::uint32) alpha << 24);
    }

    // An amount of 0 gives from and 1 gives to; values between move each ARGB component
    // proportionally through juce::Colour::interpolatedWith.
    juce::uint32 blend (juce::uint32 from, juce::uint32 to, float amount)
    {
        return argbOf (argb (from).interpolatedWith (argb (to), amount));
    }
}

// By default the clock is the high-resolution millisecond counter, so tick's dt is real elapsed
// time.
RgbEngine::RgbEngine (LookAndFeel& lf, const ThemeManager& manager)
    : clock ([] { return juce::Time::getMillisecondCounterHiRes(); }), lookAndFeel (lf), themeManager (manager)
{
}

RgbEngine::~RgbEngine()
{
    // Stops the timer here, while the members that tick reads still exist, rather than in the base
    // destructor that runs after they are gone.
    stopTimer();
}

//==============================================================================
void RgbEngine::applySettings (RgbSettings s)
{
    // sampleGradient blends each stop with its neighbour, so a list with fewer than two colours is
    // replaced before it is stored.
    if (s.gradientStops.size() < 2)
        s.gradientStops = RgbSettings::defaultGradientStops();

    settings = std::move (s);

    // Before any base was captured there is nothing to restore, so the current palette is left as
    // it is.
    if (settings.mode == 0)
    {
        stopTimer();
        if (baseCaptured)
            publish (basePalette);
        return;
    }

    // The base is taken from the theme at this moment. phase and lastTickMs are reset so that the
    // first tick measures dt from now instead of from a stale time, which would make the clamp
    // jump it by 0.25 s.
    captureBasePalette();
    phase = 0.0;
    lastTickMs = clock();
    startTimerAtFrameRate();
}

void RgbEngine::loadFromFile (const juce::File& file)
{
    if (const auto loaded = RgbSettings::readFile (file))
        applySettings (*loaded);
}

void RgbEngine::captureBasePalette()
{
    ThemePalette base;
    // getTheme returns false when the current name is not registered, and the palette currently on
    // screen is used instead.
    if (! themeManager.getTheme (themeManager.getCurrentName(), base))
        base = ThemePalette::getCurrent();

    basePalette = base;
    baseCaptured = true;
    // Forces the next tick to publish even if its palette equals lastPublished, so the new base
    // reaches the screen.
    publishNextTick = true;
}

int RgbEngine::frameRateFor (bool reducedEffects, bool experimentalEnabled, bool uncappedRgb) noexcept
{
    if (reducedEffects)
        return 15;
    return experimentalEnabled && uncappedRgb ? 144 : 60;
}

void RgbEngine::setFrameRate (int ticksPerSecond)
{
    frameRate = ticksPerSecond;
    if (settings.mode > 0)
        startTimerAtFrameRate();
}

void RgbEngine::startTimerAtFrameRate()
{
    // Integer division gives the interval: 60 gives 16 ms, 144 gives 6 ms and 15 gives 66 ms.
    if (frameRate > 0)
        startTimer (1000 / frameRate);
    else
        stopTimer();
}

void RgbEngine::publish (const ThemePalette& palette)
{
    // Compares before lastPublished is overwritten. accentOnlyChange holds only when no forced
    // publish is pending, nobody replaced the current palette since the last publish, and every
    // field except accent, accentDim and accentGlow is unchanged.
    auto rest = palette;
    rest.accent = lastPublished.accent;
    rest.accentDim = lastPublished.accentDim;
    rest.accentGlow = lastPublished.accentGlow;
    accentOnlyChange = ! publishNextTick && ThemePalette::getCurrent() == lastPublished && rest == lastPublished;

    lastPublished = palette;
    publishNextTick = false;
    // The palette must be current before applyPalette, because the look-and-feel reads it from
    // there; onRepaint runs last.
    ThemePalette::getCurrent() = palette;
    lookAndFeel.applyPalette();
    if (onRepaint)
        onRepaint();
}

//==============================================================================
void RgbEngine::tick()
{
    const double now = clock();
    // A stall of 2 s advances the phase as if 0.25 s had passed, and a clock that runs backwards
    // advances it by 0.
    const double dt = juce::jlimit (0.0, 0.25, (now - lastTickMs) / 1000.0);
    lastTickMs = now;

    const double old = phase;
    // At 0.25 Hz and 60 ticks per second the step is about 0.0042. From 0.998 the sum is 1.0022,
    // and the floor leaves 0.0022.
    const double p = phase + (double) settings.speedHz * dt;
    phase = p - std::floor (p);
    // A speed of "1e999" in the document would leave the phase NaN for good, and the colour
    // maths would index the stops with it; rounding can also land exactly on 1.
    if (! (phase >= 0.0 && phase < 1.0))
        phase = 0.0;
    // wrapped is true when the phase went down since the last tick, as at the end of a cycle; mode
    // 5 uses it to pick a new hue.
    const bool wrapped = old > phase;
    const float t = (float) phase;

    // Every mode starts from the base, so only the fields a mode writes differ from it and nothing
    // builds up across ticks.
    ThemePalette out = basePalette;
    const auto baseAccent = basePalette.accent;
    const auto baseBg = basePalette.bg;

    switch (settings.mode)
    {
        // Reached only when tick is called while the mode is 0, since applySettings stops the
        // timer for that mode; nothing is published.
        case 0:
            return;

        case 1:
            // The hue follows the phase, so the whole rainbow passes once every 1 / speedHz
            // seconds (4 s at 0.25 Hz). Brightness is clamped to 1 because it is the HSB value
            // here.
            setAccent (out, argbOf (juce::Colour (t, settings.saturation, juce::jlimit (0.0f, 1.0f, settings.brightness),
                                                  (juce::uint8) 255)),
                       false);
            break;

        case 2:
            setAccent (out, scaleBrightness (sampleGradient (t), settings.brightness), false);
            break;

        case 3:
        {
            // The sine is mapped to 0..1 and then to 0.35..1.0 before brightness scales it. t = 0
            // gives 0.675, t = 0.25 gives 1.0 and t = 0.75 gives 0.35.
            const float k = ((std::sin (t * 6.2831855f) * 0.5f + 0.5f) * 0.65f + 0.35f) * settings.brightness;
            setAccent (out, scaleBrightness (baseAccent, k), false);
            break;
        }

        case 4:
        {
            // With a duty of 0.5 the first half of each cycle is lit. In the dark half the accent
            // becomes the base background and the glow is faded.
            const bool lit = t < settings.strobeDuty;
            setAccent (out, lit ? scaleBrightness (baseAccent, settings.brightness * 1.3f) : baseBg, ! lit);
            break;
        }

        case 5:
        {
            // strobeHue starts negative, so the first tick picks a hue; later hues change only on
            // a wrap. The fixed seed repeats the same hue sequence after each start.
            if (wrapped || strobeHue < 0.0f)
                strobeHue = random.nextFloat();

            const bool lit = t < settings.strobeDuty;
            const auto lights = argbOf (juce::Colour (strobeHue, settings.saturation,
                                                      juce::jlimit (0.0f, 1.0f, settings.brightness), (juce::uint8) 255));
            setAccent (out, lit ? lights : baseBg, ! lit);
            break;
        }

        case 6:
        {
            // The glow samples 0.15 ahead of the accent and wraps at 1: t = 0.9 gives 0.05. Panels
            // are tinted with c1 before brightness scaling.
            const auto c1 = sampleGradient (t);
            const auto c2 = sampleGradient (std::fmod (t + 0.15f, 1.0f));
            const auto a = scaleBrightness (c1, settings.brightness);
            out.accent = a;
            out.accentDim = dim (a);
            out.accentGlow = withAlphaByte (c2, glowAlpha (0.45f));
            if (settings.applyToBackground)
                tintPanels (out, c1);
            break;
        }

        default:
            // Publishes the theme's own colours, readable or not, as they are.
            if (worthShowing (out))
                publish (out);
            return;
    }

    // Readability is applied before worthShowing, so the comparison is made against the colours
    // that would actually be shown.
    keepAccentTextsReadable (out);
    if (worthShowing (out))
        publish (out);
}

bool RgbEngine::worthShowing (const ThemePalette& next) const
{
    // Someone else put colours up since (a theme, the theme creator): ours must go up again.
    if (publishNextTick || ThemePalette::getCurrent() != lastPublished)
        return true;

    // Only the colours a tick writes may move by a small step; anything else is a change.
    static constexpr juce::uint32 ThemePalette::*cycled[] = { &ThemePalette::accent, &ThemePalette::accentDim,
                                                              &ThemePalette::accentGlow, &ThemePalette::panel,
                                                              &ThemePalette::panelAlt, &ThemePalette::stroke };
    // rest takes the last published values in the six cycled fields, so the comparison below sees
    // only the other fields.
    auto rest = next;
    for (auto field : cycled)
        rest.*field = lastPublished.*field;
    if (rest != lastPublished)
        return true;

    // Compares all four bytes of the six cycled fields against the last published palette, not the
    // previous tick. Small steps therefore add up: a red channel going 200, 206, 211 is held at
    // 206 and shown at 211, because 11 reaches 8.
    int largestStep = 0;
    for (auto field : cycled)
        for (int shift = 0; shift < 32; shift += 8)
            largestStep = juce::jmax (largestStep, std::abs ((int) (((lastPublished.*field) >> shift) & 0xffu)
                                                             - (int) (((next.*field) >> shift) & 0xffu)));
    return largestStep >= smallestShownStep;
}

//==============================================================================
juce::uint32 RgbEngine::dim (juce::uint32 colour)
{
    // Each RGB channel is scaled and truncated while alpha is kept: a channel of 200 becomes 148.
    const auto channel = [colour] (int shift)
    {
        return (juce::uint32) (int) ((float) ((colour >> shift) & 0xffu) * 0.7407407f) << shift;
    };
    return (colour & 0xff000000u) | channel (16) | channel (8) | channel (0);
}

juce::uint8 RgbEngine::glowAlpha (float fraction)
{
    // With glowStrength 1 and fraction 0.35, x is 0.45, and 0.45 × 255 = 114.75 rounds to 115. The
    // test below also turns a NaN x into 0.
    const float x = juce::jlimit (0.0f, 1.0f, UiStyle::current.glowStrength * fraction + 0.1f);
    if (! (x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return 255;
    return (juce::uint8) std::nearbyint (x * 255.0f);
}

void RgbEngine::setAccent (ThemePalette& out, juce::uint32 colour, bool glowOff) const
{
    out.accent = colour;
    out.accentDim = dim (colour);
    out.accentGlow = withAlphaByte (colour, glowOff ? (juce::uint8) 13 : glowAlpha (0.35f));
    if (settings.applyToBackground)
        tintPanels (out, colour);
}

void RgbEngine::tintPanels (ThemePalette& out, juce::uint32 colour) const
{
    // Always from the base, so tints never accumulate; bg is never tinted.
    out.panel = blend (basePalette.panel, colour, 0.08f);
    // Stroke moves furthest toward the colour (18%), panelAlt 10% and panel 8%.
    out.panelAlt = blend (basePalette.panelAlt, colour, 0.10f);
    out.stroke = blend (basePalette.stroke, colour, 0.18f);
}

void RgbEngine::keepAccentTextsReadable (ThemePalette& out)
{
    // Text in the accent lies on the window's backdrop (the background, lighter at the top and
    // darker at the bottom) and on panels; the background colour is drawn as text on the accent.
    const auto bg = argb (out.bg), panel = argb (out.panel), panelAlt = argb (out.panelAlt);
    // The backdrop enters as a two-colour Fill, so the top and bottom ends of the window
    // background both count alongside bg and the two panels.
    out.accent = argbOf (textKeeping (contrastAimed, argb (out.accent),
                                      { Fill (WindowBackdrop::topColour (bg), WindowBackdrop::bottomColour (bg)), bg, panel, panelAlt }));

    // accentDim fills under text in the theme's text colour (a highlighted menu item) and tints a
    // section badge's chip under a letter in the accent: it goes darker under light text and,
    // as a light theme's own accentDim is, lighter under dark text, as far as these need.
    const auto accent = argb (out.accent);
    const auto text = ThemePalette::roleOr (out.textHover, out.text);
    const auto readableUnderTexts = [&] (juce::Colour accentDim)
    {
        return lowestContrast (text, { accentDim }) >= contrastAimed
            && lowestContrast (accent, { panel.overlaidWith (ThemePalette::badgeTint (argbOf (accentDim))) }) >= contrastAimed;
    };
    // Starts from the dim of the accent just adjusted, so accentDim follows the corrected accent.
    // readableUnderTexts is the test the moved colour has to pass.
    out.accentDim = argbOf (leastMixToward (argb (dim (out.accent)), farthestEnd (lightnessOf ({ text })), readableUnderTexts));
}

juce::uint32 RgbEngine::sampleGradient (float t) const
{
    const auto& stops = settings.gradientStops;
    const int n = (int) stops.size();
    // An empty list is kept out by applySettings and fromJson; these returns still give a colour
    // when the list is set some other way.
    if (n == 0)
        return 0xffffffffu;
    if (n == 1)
        return stops.front();

    // With three stops, t = 0.5 gives pos 1.5, so the colour is halfway between stops 1 and 2. t =
    // 0.9 gives pos 2.7, index 2, and blends 70% toward stop 0, which joins the end of the cycle
    // to its start.
    const float pos = (float) n * t;
    const float whole = std::floor (pos);
    // The phase is kept in [0, 1); the modulo below still keeps any index inside the stops.
    const int i = std::isfinite (whole) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, whole) : 0;
    const float f = juce::jlimit (0.0f, 1.0f, pos - whole);
    // The double modulo keeps a negative index inside 0..n-1, where a plain % would leave it
    // negative.
    const int a = ((i % n) + n) % n;
    return blend (stops[(size_t) a], stops[(size_t) ((a + 1) % n)], f);
}

juce::uint32 RgbEngine::scaleBrightness (juce::uint32 colour, float factor)
{
    float h = 0.0f, s = 0.0f, v = 0.0f;
    argb (colour).getHSB (h, s, v);
    // Hue, saturation and alpha are kept; the factor is capped at 1.5 and the result at 1. A value
    // of 0.8 with factor 1.3 gives 1.04, which is clamped to 1.
    const float scaled = juce::jlimit (0.0f, 1.0f, juce::jlimit (0.0f, 1.5f, factor) * v);
    return argbOf (juce::Colour (h, s, scaled, argb (colour).getFloatAlpha()));
}

} // namespace tezmo::ui
