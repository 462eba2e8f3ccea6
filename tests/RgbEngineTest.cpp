#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>

#include "CaptionReading.h"
#include "FreshWorkingDirectory.h"
#include "App/JsonFiles.h"
#include "PumpUntil.h"
#include "Themes/RgbEngine.h"
#include "Themes/ThemeManager.h"
#include "UI/Compositor/WindowBackdrop.h"
#include "UI/LookAndFeel.h"
#include "UI/UiStyle.h"

using tezmo::RgbSettings;
using tezmo::ThemePalette;
using tezmo::ui::RgbEngine;

namespace
{
    // The engine on a clock the test moves by hand; ticks are called directly.
    class RgbEngineTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ThemePalette::getCurrent() = ThemePalette();
            tezmo::UiStyle::current = tezmo::UiStyle();
            engine.clock = [this] { return nowMs; };
            engine.onRepaint = [this] { ++repaints; };
        }

        void TearDown() override { ThemePalette::getCurrent() = ThemePalette(); }

        RgbSettings settingsFor (int mode, std::vector<juce::uint32> stops = RgbSettings::defaultGradientStops())
        {
            RgbSettings s;
            s.mode = mode;
            s.gradientStops = std::move (stops);
            return s;
        }

        // One tick after `ms` milliseconds.
        const ThemePalette& tickAfter (double ms)
        {
            nowMs += ms;
            engine.tick();
            return ThemePalette::getCurrent();
        }

        // A published accent is the mode's colour where that reads on the theme's surfaces (the
        // backdrop from top to bottom, the panels) at 5:1; else the colour with its hue, moved
        // toward white or black only as far as it needs to read. Counted here, by the formula.
        static void expectShownAs (const ThemePalette& shown, juce::uint32 cycled)
        {
            using tezmo::test::contrast;
            const auto bg = juce::Colour (shown.bg);
            const juce::Colour surfaces[] = { bg, tezmo::ui::WindowBackdrop::topColour (bg), tezmo::ui::WindowBackdrop::bottomColour (bg),
                                              juce::Colour (shown.panel), juce::Colour (shown.panelAlt) };
            const auto worst = [&] (juce::Colour c)
            {
                double lowest = 21.0;
                for (const auto surface : surfaces)
                    lowest = juce::jmin (lowest, contrast (c, surface));
                return lowest;
            };

            const auto accent = juce::Colour (shown.accent), mode = juce::Colour (cycled);
            if (worst (mode) >= 5.0)
            {
                EXPECT_EQ (shown.accent, cycled);
            }
            else
            {
                EXPECT_GE (worst (accent), 5.0) << accent.toDisplayString (false);
                EXPECT_LT (worst (accent), 5.3) << accent.toDisplayString (false) << " moved farther than needed";
                if (mode.getSaturation() > 0.2f)
                    EXPECT_NEAR (accent.getHue(), mode.getHue(), 0.02f) << accent.toDisplayString (false);
            }

            // The theme's text reads on accentDim (a highlighted menu item), which keeps the hue.
            const auto dim = juce::Colour (shown.accentDim);
            EXPECT_GE (contrast (ThemePalette::roleOr (shown.textHover, shown.text), dim), 5.0) << dim.toDisplayString (false);
            if (accent.getSaturation() > 0.2f && dim.getSaturation() > 0.2f)
                EXPECT_NEAR (dim.getHue(), accent.getHue(), 0.03f) << dim.toDisplayString (false);
        }

        juce::File writeDocument (const juce::String& json)
        {
            const auto file = work.folder.getChildFile ("rgb.json");
            EXPECT_TRUE (file.replaceWithText (json));
            return file;
        }

        tezmo::test::FreshWorkingDirectory work;
        tezmo::ui::LookAndFeel lookAndFeel;
        tezmo::ThemeManager themes { lookAndFeel };
        RgbEngine engine { lookAndFeel, themes };
        double nowMs = 1000.0;
        int repaints = 0;
    };

    constexpr juce::uint32 red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff;
}

TEST_F (RgbEngineTest, NoDocumentLeavesTheEngineOffAndThePaletteAlone)
{
    ThemePalette custom;
    custom.accent = 0xff010203;
    ThemePalette::getCurrent() = custom;

    engine.loadFromFile (work.folder.getChildFile ("missing.json"));
    engine.loadFromFile (work.folder);
    engine.loadFromFile (writeDocument ("[1, 2, 3]"));
    engine.loadFromFile (writeDocument ("{ broken"));

    EXPECT_EQ (engine.getMode(), 0);
    EXPECT_FALSE (engine.isCycling());
    EXPECT_FALSE (engine.isBaseCaptured());
    EXPECT_EQ (engine.getSettings(), RgbSettings());
    EXPECT_EQ (ThemePalette::getCurrent(), custom);
    EXPECT_EQ (repaints, 0);

    // Off with nothing captured still leaves the palette alone.
    engine.applySettings (settingsFor (0));
    EXPECT_EQ (ThemePalette::getCurrent(), custom);
}

TEST_F (RgbEngineTest, GradientModesSampleTheStopsAtThePhase)
{
    // Mode 2 at phase 0.5 sits halfway between green and blue.
    auto s = settingsFor (2, { red, green, blue });
    s.speedHz = 2.0f;
    engine.applySettings (s);
    EXPECT_TRUE (engine.isCycling());
    EXPECT_EQ (engine.getTimerIntervalMs(), 16);
    expectShownAs (tickAfter (250), juce::Colour (green).interpolatedWith (juce::Colour (blue), 0.5f).getARGB());
    EXPECT_EQ (repaints, 1);

    // The last stop blends back into the first.
    EXPECT_EQ (engine.sampleGradient (0.9f), 0xffb1004du); // 70 % of the way from blue to red

    // Mode 6: the glow runs 0.15 of a cycle ahead with alpha 0.55 of 255 at glow strength 1.
    engine.applySettings (settingsFor (6));
    const auto& chase = tickAfter (0);
    expectShownAs (chase, 0xffff2e6b);
    EXPECT_EQ (chase.accentGlow, 0x8ca180adu);
    EXPECT_EQ (chase.panel, ThemePalette().panel);
}

TEST_F (RgbEngineTest, StrobeRainbowDrawsAHuePerCycleFromSeed1234)
{
    auto s = settingsFor (5);
    s.speedHz = 1.0f;
    engine.applySettings (s);

    EXPECT_EQ (tickAfter (0).accent, 0xffffb626u); // hue 0.11054336, lit
    EXPECT_EQ (juce::Random (1234).nextFloat(), 0.11054336f);

    // Dark for the second half of the cycle: the theme's background with a faint glow.
    EXPECT_EQ (tickAfter (250).accent, 0xffffb626u);
    const auto& dark = tickAfter (250);
    EXPECT_DOUBLE_EQ (engine.getPhase(), 0.5);
    expectShownAs (dark, ThemePalette().bg);
    EXPECT_EQ (dark.accentGlow, 0x0d000000u | (ThemePalette().bg & 0xffffffu));
    tickAfter (250);

    // Only the wrap draws a new hue.
    const auto next = tickAfter (250).accent;
    EXPECT_DOUBLE_EQ (engine.getPhase(), 0.0);
    EXPECT_NE (next, 0xffffb626u);
    EXPECT_EQ (tickAfter (100).accent, next);
}

TEST_F (RgbEngineTest, TintingMovesThePanelsTowardTheAccentButNeverTheBackground)
{
    auto s = settingsFor (1);
    s.applyToBackground = true;
    engine.applySettings (s);

    const auto& tinted = tickAfter (0);
    expectShownAs (tinted, 0xffff2626);
    EXPECT_EQ (tinted.panel, 0xff241313u);
    EXPECT_EQ (tinted.stroke, 0xff502929u);
    EXPECT_EQ (tinted.bg, ThemePalette().bg);

    // Tints never accumulate, and Off restores the base exactly.
    EXPECT_EQ (tickAfter (0).panel, 0xff241313u);
    tickAfter (1000);
    engine.applySettings (settingsFor (0));
    EXPECT_FALSE (engine.isCycling());
    EXPECT_EQ (ThemePalette::getCurrent(), ThemePalette());
}

TEST_F (RgbEngineTest, PulseAndStrobeFollowTheThemeAccent)
{
    ASSERT_TRUE (themes.applyTheme ("Ocean Blue"));

    auto s = settingsFor (3);
    s.speedHz = 1.0f;
    engine.applySettings (s);
    const auto full = tickAfter (250).accent;   // sine +1: the set brightness
    EXPECT_EQ (full, 0xff3fa6ffu);
    const auto low = tickAfter (250).accent;    // phase 0.5
    tickAfter (250);                            // phase 0.75, sine -1: 0.35 of it
    float h = 0.0f, sat = 0.0f, v = 0.0f;
    juce::Colour (0xff3fa6ff).getHSB (h, sat, v);
    expectShownAs (ThemePalette::getCurrent(), juce::Colour (h, sat, 0.35f * v, 1.0f).getARGB());
    EXPECT_NE (low, full);

    s.mode = 4;
    engine.applySettings (s);
    const auto& lit = tickAfter (100);
    EXPECT_EQ (lit.accent, 0xff3fa6ffu);   // 1.3 times as bright, capped at the full brightness it has
    EXPECT_EQ (lit.accentGlow >> 24, (juce::uint32) RgbEngine::glowAlpha (0.35f));
    tickAfter (250);
    expectShownAs (tickAfter (250), 0xff050a14); // phase 0.6: Ocean Blue's bg
}

TEST_F (RgbEngineTest, OnALightThemeTheAccentDarkensAndItsDimLightensUnderTheText)
{
    ASSERT_TRUE (themes.applyTheme ("Daylight (Light)"));
    auto s = settingsFor (1);
    s.speedHz = 1.0f;
    engine.applySettings (s);
    for (int step = 0; step < 6; ++step)
    {
        const auto& shown = tickAfter (step == 0 ? 0.0 : 1000.0 / 6.0);
        SCOPED_TRACE (engine.getPhase());
        expectShownAs (shown, juce::Colour ((float) engine.getPhase(), s.saturation, s.brightness, 1.0f).getARGB());
        EXPECT_GT (tezmo::test::luminance (juce::Colour (shown.accentDim)), tezmo::test::luminance (juce::Colour (shown.accent)));
    }
}

TEST_F (RgbEngineTest, ColourFunctionsMatchTheFrameworkOperations)
{
    EXPECT_EQ (RgbEngine::dim (0x80ffffff), 0x80bcbcbcu);
    EXPECT_EQ (RgbEngine::scaleBrightness (0xff808080, 2.0f), 0xffc0c0c0u); // factor capped at 1.5
    EXPECT_EQ (RgbEngine::scaleBrightness (0x80ff0000, 0.5f) >> 24, 0x80u);

    tezmo::UiStyle::current.glowStrength = 1.0f;
    EXPECT_EQ (RgbEngine::glowAlpha (0.45f), 140);
    tezmo::UiStyle::current.glowStrength = 0.0f;
    EXPECT_EQ (RgbEngine::glowAlpha (0.35f), 26);
    tezmo::UiStyle::current.glowStrength = -10.0f;
    EXPECT_EQ (RgbEngine::glowAlpha (0.35f), 0);
    tezmo::UiStyle::current.glowStrength = 10.0f;
    EXPECT_EQ (RgbEngine::glowAlpha (0.35f), 255);
}

TEST_F (RgbEngineTest, TheDocumentsStopsAreCheckedOneByOne)
{
    engine.loadFromFile (writeDocument (R"({"mode": 2, "gradientStops": ["#fff", "#ff112233", "zzzzzz"]})"));
    EXPECT_EQ (engine.getSettings().gradientStops, RgbSettings::defaultGradientStops());
    EXPECT_EQ (engine.getMode(), 2);
    EXPECT_TRUE (engine.isCycling());

    engine.loadFromFile (writeDocument (R"({"mode": 1, "speedHz": "0.5", "applyToBackground": true,
                                           "gradientStops": ["112233", "#ff445566", 7, "#ff44556g"]})"));
    EXPECT_EQ (engine.getSettings().gradientStops, (std::vector<juce::uint32> { 0xff112233, 0xff445566 }));
    EXPECT_FLOAT_EQ (engine.getSettings().speedHz, 0.5f);
    EXPECT_TRUE (engine.getSettings().applyToBackground);

    // Fewer than two stops from any caller become the defaults.
    engine.applySettings (settingsFor (2, { red }));
    EXPECT_EQ (engine.getSettings().gradientStops, RgbSettings::defaultGradientStops());
}

TEST_F (RgbEngineTest, TheDocumentRoundTripsWithEightDigitStops)
{
    auto s = settingsFor (6, { 0xffff2e6b, 0x80000000 });
    s.saturation = 0.85f;
    const auto file = work.folder.getChildFile ("rgb.json");
    ASSERT_TRUE (s.writeFile (file));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\"#ffff2e6b\"")) << text;
    EXPECT_TRUE (text.contains ("\"#80000000\"")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto json = juce::JSON::parse (text);
    juce::StringArray keys;
    for (const auto& property : json.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    EXPECT_EQ (keys, juce::StringArray ({ "mode", "speedHz", "saturation", "brightness", "strobeDuty",
                                          "applyToBackground", "gradientStops" }));
    EXPECT_TRUE (text.contains ("\"saturation\": 0.85,")) << text;

    EXPECT_EQ (RgbSettings::readFile (file), s);
}

TEST_F (RgbEngineTest, ADocumentTooLargeToReadBackIsNotWrittenAndTheLastStays)
{
    const auto file = work.folder.getChildFile ("rgb.json");
    const auto saved = settingsFor (1, { 0xffff2e6b, 0xff2ee6ff });
    ASSERT_TRUE (saved.writeFile (file));

    // Each stop takes more than a dozen bytes of the multi-line text.
    const auto huge = settingsFor (2, std::vector<juce::uint32> ((size_t) tezmo::maxContentFileBytes / 12, 0xff123456u));
    EXPECT_FALSE (huge.writeFile (file));
    EXPECT_EQ (RgbSettings::readFile (file), saved);
}

TEST_F (RgbEngineTest, PhaseAdvancesByElapsedTimeWithGapsCapped)
{
    engine.applySettings (settingsFor (1));
    tickAfter (2000);
    EXPECT_DOUBLE_EQ (engine.getPhase(), 0.0625);

    // A speed of infinity from the document must not leave the phase (and the colours) broken.
    engine.loadFromFile (writeDocument (R"({"mode": 2, "speedHz": 1e999})"));
    tickAfter (16);
    EXPECT_TRUE (engine.getPhase() >= 0.0 && engine.getPhase() < 1.0);

    // Backwards, every tick but the one that passes 0 counts as a wrap.
    auto s = settingsFor (1);
    s.speedHz = -1.0f;
    engine.applySettings (s);
    tickAfter (100);
    EXPECT_NEAR (engine.getPhase(), 0.9, 1e-9);
}

TEST_F (RgbEngineTest, OutOfRangeModesTickButPublishTheBase)
{
    ASSERT_TRUE (themes.applyTheme ("Gold"));
    ThemePalette gold;
    ASSERT_TRUE (themes.getTheme ("Gold", gold));

    for (int mode : { 7, -1 })
    {
        engine.applySettings (settingsFor (mode));
        EXPECT_TRUE (engine.isCycling());
        ThemePalette::getCurrent().accent = 0xff000001;
        EXPECT_EQ (tickAfter (16), gold) << mode;
    }
}

TEST_F (RgbEngineTest, BaseIsTheRegisteredThemeNotTheTintedPalette)
{
    engine.applySettings (settingsFor (1));
    tickAfter (500);
    ASSERT_NE (ThemePalette::getCurrent().accent, ThemePalette().accent);

    // A theme applied while cycling becomes the base at the next capture.
    ASSERT_TRUE (themes.applyTheme ("Teal"));
    engine.captureBasePalette();
    ThemePalette teal;
    ASSERT_TRUE (themes.getTheme ("Teal", teal));
    EXPECT_EQ (engine.getBasePalette(), teal);

    engine.applySettings (settingsFor (0));
    EXPECT_EQ (ThemePalette::getCurrent(), teal);
}

TEST_F (RgbEngineTest, FrameRateFollowsThePerformanceSettings)
{
    struct Case { bool reduced, experimental, uncapped; int rate; };
    for (const auto& c : { Case { false, false, false, 60 }, Case { false, true, false, 60 },
                           Case { false, false, true, 60 }, Case { false, true, true, 144 },
                           Case { true, true, true, 15 } })
        EXPECT_EQ (RgbEngine::frameRateFor (c.reduced, c.experimental, c.uncapped), c.rate);

    // Off: only stored, used when cycling starts.
    engine.setFrameRate (144);
    EXPECT_FALSE (engine.isCycling());
    engine.applySettings (settingsFor (1));
    EXPECT_EQ (engine.getTimerIntervalMs(), 6);

    engine.setFrameRate (15);
    EXPECT_EQ (engine.getTimerIntervalMs(), 66);
    engine.setFrameRate (0);
    EXPECT_FALSE (engine.isCycling());
}

TEST_F (RgbEngineTest, TheTimerDrivesTheTicks)
{
    engine.clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    engine.applySettings (settingsFor (1));

    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return repaints >= 3; })) << repaints << " repaints";
}

TEST_F (RgbEngineTest, TicksShowTheirColoursOnlyOnceTheyMoveVisibly)
{
    // Rainbow at 0.25 Hz: 4 ms of hue moves a channel by about 1.5, 16 ms by about 6, 40 ms by 15.
    engine.applySettings (settingsFor (1));
    tickAfter (0);
    EXPECT_EQ (repaints, 1) << "the first tick after new settings always shows";
    const auto shown = ThemePalette::getCurrent().accent;

    tickAfter (4);
    EXPECT_EQ (repaints, 1);
    EXPECT_EQ (ThemePalette::getCurrent().accent, shown) << "what is on screen stays the current palette";
    tickAfter (36);
    EXPECT_EQ (repaints, 2) << "the steps add up since the last shown palette";
    EXPECT_NE (ThemePalette::getCurrent().accent, shown);

    // A theme put up meanwhile is covered again at the next tick, however small its step.
    ThemePalette::getCurrent().bg = 0xff123456;
    tickAfter (1);
    EXPECT_EQ (repaints, 3);
    EXPECT_EQ (ThemePalette::getCurrent().bg, ThemePalette().bg);

    // A strobe repaints when it lights up or goes dark, not in between.
    auto strobe = settingsFor (4);
    strobe.speedHz = 1.0f;
    engine.applySettings (strobe);
    repaints = 0;
    for (int i = 0; i < 60; ++i)
        tickAfter (1000.0 / 60.0);
    EXPECT_EQ (repaints, 3); // lit (the first tick), dark at 0.5, lit again at the wrap
}
