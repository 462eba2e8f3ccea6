/*
 * Tests loading visualizer mods from the test libraries of a TestModFolder, and the manager that
 * renders them. Loading checks a library's exports and SDK version, and any failure comes back as
 * text that starts with the file name. The manager draws the selected mod into an image. It
 * resizes the mod only when the size changes, and it passes the samples, a spectrum and the accent
 * colour. Replacing the list shuts the old mods down in order, and the main window lists only
 * initialised mods as modes. The folder keeps a log of the mods' calls as text lines, which the
 * tests count and search.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Mods/VisualizerMods.h"
#include "TestMods.h"

using tezmo::VisualizerModManager;
using tezmo::test::TestModFolder;

namespace
{
    // Puts the named library into the folder and loads it, leaving any failure text in error; a
    // failed load returns null.
    std::unique_ptr<tezmo::VisualizerMod> loadViz (const TestModFolder& mods, const juce::String& name, juce::String& error)
    {
        return tezmo::loadVisualizerMod (mods.addMod (name), error);
    }

    /** A manager holding the given test mods, loaded in this order. */
    void fill (VisualizerModManager& manager, const TestModFolder& mods, std::initializer_list<const char*> names)
    {
        // Null entries from failed loads stay in the list, so each mod's position in the manager
        // is its position in names.
        tezmo::VisualizerModList list;
        for (auto* n : names)
        {
            juce::String error;
            list.push_back (loadViz (mods, n, error));
            EXPECT_TRUE (error.isEmpty()) << error;
        }
        // The manager takes the whole list; whatever it held before is shut down, as the replacing
        // test checks.
        manager.replaceMods (std::move (list));
    }

    // The period is 1024 / bin samples whatever the size, so a 1024-point analysis sees the tone
    // exactly on bin `bin`; for bin 40 one cycle is 25.6 samples. The amplitude is 1, full scale.
    std::vector<float> sineAtBin (int bin, size_t size)
    {
        std::vector<float> v (size);
        for (size_t i = 0; i < size; ++i)
            v[i] = std::sin (juce::MathConstants<double>::twoPi * bin * (double) i / 1024.0);
        return v;
    }
}

TEST (VisualizerMods, LoaderChecksExportsAndSdkVersion)
{
    TestModFolder mods ("viz");
    // Each case pairs a library with the text expected after "<name>.so"; an empty text means the
    // load must succeed.
    struct Case { const char* mod; const char* error; };
    const Case cases[] = {
        { "VizSdk0", " reports an invalid visualizer SDK version" },
        { "VizSdkMinus1", " reports an invalid visualizer SDK version" },
        { "VizNoResize", " is missing required exports (see TezmoVisualizerAPI.h)" },
        { "VizSdk2", "" }, { "VizSdk99", "" }, { "VizPlain", "" },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        auto mod = loadViz (mods, c.mod, error);
        // A successful load has already run init and reports 320 x 260; the mod is shut down here
        // because no manager owns it.
        if (juce::String (c.error).isEmpty())
        {
            ASSERT_NE (mod, nullptr) << c.mod;
            EXPECT_TRUE (mod->initOk);
            EXPECT_EQ (mod->width, 320);
            EXPECT_EQ (mod->height, 260);
            mod->shutdown();
        }
        else
        {
            EXPECT_EQ (mod, nullptr) << c.mod;
            // For example "VizSdk0.so reports an invalid visualizer SDK version": a zero SDK
            // version and a negative one are both rejected, while 2 and 99 load.
            EXPECT_EQ (error, juce::String (c.mod) + ".so" + c.error);
        }
    }

    juce::String error;
    // A file that does not exist fails at opening, so the message names no export or version.
    EXPECT_EQ (tezmo::loadVisualizerMod (mods.folder.getChildFile ("missing.so"), error), nullptr);
    EXPECT_EQ (error, "Could not open missing.so");
}

TEST (VisualizerMods, RenderResizesOnlyOnChangesAndHandsOverTheFrame)
{
    TestModFolder mods ("viz");
    VisualizerModManager manager;
    fill (manager, mods, { "VizPlain", "VizEx" });
    const std::vector<float> block (512, 0.1f);

    // Through render (no render_ex): the first frame at 320 x 260 needs no resize.
    ASSERT_TRUE (manager.renderSelected (0, 320, 260, 0xff2e8bff, block, block).has_value());
    // VizPlain already stands at 320 x 260, so no resize is logged; its render line carries the
    // size and the 512 samples.
    EXPECT_EQ (mods.countCalls ("VizPlain resize 320 260"), 0);
    EXPECT_EQ (mods.countCalls ("VizPlain render 320 260 512 1"), 1);

    // render_ex: resize before the first frame at a new size, then only at the next change.
    manager.renderSelected (1, 400, 300, 0xff2e8bff, block, block);
    // The same size again must not resize.
    manager.renderSelected (1, 400, 300, 0xff2e8bff, block, block);
    // One pixel wider is a change and resizes once more.
    manager.renderSelected (1, 401, 300, 0xff2e8bff, block, block);
    const auto calls = mods.calls();
    EXPECT_EQ (mods.countCalls ("VizEx resize 400 300"), 1);
    EXPECT_EQ (mods.countCalls ("VizEx resize 401 300"), 1);
    // The resize must appear in the log before a later render line at that size, so the mod is
    // resized before it draws.
    EXPECT_LT (calls.indexOf ("VizEx resize 400 300"), calls.indexOf (calls[calls.size() - 3]));
    // With only 512 samples no spectrum is passed (spectrum=0, peak=-1); the accent is logged as
    // its low 24 bits in hex.
    EXPECT_TRUE (mods.anyCallStartsWith ("VizEx render_ex 400 300 samples=512 spectrum=0 accent=2e8bff peak=-1"));
    EXPECT_TRUE (calls[calls.indexOf ("VizEx resize 400 300") + 1].contains ("delta0=1"));
    // The newest render line carries the 44100 sample rate.
    EXPECT_TRUE (calls[calls.size() - 1].contains ("rate=44100"));

    // A full-scale sine at bin 40 in the newest 1024 left samples.
    manager.renderSelected (1, 401, 300, 0xff000000, sineAtBin (40, 1500), std::vector<float> (1500, 0.0f));
    // 1500 samples are enough for a 512-bin spectrum whose peak lands on bin 40; the black accent
    // logs as 000000, so alpha is not part of it.
    const auto last = mods.calls()[mods.calls().size() - 1];
    ASSERT_TRUE (last.contains ("spectrum=512 accent=000000 peak=40 ")) << last;
    juce::StringArray values;
    values.addTokens (last.fromFirstOccurrenceOf ("peak=40 ", false, false), " ", "");
    EXPECT_NEAR (values[0].getFloatValue(), 0.125f, 0.002f);
    EXPECT_NEAR (values[1].getFloatValue(), 0.25f, 0.002f);
    EXPECT_NEAR (values[2].getFloatValue(), 0.125f, 0.002f);
}

TEST (VisualizerMods, PixelsAreStraightAlphaAndInvalidRequestsChangeNothing)
{
    TestModFolder mods ("viz");
    VisualizerModManager manager;
    fill (manager, mods, { "VizPlain", "VizHalf", "VizInitFalse" });
    const std::vector<float> block (64, 0.0f);

    // With a green accent, VizPlain's pixel at (1, 0) comes back opaque blue and its pixel at (0,
    // 0) fully transparent, so the mod's alpha is kept rather than forced opaque.
    const auto opaque = manager.renderSelected (0, 8, 4, 0xff00ff00, block, block);
    ASSERT_TRUE (opaque.has_value() && opaque->isValid());
    EXPECT_EQ (opaque->getPixelAt (1, 0), juce::Colour (0xff0000ffu));
    EXPECT_EQ (opaque->getPixelAt (0, 0).getAlpha(), 0);

    const auto half = manager.renderSelected (1, 8, 4, 0xff00ff00, block, block);
    ASSERT_TRUE (half.has_value() && half->isValid());
    // Half alpha with blue still near 0xff shows that the colour reads back unscaled by alpha; a
    // premultiplied value would be about 0x80.
    EXPECT_EQ (half->getPixelAt (1, 0).getAlpha(), 0x80);
    EXPECT_NEAR (half->getPixelAt (1, 0).getBlue(), 0xff, 2);
    EXPECT_EQ (half->getPixelAt (1, 0).getRed(), 0);

    // A negative index, zero width or zero height returns no value at all, unlike the cases below,
    // which return an invalid image.
    EXPECT_FALSE (manager.renderSelected (-1, 8, 4, 0, block, block).has_value());
    EXPECT_FALSE (manager.renderSelected (0, 0, 4, 0, block, block).has_value());
    EXPECT_FALSE (manager.renderSelected (0, 8, 0, 0, block, block).has_value());
    for (int index : { 2, 3 })   // a failed mod, and past the list: the placeholder
    {
        const auto none = manager.renderSelected (index, 8, 4, 0, block, block);
        ASSERT_TRUE (none.has_value());
        EXPECT_FALSE (none->isValid());
    }
    // A mod whose init failed is never resized.
    EXPECT_EQ (mods.countCalls ("VizInitFalse resize 8 4"), 0);
}

TEST (VisualizerMods, ReplacingShutsEveryOldModDownOnceInOrder)
{
    TestModFolder mods ("viz");
    {
        VisualizerModManager manager;
        fill (manager, mods, { "VizPlain", "VizInitFalse", "VizEx" });
        // The second fill replaces all three mods, so each is shut down once in list order, the
        // failed VizInitFalse included.
        fill (manager, mods, { "VizSdk2" });

        juce::StringArray shutdowns;
        for (const auto& line : mods.calls())
            if (line.endsWith (" shutdown"))
                shutdowns.add (line);
        EXPECT_EQ (shutdowns, juce::StringArray ({ "VizPlain shutdown", "VizInitFalse shutdown", "VizEx shutdown" }));
    }
    // Destroying the manager at the end of the scope shuts down the mod it still held.
    EXPECT_EQ (mods.countCalls ("VizSdk2 shutdown"), 1);

    // The scan takes every library of the folder, failed inits included, rejected ones not.
    const auto list = tezmo::scanVisualizerMods (mods.folder, {}, 0);
    int failed = 0;
    for (const auto& m : list)
        failed += m->initOk ? 0 : 1;
    EXPECT_EQ (failed, 1);
    EXPECT_EQ ((int) list.size(), 4);   // VizPlain, VizInitFalse, VizEx, VizSdk2
    for (const auto& m : list)
        m->shutdown();
}

#include "MainComponentTestAccess.h"

using VisualizerModsOnPage = tezmo::test::MainComponentFixture;

TEST_F (VisualizerModsOnPage, InitialisedModsJoinTheModeListAndTheChosenOneIsDrawn)
{
    TestModFolder mods ("viz");
    tezmo::VisualizerModList list;
    for (auto* name : { "VizPlain", "VizInitFalse", "VizEx" })
    {
        juce::String error;
        list.push_back (tezmo::loadVisualizerMod (mods.addMod (name), error));
    }
    // Mods reach the mode list only when refreshVisualizerModes runs after replaceMods.
    access->visualizerMods().replaceMods (std::move (list));
    access->refreshVisualizerModes();
    main->setAdvancedMode (true);
    main->setSize (1280, 860);
    main->selectTab (3);

    auto& page = access->visualizerPage();
    // Six built-in modes plus two mods: VizInitFalse is left out, and a mod's item id is 100 plus
    // its position, so VizEx at position 2 gets 102.
    ASSERT_EQ (page.modeCombo.getNumItems(), 8);
    EXPECT_EQ (page.modeCombo.getItemText (6), "Mod: VizPlain");
    EXPECT_EQ (page.modeCombo.getItemId (6), 100);
    EXPECT_EQ (page.modeCombo.getItemText (7), "Mod: VizEx");
    EXPECT_EQ (page.modeCombo.getItemId (7), 102);

    // Choosing 102 selects mod 2, so after one tick only VizEx draws.
    page.handleModeChoice (102);
    access->tick();
    EXPECT_EQ (page.selectedVisualizerMod, 2);
    EXPECT_EQ (mods.countCalls ("VizPlain render 320 260 512 1"), 0);
    EXPECT_TRUE (mods.anyCallStartsWith ("VizEx render_ex"));
}
