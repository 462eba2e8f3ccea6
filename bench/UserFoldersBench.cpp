#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "Mods/AppModHost.h"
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

/** A dozen App Mods, each reading a setting in its init from a settings file of 169 KB full of
    names no other file has: the mods' settings folder as read at start. A mod may ask for any
    key, so no name can be left out. */
void BM_LoadAppModsWithNameHeavySettings (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tezmo-appmods-bench", "", false);
    const auto settings = folder.getChildFile (".moddata");
    settings.createDirectory();
    for (int i = 0; i < tezmo::test::nameHeavyFileCount; ++i)
    {
        const auto name = "Mod " + juce::String (i) + ".so";
        juce::File (TEZMO_BENCH_APPMOD).copyFileTo (folder.getChildFile (name));
        settings.getChildFile (name + ".json")
            .replaceWithText (tezmo::test::nameHeavyJson (500 + i, tezmo::test::nameHeavyFileBytes, "\"greeting\":\"hello\""));
    }

    for (auto _ : state)
    {
        tezmo::AppModHost host;
        host.loadAll (folder, nullptr);
        for (const auto& mod : host.mods)
            if (! mod->settingsLoaded)
                state.SkipWithError ("a mod's settings were not read");
        if (host.mods.size() != (size_t) tezmo::test::nameHeavyFileCount)
            state.SkipWithError ("the mods were not loaded");
    }
    folder.deleteRecursively();
}

} // namespace

BENCHMARK (BM_ReadNameHeavyThemeFolder)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_LoadAppModsWithNameHeavySettings)->Unit (benchmark::kMillisecond)->Iterations (1);
