#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "App/MainComponent.h"

#include <cstdlib>
#include <memory>

// The benchmarks' own way inside the main component (the tests have theirs; this executable
// never links with them).
struct MainComponentTestAccess
{
    MainComponent& m;
    tezmo::ui::RgbEngine& rgbEngine() { return m.rgbEngine; }
};

namespace
{
    /** The real main component at its start-up size in a scratch working folder (it writes its
        save files there), looking for a JACK server nobody runs. */
    struct MainComponentOnItsOwn
    {
        juce::File previous = juce::File::getCurrentWorkingDirectory();
        juce::File folder = juce::File::createTempFile ("tezmo-bench");
        std::unique_ptr<MainComponent> main;

        MainComponentOnItsOwn()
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
            main->setSize (1280, 860);
        }

        ~MainComponentOnItsOwn()
        {
            main.reset();
            previous.setAsCurrentWorkingDirectory();
            folder.deleteRecursively();
        }
    };
}

// One "Rainbow Cycle" tick at 60 Hz and the repaint it asks for: the main component rendered into
// a 1280 by 860 image, as the window's repaint would render it. On the Board tab (shown at start,
// with its slot cards), the FX Rack and the Settings page.
static void BM_RainbowTickAndRepaint (benchmark::State& state)
{
    MainComponentOnItsOwn app;
    auto& main = *app.main;
    main.selectTab ((int) state.range (0));
    MainComponentTestAccess access { main };
    auto& rgb = access.rgbEngine();

    double now = 0.0;
    rgb.clock = [&now] { return now; };
    tezmo::RgbSettings settings;
    settings.mode = 1;
    rgb.applySettings (settings);
    rgb.setFrameRate (0);  // no timer: ticked by hand below

    // The main component asks for the repaint through the engine's callback; a tick that asks for
    // none paints nothing.
    bool asked = false;
    auto repaintThemedPages = rgb.onRepaint;
    rgb.onRepaint = [&] { asked = true; repaintThemedPages(); };

    juce::Image frame (juce::Image::ARGB, 1280, 860, true);
    int64_t frames = 0;
    for (auto _ : state)
    {
        now += 1000.0 / 60.0;
        asked = false;
        rgb.tick();
        if (asked)
        {
            juce::Graphics g (frame);
            main.paintEntireComponent (g, false);
            ++frames;
        }
    }
    state.counters["repaints_per_tick"] = (double) frames / (double) state.iterations();
}
BENCHMARK (BM_RainbowTickAndRepaint)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
