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
    void refreshBoard() { m.boardPage->refreshAllCards(); }
};

namespace
{
    /** The real main component at its start-up size in a scratch working folder (it writes its
        save files there), looking for a JACK server nobody runs. */
    struct MainComponentOnItsOwn
    {
        juce::File previous = juce::File::getCurrentWorkingDirectory();
        juce::File folder = juce::File::createTempFile ("tezmo-bench");
        tezmo::test::RecordingWindow window;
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
            window.setSize (1280, 860);
            window.addAndMakeVisible (*main);
            window.setVisible (true);
            window.addToDesktop (0);
        }

        juce::RectangleList<int> takeDirtyArea() { return window.takeDirtyArea(); }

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

// One "Rainbow Cycle" tick at 60 Hz and the repaint it asks for, as the window's repaint would
// render it: the main component's dirty area painted into a 1280 by 860 image. On every page
// (0 Board, 1 FX Rack, 2 Settings, 3 Visualizer, 4 Mods, 5 Synth, 6 Themes, 7 TTS) with Advanced
// Mode on; the second argument fills every slot of the board with a sound, a name and a hotkey
// (a full board), else the board is the fresh one of a first start.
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
    auto& rgb = access.rgbEngine();

    double now = 0.0;
    rgb.clock = [&now] { return now; };
    tezmo::RgbSettings settings;
    settings.mode = 1;
    rgb.applySettings (settings);
    rgb.setFrameRate (0);  // no timer: ticked by hand below

    // What the tick marks dirty is what the window repaints: the component's repaint requests are
    // caught, as its window would collect them, and only that area is painted.
    juce::Image frame (juce::Image::ARGB, 1280, 860, true);
    app.takeDirtyArea();   // the set-up's own repaints
    int64_t frames = 0;
    double paintedArea = 0.0;
    for (auto _ : state)
    {
        now += 1000.0 / 60.0;
        rgb.tick();
        const auto dirty = app.takeDirtyArea();
        if (! dirty.isEmpty())
        {
            juce::Graphics g (frame);
            g.reduceClipRegion (dirty);
            main.paintEntireComponent (g, false);
            ++frames;
            for (const auto& r : dirty)
                paintedArea += (double) r.getWidth() * r.getHeight();
        }
    }
    state.counters["repaints_per_tick"] = (double) frames / (double) state.iterations();
    state.counters["painted_fraction"] = frames > 0 ? paintedArea / ((double) frames * 1280.0 * 860.0) : 0.0;
}
BENCHMARK (BM_RainbowTickAndRepaint)
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6, 7 }, { 0 } })
    ->Args ({ 0, 1 })
    ->ArgNames ({ "page", "fullBoard" })
    ->Unit (benchmark::kMillisecond);
