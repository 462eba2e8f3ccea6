#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "NameHeavyFiles.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"

namespace
{

/** A dozen theme files of 169 KB full of names no other file has, read as at start. Every name
    the framework keeps goes into one pool for the whole process, so the cost of a folder grows
    with the square of all its names together unless the names are left out. */
void BM_ReadNameHeavyThemeFolder (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tezmo-themes-bench", "", false);
    folder.createDirectory();
    for (int i = 0; i < tezmo::test::nameHeavyFileCount; ++i)
        folder.getChildFile ("Heavy " + juce::String (i) + ".theme.json")
            .replaceWithText (tezmo::test::nameHeavyJson (i, tezmo::test::nameHeavyFileBytes,
                                                          "\"name\":\"Heavy " + juce::String (i) + "\",\"accent\":\"#ff123456\""));

    tezmo::ui::LookAndFeel lookAndFeel;
    for (auto _ : state)
    {
        tezmo::ThemeManager themes (lookAndFeel);
        themes.loadUserThemes (folder);
        if (themes.getThemeNames().size() != 14 + tezmo::test::nameHeavyFileCount)
            state.SkipWithError ("the themes were not read");
    }
    folder.deleteRecursively();
}

} // namespace

BENCHMARK (BM_ReadNameHeavyThemeFolder)->Unit (benchmark::kMillisecond)->Iterations (1);
