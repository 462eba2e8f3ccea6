/*
 * Tests the splash screen from several sides: reading and clamping a stored style number to 0–9,
 * how progress reports move the bar and counts, and the status line each look builds. It also
 * covers the timer that finishes after five ticks, what each style paints, how greetings are drawn
 * at random, and whether the window's first frame matches what the display shows once it is
 * mapped. Most tests drive the screen directly through its public fields and timerCallback.
 * Nothing here runs a message loop.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/SaveStore.h"
#include "App/TezmoApplication.h"
#include "UI/SplashScreen.h"
#include "OwnDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using tezmo::ui::SplashScreen;

namespace
{
    // Deletes whatever sits at the path, file or folder, so each case starts without leftovers
    // from the one before.
    juce::File freshFile (const juce::String& name)
    {
        auto f = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        f.deleteRecursively();
        return f;
    }
}

TEST (SplashScreen, StoredStyleIsClampedBeforeBecomingAnIndex)
{
    struct Case
    {
        const char* fileText; // nullptr: no file at all
        int expected;
    };
    // Fractions truncate toward zero (3.7 gives 3, 9.99 gives 9), and out-of-range values clamp
    // (12 gives 9, -3 gives 0). A numeric string such as "7" counts as a number. Infinity from
    // 1e999 must still end at 9, so the clamp has to act before the value becomes an int. Anything
    // without a numeric "style" key gives 0.
    const Case cases[] = {
        { R"({"style": 12})", 9 },
        { R"({"style": -3})", 0 },
        { R"({"style": 3.7})", 3 },
        { R"({"style": 9.99})", 9 },
        { R"({"style": 5})", 5 },
        { R"({"style": "7"})", 7 },
        { R"({"style": 1e999})", 9 },       // parses to infinity
        { R"({"style": -1e999})", 0 },
        { R"({"style": 1e300})", 9 },
        { R"({"style": null})", 0 },
        { R"({"other": 4})", 0 },
        { R"([5])", 0 },
        { "not json at all", 0 },
        { "", 0 },
        { nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        // Recreated on every pass, so the nullptr case reads a path where nothing exists.
        auto file = freshFile ("splashStyle.json");
        if (c.fileText != nullptr)
            ASSERT_TRUE (file.replaceWithText (c.fileText));
        EXPECT_EQ (SplashScreen::readStyleFile (file), c.expected) << (c.fileText != nullptr ? c.fileText : "(no file)");
    }

    // A folder at the same path must also read as style 0.
    auto folder = freshFile ("splashStyle.json");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_EQ (SplashScreen::readStyleFile (folder), 0);
}

TEST (SplashScreen, StartUpReadsTheStyleFromTheSaveFile)
{
    // Expects 0 because the working directory holds no save file yet at this point.
    EXPECT_EQ (TezmoApplication::readSavedSplashStyle(), 0); // no save files at all

    // The save file is the SaveStore header line followed by CRLF-separated JSON, with the style
    // nested under "splashStyle". The stored 12 clamps to 9.
    auto prefs = juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_ui_prefs.json");
    ASSERT_TRUE (prefs.replaceWithText (juce::String (tezmo::SaveStore::headerLine)
                                        + "\r\n{\r\n  \"splashStyle\": {\r\n    \"style\": 12\r\n  }\r\n}\r\n"));
    const auto before = prefs.loadFileAsString();

    EXPECT_EQ (TezmoApplication::readSavedSplashStyle(), 9);
    EXPECT_EQ (prefs.loadFileAsString(), before); // reading never rewrites the save file
}

TEST (SplashScreen, ProgressMovesTheBarOnlyWhenATotalIsKnown)
{
    struct Step
    {
        const char* text;
        int done, total;
        float expectedProgress;
    };
    // Only a positive total sets the bar to done/total clamped to 0–1, so 7/4 gives 1 and -2/4
    // gives 0. Totals of 0 or -1 leave the bar at its last value, 0.75, while the text and counts
    // are still stored as given.
    const Step steps[] = {
        { "Loading app mods", 3, 4, 0.75f },
        { "Scanning", 0, 0, 0.75f },      // no total: text and counts change, the bar stays
        { "Scanning", 5, -1, 0.75f },
        { "Loading app mods", 1, 3, 1.0f / 3.0f },
        { "Loading app mods", 7, 4, 1.0f }, // clamped
        { "Loading app mods", -2, 4, 0.0f },
    };

    SplashScreen splash (0, "TEZMO", "joke");
    for (const auto& s : steps)
    {
        splash.reportProgress (s.text, s.done, s.total);
        EXPECT_FLOAT_EQ (splash.progress, s.expectedProgress) << s.text << " " << s.done << "/" << s.total;
        EXPECT_EQ (splash.statusText, s.text);
        EXPECT_EQ (splash.stepIndex, s.done);
        EXPECT_EQ (splash.stepCount, s.total);
    }
}

TEST (SplashScreen, StatusLinesOfTheThreeStyles)
{
    struct Case
    {
        const char* status;
        int done, total;
        const char* gradient;
        const char* installer;
        const char* terminal;
    };
    // An empty status falls back to the joke, which the terminal look prefixes with "> ", while
    // the installer look shows its fixed sentence. Counts appear only with a positive total, and
    // each look formats them its own way: " 2/5", "  (2/5)" or "  2/5".
    const Case cases[] = {
        { "", 0, 0, "the joke", "Setup is preparing the installation.", "> the joke" },
        { "", 2, 5, "the joke", "Setup is preparing the installation.", "> the joke" },
        { "Scanning mods", 0, 0, "Scanning mods...", "Scanning mods...", "> Scanning mods..." },
        { "Loading app mods", 2, 5, "Loading app mods... 2/5", "Loading app mods...  (2/5)", "> Loading app mods...  2/5" },
    };

    for (const auto& c : cases)
    {
        SplashScreen splash (0, "TEZMO", "the joke");
        splash.statusText = c.status;
        splash.stepIndex = c.done;
        splash.stepCount = c.total;
        EXPECT_EQ (splash.gradientStatusText(), c.gradient);
        EXPECT_EQ (splash.installerStatusText(), c.installer);
        EXPECT_EQ (splash.terminalStatusText(), c.terminal);
    }
}

TEST (SplashScreen, FinishesOnlyAfterFiveTicksAndOnce)
{
    SplashScreen splash (0, "TEZMO", "joke");
    int finished = 0;
    splash.onFinished = [&] { ++finished; };

    // Being ready before any tick shows that readiness alone does not end the splash early.
    splash.markReady(); // ready before the first tick
    for (int tick = 1; tick <= 4; ++tick)
    {
        splash.timerCallback();
        EXPECT_EQ (finished, 0) << "tick " << tick;
    }
    // The fifth tick fires onFinished. The timer then stops, so no later tick can call it again.
    splash.timerCallback();
    EXPECT_EQ (finished, 1);
    EXPECT_FALSE (splash.isTimerRunning());
}

TEST (SplashScreen, BarCreepsToNinetyPercentWhileNoCountIsKnown)
{
    // Style 9. markReady is never called here, so the splash must not finish on its own.
    SplashScreen splash (9, "TEZMO", "joke");
    // 2π as a float. spinPhase must stay within 0 to 2π on every tick.
    const float twoPi = 6.2831855f;
    for (int tick = 1; tick <= 200; ++tick)
    {
        splash.timerCallback();
        ASSERT_GE (splash.spinPhase, 0.0f);
        ASSERT_LE (splash.spinPhase, twoPi);
        // At tick 89 the creep is still under 0.9. By tick 200 it has reached exactly 0.9 and
        // stops there.
        if (tick == 89)
            EXPECT_LT (splash.progress, 0.9f);
    }
    EXPECT_FLOAT_EQ (splash.progress, 0.9f);
    EXPECT_FALSE (splash.ready);

    // A real count replaces the crept value at once, even though 0.75 is lower than 0.9.
    splash.reportProgress ("Loading app mods", 3, 4);
    splash.timerCallback();
    EXPECT_FLOAT_EQ (splash.progress, 0.75f); // a known count stops the creep
}

TEST (SplashScreen, EachStyleDrawsItsOwnLook)
{
    // The corner pixel tells the three looks apart: the installer's teal desktop, the terminal's
    // black screen, and each gradient style's edge colour.
    for (int style = -1; style <= 10; ++style)
    {
        // Styles -1 and 10 check that out-of-range numbers paint like 0 and 9.
        SplashScreen splash (style, "TEZMO", "joke");
        splash.setSize (480, 360);
        splash.reportProgress ("Loading app mods", 2, 5);

        juce::Image image (juce::Image::ARGB, 480, 360, true);
        {
            juce::Graphics g (image);
            splash.paintEntireComponent (g, true);
        }
        // Pixel (1, 1) rather than (0, 0), away from the very edge.
        const auto corner = image.getPixelAt (1, 1);

        const int clamped = juce::jlimit (0, 9, style);
        if (clamped == SplashScreen::retroStyle)
        {
            // Opaque teal.
            EXPECT_EQ (corner.getARGB(), 0xff008080u) << style;
        }
        else if (clamped == SplashScreen::terminalStyle)
        {
            EXPECT_LT (corner.getBrightness(), 0.1f) << style;
            EXPECT_GT (corner.getRed(), corner.getBlue()) << style; // the amber flicker
        }
        else
        {
            // Gradient looks must match their scheme's bgEdge within 3 per channel.
            const auto edge = tezmo::ui::splashSchemeFor (clamped).bgEdge;
            EXPECT_NEAR (corner.getRed(), edge.getRed(), 3) << style;
            EXPECT_NEAR (corner.getGreen(), edge.getGreen(), 3) << style;
            EXPECT_NEAR (corner.getBlue(), edge.getBlue(), 3) << style;
        }

        // Tiny sizes must not draw anything with a negative size.
        splash.setSize (12, 7);
        juce::Image tiny (juce::Image::ARGB, 12, 7, true);
        juce::Graphics g (tiny);
        splash.paintEntireComponent (g, true);
    }
}

TEST (SplashScreen, GreetingDrawsTheRareTitleAboutOnceInFortyAndEveryJoke)
{
    // A fixed seed makes the counts reproducible.
    juce::Random random (20240607);
    constexpr int draws = 64000;
    int rareTitles = 0;
    std::map<juce::String, int> jokes;

    for (int i = 0; i < draws; ++i)
    {
        const auto greeting = SplashScreen::pickGreeting (random);
        ASSERT_TRUE (greeting.title == "TEZMO" || greeting.title == "KEZMO");
        rareTitles += greeting.title == "KEZMO" ? 1 : 0;
        ++jokes[greeting.joke];
    }

    // The rare title is expected in about 1 of 40 draws, which is 1600 ± 200 of 64000. Every joke
    // must appear, each at about 1 of 32 draws, which is 2000 ± 300.
    EXPECT_NEAR (rareTitles, draws / 40, 200);
    ASSERT_EQ (jokes.size(), tezmo::ui::splashJokes.size());
    for (const auto& [joke, count] : jokes)
        EXPECT_NEAR (count, draws / 32, 300) << joke;
}

TEST (SplashScreen, WindowShowsItsFirstFrameTheMomentItAppears)
{
    // The application's splash window, as start-up builds it.
    tezmo::test::OwnDisplay::ensure();
    TezmoApplication::SplashWindow window;
    window.setContentOwned (new SplashScreen (0, "TEZMO", "joke"), false);
    window.centreWithSize (480, 360);
    // The snapshot is taken before the window is shown, so it is exactly the frame the component
    // paints first.
    const auto firstFrame = window.createComponentSnapshot (window.getLocalBounds());
    window.showWithFirstFrame();

    // Nothing here runs the message loop, so the program paints nothing into the window: what it
    // shows once mapped is the display's own doing.
    auto* display = XOpenDisplay (tezmo::test::OwnDisplay::display->getName().c_str());
    ASSERT_NE (display, nullptr);
    // The peer's native handle is the X window id, passed through a pointer-sized integer.
    const auto handle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (window.getPeer()->getNativeHandle());
    XMapWindow (display, handle);
    // XSync waits until the server has processed the map, so the attributes and image that follow
    // reflect it.
    XSync (display, False);

    XWindowAttributes attributes {};
    ASSERT_NE (XGetWindowAttributes (display, handle, &attributes), 0);
    ASSERT_EQ (attributes.map_state, IsViewable);
    // Grabs the whole window as a ZPixmap image.
    auto* shown = XGetImage (display, handle, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
    ASSERT_NE (shown, nullptr);

    // The title bar, the gradient's edge and centre, the logo: as the first frame paints them.
    int differing = 0;
    const juce::Point<int> probes[] = { { 240, 10 }, { 5, 60 }, { 470, 350 }, { 240, 200 }, { 240, 150 }, { 100, 300 } };
    for (const auto p : probes)
    {
        // XGetPixel does not check its bounds: a probe past the window would read stray memory.
        ASSERT_TRUE (p.x < attributes.width && p.y < attributes.height && firstFrame.getBounds().contains (p)) << p.toString();
        const auto expected = firstFrame.getPixelAt (p.x, p.y);
        const auto pixel = XGetPixel (shown, p.x, p.y);
        // Assumes a 24-bit pixel layout with red in bits 16–23, green in 8–15 and blue in 0–7.
        const auto red = (int) ((pixel >> 16) & 0xff), green = (int) ((pixel >> 8) & 0xff), blue = (int) (pixel & 0xff);
        if (std::abs (red - expected.getRed()) > 2 || std::abs (green - expected.getGreen()) > 2 || std::abs (blue - expected.getBlue()) > 2)
        {
            ++differing;
            ADD_FAILURE() << p.toString() << ": shows " << red << "," << green << "," << blue << ", the first frame paints "
                          << expected.toDisplayString (false);
        }
    }
    // Each mismatched probe is reported on its own, and this single check then summarises them.
    EXPECT_EQ (differing, 0);

    // Frees the X image and closes the extra connection. Neither step runs if an earlier ASSERT
    // returns.
    XDestroyImage (shown);
    XCloseDisplay (display);
}
