#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "UI/Compositor/PictureScaler.h"

// A 250 by 256 GIF frame (every pixel different) laid over a window maximized on a large screen
// at opacity 0.5, as the background draws a frame that changes everywhere: over the whole window,
// or over the strips between a page's cards (40 pixels wide and tall, 200 pixels apart).
// The first argument is the window: 0 1920 by 1080, 1 2560 by 1440, 2 3200 by 2000 (at scale 2
// the same pixels); the second, 1 for the strips; the third, 1 to lay the frame over the window's
// backdrop kept as runs of colour (a gradient and a line), else over the window's pixels.
// pixels_per_second: window pixels drawn.
static void BM_PictureScaledOver (benchmark::State& state)
{
    constexpr int sizes[][2] = { { 1920, 1080 }, { 2560, 1440 }, { 3200, 2000 } };
    const int width = sizes[state.range (0)][0], height = sizes[state.range (0)][1];
    juce::Image frame (juce::Image::ARGB, 250, 256, false);
    {
        juce::Random random (3);
        const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < frame.getHeight(); ++y)
            for (int x = 0; x < frame.getWidth(); ++x)
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) 255));
    }
    juce::Image window (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (window);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff203040), 0.0f, juce::Colour (0xff101820), (float) height));
        g.fillAll();
        g.setColour (juce::Colours::grey);
        g.fillRect (300, 0, 1, height);
    }
    tezmo::ui::ColourRuns backdrop;
    const bool overRuns = state.range (2) != 0;
    if (overRuns)
        backdrop.addRows (window, 16);
    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::fillDestination)
                               .getTransformToFit (frame.getBounds().toFloat(), window.getBounds().toFloat());

    juce::RectangleList<int> areas;
    if (state.range (1) == 0)
        areas.add (window.getBounds());
    else
    {
        for (int x = 0; x < width; x += 240)
            areas.add ({ x, 0, 40, height });
        for (int y = 0; y < height; y += 240)
            areas.add ({ 0, y, width, 40 });
    }
    juce::int64 area = 0;
    for (const auto& r : areas)
        area += (juce::int64) r.getWidth() * r.getHeight();

    for (auto _ : state)
        benchmark::DoNotOptimize (tezmo::ui::drawScaledOver (window, areas, frame, placement, 0.5f, overRuns ? &backdrop : nullptr));
    state.counters["pixels_per_second"] = benchmark::Counter ((double) area * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_PictureScaledOver)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 }, { 0, 1 } })->ArgNames ({ "screen", "strips", "overRuns" })->Unit (benchmark::kMillisecond);
