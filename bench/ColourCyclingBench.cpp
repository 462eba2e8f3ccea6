#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "App/MainComponent.h"
#include "Soundboard/BoardPage.h"
#include "RecordingWindow.h"

#include <cstdlib>
#include <memory>

// The benchmarks' own way inside the main component (the tests have theirs; this executable
// never links with them).
struct MainComponentTestAccess
{
    MainComponent& m;
    tezmo::ui::RgbEngine& rgbEngine() { return m.rgbEngine; }
    tezmo::SoundboardEngine& soundboard() { return m.soundboard; }
    tezmo::ui::BackgroundLayer& backgroundLayer() { return m.backgroundLayer; }
    void refreshBoard() { m.boardPage->refreshAllCards(); }
};

namespace
{
    /** A window's size in units and the display's scale: the start-up size, and windows
        maximized on large screens (a 3200 by 2000 screen at scale 2 gives 1600 by 1000 units). */
    struct Screen
    {
        int width, height;
        float scale;
    };
    constexpr Screen screens[] = { { 1280, 860, 1.0f }, { 1920, 1080, 1.0f }, { 2560, 1440, 1.0f }, { 3200, 2000, 1.0f },
                                   { 1600, 1000, 2.0f } };

    /** The real main component at a size (the start-up size unless told) in a scratch working
        folder (it writes its save files there), looking for a JACK server nobody runs. */
    struct MainComponentOnItsOwn
    {
        juce::File previous = juce::File::getCurrentWorkingDirectory();
        juce::File folder = juce::File::createTempFile ("tezmo-bench");
        tezmo::test::RecordingWindow window;
        std::unique_ptr<MainComponent> main;

        explicit MainComponentOnItsOwn (Screen screenToUse = screens[0]) : screen (screenToUse)
        {
            const auto server = "tezmo-bench-none-" + std::to_string (::getpid());
            ::setenv ("JACK_DEFAULT_SERVER", server.c_str(), 1);
            ::setenv ("JACK_NO_START_SERVER", "1", 1);
            folder.createDirectory();
            folder.setAsCurrentWorkingDirectory();
            // Not a first run: no support popup window.
            folder.getChildFile ("tezmo_ui_prefs.json")
                .replaceWithText (juce::String (tezmo::SaveStore::headerLine) + "\n{ \"supportPopup\": { \"shown\": true } }\n");
            main = std::make_unique<MainComponent> (nullptr);
            main->setSize (screen.width, screen.height);
            window.setSize (screen.width, screen.height);
            window.addAndMakeVisible (*main);
            window.setVisible (true);
            window.addToDesktop (0);
        }

        juce::RectangleList<int> takeDirtyArea() { return window.takeDirtyArea(); }

        /** The window's picture, in pixels. */
        juce::Image makeFrame() const
        {
            return juce::Image (juce::Image::ARGB, (int) std::ceil ((float) screen.width * screen.scale),
                                (int) std::ceil ((float) screen.height * screen.scale), true);
        }

        /** The window's area in units. */
        double area() const { return (double) screen.width * screen.height; }

        /** Paints what was asked to be repainted into the frame as the window would (at the
            display's scale, on every pixel a rectangle touches): the area cleared first, then
            painted. Adds the area painted, in units, to `paintedArea`; false when nothing was
            asked for. */
        bool paintDirtyArea (juce::Image& frame, double& paintedArea)
        {
            const auto asked = takeDirtyArea();
            if (asked.isEmpty())
                return false;
            juce::RectangleList<int> dirty;
            for (const auto& r : asked)
                dirty.add (r * screen.scale);
            // The window clears, and puts on the screen, each rectangle on its own.
            repaintedRectangles += dirty.getNumRectangles();
            for (const auto& r : dirty)
            {
                frame.clear (r);
                paintedArea += (double) r.getWidth() * r.getHeight() / (screen.scale * screen.scale);
            }
            // Through the context the window paints with.
            const auto context = main->getLookAndFeel().createGraphicsContext (frame, {}, dirty);
            context->addTransform (juce::AffineTransform::scale (screen.scale));
            juce::Graphics g (*context);
            main->paintEntireComponent (g, false);
            return true;
        }

        int64_t repaintedRectangles = 0;
        Screen screen;

        ~MainComponentOnItsOwn()
        {
            window.removeFromDesktop();
            window.removeAllChildren();
            main.reset();
            previous.setAsCurrentWorkingDirectory();
            folder.deleteRecursively();
        }
    };
}

namespace
{
    // What lies behind the window: nothing, a still 1600 by 1000 picture, or a 20-frame 250 by
    // 256 GIF: "gif" a ball moving over a still gradient (little changes from frame to frame),
    // "gifAll" every pixel changing at every frame (as a video clip or a dithered GIF does).
    enum class Background { none, still, gif, gifAll };

    std::vector<juce::Image> backgroundFrames (Background kind)
    {
        const bool animated = kind == Background::gif || kind == Background::gifAll;
        const int frames = animated ? 20 : 1;
        const int w = animated ? 250 : 1600, h = animated ? 256 : 1000;
        std::vector<juce::Image> result;
        for (int f = 0; f < frames; ++f)
        {
            juce::Image image (juce::Image::ARGB, w, h, false);
            {
                const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        pixels.setPixelColour (x, y, kind == Background::gif
                                                         ? juce::Colours::gold.interpolatedWith (juce::Colours::purple, (float) y / (float) h)
                                                         : juce::Colour ((float) ((x + 2 * y + 13 * f) % 360) / 360.0f, 0.7f, 0.8f, 1.0f));
            }
            if (kind == Background::gif)
            {
                juce::Graphics g (image);
                g.setColour (juce::Colours::white);
                g.fillEllipse ((float) (f * 12 + 10 - 24), 128.0f - 24.0f, 48.0f, 48.0f);
            }
            result.push_back (image);
        }
        return result;
    }

    /** Shows the picture behind the window, at the default opacity, as a load would (frames
        every 40 ms: 25 a second). */
    void showBackground (tezmo::ui::BackgroundLayer& layer, Background kind)
    {
        if (kind == Background::none)
            return;
        layer.setDecoder ([kind] (const juce::String&, const std::atomic<bool>&)
                          {
                              tezmo::ui::BackgroundLayer::Picture picture;
                              picture.frames = backgroundFrames (kind);
                              picture.delaysMs.assign (picture.frames.size(), 40);
                              picture.changedAreas = tezmo::ui::BackgroundLayer::findChangedAreas (picture.frames);
                              return picture;
                          });
        layer.load ("bench");
        while (layer.isLoading())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    /** The page (Advanced Mode on) with the picture behind it, as a GIF's benchmarks show it. */
    tezmo::ui::BackgroundLayer& showPageOver (MainComponent& main, int page, Background kind)
    {
        MainComponentTestAccess access { main };
        main.setAdvancedMode (true);
        main.selectTab (page);
        showBackground (access.backgroundLayer(), kind);
        return access.backgroundLayer();
    }

    /** Rainbow Cycle on, ticked by hand at 60 Hz through the returned function. */
    std::function<void()> startRainbowByHand (tezmo::ui::RgbEngine& rgb)
    {
        auto now = std::make_shared<double> (0.0);
        rgb.clock = [now] { return *now; };
        tezmo::RgbSettings settings;
        settings.mode = 1;
        rgb.applySettings (settings);
        rgb.setFrameRate (0);  // no timer
        return [now, &rgb]
        {
            *now += 1000.0 / 60.0;
            rgb.tick();
        };
    }
}

// One frame of a 20-frame GIF behind the window (250 by 256; the second argument: 2 a ball moving
// over a still gradient, 3 every pixel changing), and the repaint it asks for, painted as the
// window would into an image of its size; on every page. The third argument is the window: 0 the
// start-up 1280 by 860, maximized on 1 a 1920 by 1080 screen, 2 2560 by 1440, 3 3200 by 2000, 4
// 3200 by 2000 at scale 2. rectangles_per_frame: the rectangles of that repaint.
static void BM_BackgroundGifFrameRepaint (benchmark::State& state)
{
    MainComponentOnItsOwn app (screens[state.range (2)]);
    auto& layer = showPageOver (*app.main, (int) state.range (0), (Background) state.range (1));

    auto frame = app.makeFrame();
    double paintedArea = 0.0;
    app.paintDirtyArea (frame, paintedArea);
    // One round of every frame first: each is scaled to the window once.
    for (size_t i = 0; i < layer.getFrames().size(); ++i)
    {
        layer.timerCallback();
        app.paintDirtyArea (frame, paintedArea);
    }
    paintedArea = 0.0;
    app.repaintedRectangles = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        layer.timerCallback();
        frames += app.paintDirtyArea (frame, paintedArea) ? 1 : 0;
    }
    state.counters["painted_fraction"] = frames > 0 ? paintedArea / ((double) frames * app.area()) : 0.0;
    state.counters["rectangles_per_frame"] = frames > 0 ? (double) app.repaintedRectangles / (double) frames : 0.0;
}
BENCHMARK (BM_BackgroundGifFrameRepaint)
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6, 7 }, { 3 }, { 0 } })
    ->Args ({ 0, 2, 0 })
    ->ArgsProduct ({ { 0 }, { 2, 3 }, { 1, 2, 3, 4 } })
    ->ArgNames ({ "page", "background", "screen" })
    ->Unit (benchmark::kMillisecond);

// One "Rainbow Cycle" tick at 60 Hz and the repaint it asks for, as the window's repaint would
// render it: the main component's dirty area painted into a 1280 by 860 image. On every page
// (0 Board, 1 FX Rack, 2 Settings, 3 Visualizer, 4 Mods, 5 Synth, 6 Themes, 7 TTS) with Advanced
// Mode on; the second argument fills every slot of the board with a sound, a name and a hotkey
// (a full board), else the board is the fresh one of a first start; the third shows a background
// picture behind the window: 0 none, 1 a still 1600 by 1000 picture, 2 and 3 a 20-frame GIF whose
// frames change little or all over (its frame on screen does not change here).
static void BM_RainbowTickAndRepaint (benchmark::State& state)
{
    MainComponentOnItsOwn app;
    auto& main = *app.main;
    MainComponentTestAccess access { main };
    main.setAdvancedMode (true);

    if (state.range (1) != 0)
    {
        auto& slots = access.soundboard().liveSlots;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            auto sound = std::make_shared<juce::AudioBuffer<float>> (1, 4410);
            sound->clear();
            access.soundboard().putSound ((int) i, "sounds/clip " + juce::String ((int) i) + ".wav", sound, false);
            slots[i].hotkey = i < 26 ? "ctrl+" + juce::String::charToString ((juce::juce_wchar) ('a' + i)) : juce::String();
        }
        access.refreshBoard();
    }

    main.selectTab ((int) state.range (0));
    showBackground (access.backgroundLayer(), (Background) state.range (2));
    const auto tick = startRainbowByHand (access.rgbEngine());

    // What the tick marks dirty is what the window repaints: the component's repaint requests are
    // caught, as its window would collect them, and only that area is painted.
    auto frame = app.makeFrame();
    int64_t frames = 0;
    double paintedArea = 0.0;
    app.paintDirtyArea (frame, paintedArea);   // the set-up's own repaints
    paintedArea = 0.0;
    for (auto _ : state)
    {
        tick();
        frames += app.paintDirtyArea (frame, paintedArea) ? 1 : 0;
    }
    state.counters["repaints_per_tick"] = (double) frames / (double) state.iterations();
    state.counters["painted_fraction"] = frames > 0 ? paintedArea / ((double) frames * app.area()) : 0.0;
}
BENCHMARK (BM_RainbowTickAndRepaint)
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6, 7 }, { 0 }, { 0, 1, 3 } })
    ->Args ({ 0, 1, 0 })
    ->ArgNames ({ "page", "fullBoard", "background" })
    ->Unit (benchmark::kMillisecond);

// A second of the window as the program paints it: the background (second argument: 0 none,
// 1 still, 2 a GIF whose frames change little, 3 one whose every pixel changes; 25 frames a
// second) with colour cycling off or on (third argument: "Rainbow Cycle" at 60 ticks a second),
// and at each of the display's 60 frames a second what was asked to be repainted since the one
// before painted as the window would, into an image of its size (fourth argument, the window as
// for BM_BackgroundGifFrameRepaint); on every page. The time of one
// iteration is the window's painting per second of showing: core_percent is its share of a core
// (without putting the pictures on the screen, the timers and the pages' own animations);
// rectangles_per_frame, the rectangles the window clears and puts on the screen at a display
// frame, each of which costs it a call of its own.
static void BM_BackgroundAndCyclingSecond (benchmark::State& state)
{
    MainComponentOnItsOwn app (screens[state.range (3)]);
    MainComponentTestAccess access { *app.main };
    auto& layer = showPageOver (*app.main, (int) state.range (0), (Background) state.range (1));
    const bool cycling = state.range (2) != 0;
    const auto tick = cycling ? startRainbowByHand (access.rgbEngine()) : std::function<void()> ([] {});

    auto frame = app.makeFrame();
    double paintedArea = 0.0;
    const bool animated = layer.getFrames().size() > 1;
    // One round of every frame first: each is laid over the window's backdrop once.
    for (size_t i = 0; i <= layer.getFrames().size(); ++i)
    {
        if (animated)
            layer.timerCallback();
        app.paintDirtyArea (frame, paintedArea);
    }

    constexpr int displayRate = 60, frameMs = 40;
    app.repaintedRectangles = 0;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
    {
        for (int shown = 0; shown < displayRate; ++shown)
        {
            // The GIF's frames fall due at 0, 40, 80 ... ms, the display's at 0, 16.7, 33.3 ...
            const int fromMs = shown * 1000 / displayRate, toMs = (shown + 1) * 1000 / displayRate;
            if (animated && (toMs - 1) / frameMs != (fromMs - 1) / frameMs)
                layer.timerCallback();
            tick();
            app.paintDirtyArea (frame, paintedArea);
        }
    }
    // Milliseconds per second of showing, a tenth of which is the percentage.
    state.counters["core_percent"] = (juce::Time::getMillisecondCounterHiRes() - started) / (double) state.iterations() / 10.0;
    state.counters["painted_fraction"] = paintedArea / ((double) state.iterations() * displayRate * app.area());
    state.counters["rectangles_per_frame"] = (double) app.repaintedRectangles / ((double) state.iterations() * displayRate);
}
BENCHMARK (BM_BackgroundAndCyclingSecond)
    ->ArgsProduct ({ { 0 }, { 0, 1, 2, 3 }, { 0, 1 }, { 0 } })
    ->ArgsProduct ({ { 1, 2, 3, 4, 5, 6, 7 }, { 0, 3 }, { 0, 1 }, { 0 } })
    ->ArgsProduct ({ { 0 }, { 0, 2, 3 }, { 0 }, { 1, 2, 3, 4 } })
    ->ArgNames ({ "page", "background", "cycling", "screen" })
    ->Unit (benchmark::kMillisecond);
