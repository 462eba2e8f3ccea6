#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "Themes/RgbEngine.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"

// One colour-cycling tick: palette copies, the look-and-feel's colours and cursor, no painting.
// At 144 Hz a tick has about 7 ms; this should be a tiny share of it.
static void BM_RgbTick (benchmark::State& state)
{
    tezmo::ui::LookAndFeel lookAndFeel;
    tezmo::ThemeManager themes { lookAndFeel };
    tezmo::ui::RgbEngine engine { lookAndFeel, themes };

    double now = 0.0;
    engine.clock = [&now] { return now; };

    tezmo::RgbSettings settings;
    settings.mode = (int) state.range (0);
    settings.applyToBackground = true;
    engine.applySettings (settings);

    for (auto _ : state)
    {
        now += 7.0;
        engine.tick();
    }

    engine.applySettings (tezmo::RgbSettings());
    tezmo::ThemePalette::getCurrent() = tezmo::ThemePalette();
}
BENCHMARK (BM_RgbTick)->DenseRange (1, 6);
