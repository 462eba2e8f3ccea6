// An animated background keeps what lies in front of it as images and repaints only where a new
// frame shows: the window must look as it does with everything drawn straight, at every display
// scale. A kept image is laid over the picture as a whole, where drawing straight lays each of its
// see-through shapes over the picture in turn: rounding may then set a pixel of an antialiased
// edge or of text over a see-through panel (or a faded control, drawn through a layer of its own)
// a few levels apart, which nobody can see.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "BackgroundLoading.h"
#include "MainInRecordingWindow.h"
#include "UI/Compositor/DirectPixels.h"
#include "UI/Compositor/KeptImages.h"
#include "UI/ThemePalette.h"


using tezmo::ui::BackgroundLayer;

namespace
{
    juce::Image patternFrame (int seed, int w = 64, int h = 48)
    {
        juce::Image image (juce::Image::ARGB, w, h, false);
        juce::Random random (seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                      (juce::uint8) random.nextInt (256)));
        return image;
    }

    /** Where two pictures differ, and by how much at most in any channel. */
    struct Difference
    {
        int pixels = 0, largest = 0;
        juce::Rectangle<int> within;
    };

    constexpr int roundingSteps = 5;

    Difference compare (const juce::Image& a, const juce::Image& b, int tolerance = 0)
    {
        Difference d;
        if (! a.isValid() || ! b.isValid())
            return d;
        const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly), second (b, juce::Image::BitmapData::readOnly);
        // ARGB pixels are read in place, as getPixelColour reads them: a call for each pixel of a
        // window takes seconds under the sanitizers.
        const bool inPlace = first.pixelFormat == juce::Image::ARGB && second.pixelFormat == juce::Image::ARGB;
        for (int y = 0; y < a.getHeight(); ++y)
        {
            const auto* rowA = first.getLinePointer (y);
            const auto* rowB = second.getLinePointer (y);
            for (int x = 0; x < a.getWidth(); ++x)
            {
                int step = 0;
                if (inPlace)
                {
                    auto p = *reinterpret_cast<const juce::PixelARGB*> (rowA + x * first.pixelStride);
                    auto q = *reinterpret_cast<const juce::PixelARGB*> (rowB + x * second.pixelStride);
                    if (p.getNativeARGB() == q.getNativeARGB())
                        continue;
                    p.unpremultiply();
                    q.unpremultiply();
                    step = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                       std::abs (p.getBlue() - q.getBlue()));
                }
                else
                {
                    const auto p = first.getPixelColour (x, y), q = second.getPixelColour (x, y);
                    step = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                       std::abs (p.getBlue() - q.getBlue()));
                }
                if (step <= tolerance)
                    continue;
                d.within = d.pixels++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : d.within.getUnion ({ x, y, 1, 1 });
                d.largest = juce::jmax (d.largest, step);
            }
        }
        return d;
    }

    class BackgroundRepaintTest : public tezmo::test::MainInRecordingWindowFixture
    {
    protected:
        BackgroundLayer& layer() { return access->backgroundLayer(); }

        void show (std::vector<juce::Image> frames)
        {
            layer().setDecoder ([frames] (const juce::String&, const std::atomic<bool>&)
                                {
                                    BackgroundLayer::Picture picture;
                                    picture.frames = frames;
                                    picture.delaysMs.assign (frames.size(), 60000);   // stepped by hand
                                    picture.changedAreas = BackgroundLayer::findChangedAreas (picture.frames);
                                    return picture;
                                });
            ASSERT_EQ (tezmo::test::loadBackground (layer(), "/picture"), "");
        }

        bool keptAsImages() { return dynamic_cast<tezmo::ui::KeptImage*> (access->sidebar().titleLabel.getCachedComponentImage()) != nullptr; }

        /** The window as it shows after painting what it was asked to repaint over `before`
            (everything when there is no before), as the window's own paint would at the display
            scale: each rectangle asked for on every pixel it touches, then all drawn scaled. */
        juce::Image render (const juce::Image* before = nullptr)
        {
            const auto asked = window.takeDirtyArea();
            auto image = before != nullptr ? before->createCopy()
                                           : juce::Image (juce::Image::ARGB, (int) std::ceil ((float) main->getWidth() * scale),
                                                          (int) std::ceil ((float) main->getHeight() * scale), true);
            juce::RectangleList<int> dirty;
            if (before == nullptr)
                dirty = image.getBounds();
            else
                for (const auto& r : asked)
                    dirty.add (r * scale);
            for (const auto& r : dirty)
                image.clear (r);
            const auto context = main->getLookAndFeel().createGraphicsContext (image, {}, dirty);
            context->addTransform (juce::AffineTransform::scale (scale));
            juce::Graphics g (*context);
            main->paintEntireComponent (g, false);
            return image;
        }

        float scale = 1.0f;   // the display's

        /** The whole window with everything drawn straight, as without an animated picture: the
            main component painted as the framework paints a component and its children
            (Component::paintComponentAndChildren), but each child drawn itself where the framework
            would lay its kept image. The kept images stay as they are, and so does what the window
            was asked to repaint: taking them away and back would ask for the whole window, and
            the next repaint would then check nothing but a full one, each kept image drawn anew. */
        juce::Image renderStraight()
        {
            const auto asked = window.takeDirtyArea();
            layer().setFront ({});   // the layer draws all of the picture, not only what they leave
            juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) main->getWidth() * scale),
                               (int) std::ceil ((float) main->getHeight() * scale), true);
            {
                const auto context = main->getLookAndFeel().createGraphicsContext (image, {}, image.getBounds());
                context->addTransform (juce::AffineTransform::scale (scale));
                juce::Graphics g (*context);
                paintStraight (g);
            }
            access->keepCoveringAsImages();   // the layer's front again; the images are still kept
            window.takeDirtyArea();           // the layer's own repaint for the change of front
            window.peer->dirty = asked;
            return image;
        }

        void paintStraight (juce::Graphics& g)
        {
            const auto clip = g.getClipBounds();
            {
                juce::Graphics::ScopedSaveState save (g);
                if (! (clipObscuredRegions (*main, g, clip, {}) && g.isClipEmpty()))
                    main->paint (g);
            }
            const auto& children = main->getChildren();
            for (int i = 0; i < children.size(); ++i)
            {
                auto& child = *children[i];
                EXPECT_FALSE (child.isTransformed());
                if (! child.isVisible() || ! clip.intersects (child.getBounds()))
                    continue;
                juce::Graphics::ScopedSaveState save (g);
                if (! g.reduceClipRegion (child.getBounds()))
                    continue;
                bool nothingClipped = true;
                for (int j = i + 1; j < children.size(); ++j)
                {
                    if (children[j]->isOpaque() && children[j]->isVisible() && ! children[j]->isTransformed())
                    {
                        nothingClipped = false;
                        g.excludeClipRegion (children[j]->getBounds());
                    }
                }
                if (nothingClipped || ! g.isClipEmpty())
                {
                    g.setOrigin (child.getPosition());
                    child.paintEntireComponent (g, false);
                }
            }
        }

        // The framework's: what the component's opaque descendants hide is left out of its paint.
        static bool clipObscuredRegions (const juce::Component& c, juce::Graphics& g, juce::Rectangle<int> clip,
                                         juce::Point<int> delta)
        {
            bool clipped = false;
            for (int i = c.getNumChildComponents(); --i >= 0;)
            {
                auto& child = *c.getChildComponent (i);
                if (! child.isVisible() || child.isTransformed())
                    continue;
                const auto within = clip.getIntersection (child.getBounds());
                if (within.isEmpty())
                    continue;
                if (child.isOpaque() && child.getAlpha() >= 1.0f)
                {
                    g.excludeClipRegion (within + delta);
                    clipped = true;
                }
                else if (clipObscuredRegions (child, g, within - child.getPosition(), child.getPosition() + delta))
                {
                    clipped = true;
                }
            }
            return clipped;
        }

        void expectSame (const juce::Image& shown, const juce::Image& straight, const juce::String& what)
        {
            const auto d = compare (shown, straight, roundingSteps);
            const auto told = what + ": " + juce::String (d.pixels) + " pixels differ, by up to " + juce::String (d.largest)
                              + ", within " + d.within.toString();
            if (scale == 1.0f)
            {
                // At scale 1 a kept image lands on whole pixels and draws what drawing straight
                // does, but for one pixel built by GCC: a rounded corner drawn at a component's own
                // origin rounds 6 levels apart. A stale dot or the end of a trace left behind is
                // further off, or more pixels.
                EXPECT_TRUE (d.pixels == 0 || (d.pixels == 1 && d.largest <= 2 * roundingSteps)) << told;
                return;
            }
            // The framework's own drawing is not the same to the level at every whole-pixel offset
            // once scaled: drawn 37 by 51 pixels further, a window at scale 2 shows 6 pixels of
            // antialiased edges up to 23 levels apart. A kept image is drawn at its own offset.
            EXPECT_LE (d.pixels, shown.getWidth() * shown.getHeight() / 20000) << told;
        }
    };
}

TEST_F (BackgroundRepaintTest, AnimatedBackgroundShowsWhatDrawingEverythingStraightShows)
{
    main->setAdvancedMode (true);
    show ({ patternFrame (1), patternFrame (2) });
    ASSERT_TRUE (keptAsImages());

    for (int page : { 0, 1, 2, 6 })
    {
        main->selectTab (page);
        const auto shown = render();
        expectSame (shown, renderStraight(), "page " + juce::String (page));

        // The next frame repaints only where the picture shows through; the rest stays right.
        layer().timerCallback();
        expectSame (render (&shown), renderStraight(), "page " + juce::String (page) + ", next frame");
    }
}

TEST_F (BackgroundRepaintTest, DisplaysDrawnAtEveryTickShowOverTheKeptPage)
{
    show ({ patternFrame (5), patternFrame (6) });
    ASSERT_TRUE (keptAsImages());
    main->selectTab (3);
    auto& page = access->visualizerPage();
    auto shown = render();

    // A tick draws the display and the statistics anew; the frame after it repaints only where
    // the picture shows, around them.
    std::vector<float> block (256);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.8f * std::sin ((float) i * 0.2f);
    for (int mode : { (int) tezmo::ui::VisualizerPage::waveformMode, (int) tezmo::ui::VisualizerPage::vuMetersMode })
    {
        page.visualizerMode = mode;
        page.showVisualizerMode();
        page.waveform.pushBlock (block);
        page.vuMeters.pushLevels (block, 0);
        page.statsPanel.repaint();
        shown = render (&shown);
        expectSame (shown, renderStraight(), "mode " + juce::String (mode) + ", a tick");
        layer().timerCallback();
        shown = render (&shown);
        expectSame (shown, renderStraight(), "mode " + juce::String (mode) + ", the next frame");
    }
}

namespace
{
    // One display scale and one page to a test: the first drawing at a scale draws every kept
    // image and the picture's frames at that scale, seconds under the sanitizers.
    struct ScaleAndPage
    {
        float scale;
        int tab;
    };

    class BackgroundRepaintAtScales : public BackgroundRepaintTest,
                                      public ::testing::WithParamInterface<ScaleAndPage>
    {
    };
}

TEST_P (BackgroundRepaintAtScales, AtEveryDisplayScaleTheWindowShowsWhatDrawingEverythingStraightShows)
{
    // At a scale other than 1 the pages sit between pixels: the kept images, the displays drawn
    // live over them and the frame's picture must still land on the window's own pixels.
    show ({ patternFrame (9), patternFrame (10) });
    ASSERT_TRUE (keptAsImages());
    auto& page = access->visualizerPage();
    std::vector<float> block (256);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.7f * std::sin ((float) i * 0.3f);

    // The window comes to its scale from 1, as onto another screen: nothing kept or scaled for
    // the scale before may show.
    if (GetParam().scale != 1.0f)
        render();
    scale = GetParam().scale;
    const int tab = GetParam().tab;
    main->selectTab (tab);
    const auto what = "scale " + juce::String (scale) + ", page " + juce::String (tab);
    auto shown = render();
    expectSame (shown, renderStraight(), what);

    // The visualizer's displays draw live over its kept page; on another page their tick shows
    // nothing.
    page.waveform.pushBlock (block);
    page.statsPanel.repaint();
    shown = render (&shown);
    expectSame (shown, renderStraight(), what + ", a tick");

    layer().timerCallback();
    shown = render (&shown);
    expectSame (shown, renderStraight(), what + ", the next frame");
}

INSTANTIATE_TEST_SUITE_P (DisplayScales, BackgroundRepaintAtScales,
                          ::testing::Values (ScaleAndPage { 1.0f, 3 }, ScaleAndPage { 1.0f, 0 }, ScaleAndPage { 1.25f, 3 },
                                             ScaleAndPage { 1.25f, 0 }, ScaleAndPage { 1.5f, 3 }, ScaleAndPage { 1.5f, 0 },
                                             ScaleAndPage { 2.0f, 3 }, ScaleAndPage { 2.0f, 0 }),
                          [] (const auto& info)
                          {
                              return "At" + std::to_string (juce::roundToInt (info.param.scale * 100)) + "PercentOn"
                                     + (info.param.tab == 3 ? "TheVisualizer" : "TheBoard");
                          });

TEST_F (BackgroundRepaintTest, KeptImagesFollowThePaletteTextLayoutAndOpacity)
{
    show ({ patternFrame (3), patternFrame (4) });
    ASSERT_TRUE (keptAsImages());
    auto shown = render();

    // A theme changes the palette, which no component hears of itself; a text and a layout
    // change repaint what they change.
    ASSERT_TRUE (access->themeManager().applyTheme ("Daylight (Light)"));
    main->repaintThemedPages();
    access->sidebar().cpuLabel.setText ("CPU 42%", juce::dontSendNotification);
    main->selectTab (2);
    shown = render (&shown);
    expectSame (shown, renderStraight(), "after the changes");

    // The texts over the picture back themselves by its opacity, which the user moves on the
    // Settings page.
    shown = render (&shown);
    access->settings().onBackgroundOpacityChanged (1.0);
    shown = render (&shown);
    expectSame (shown, renderStraight(), "after the opacity changed");

    // A still picture keeps nothing.
    show ({ patternFrame (3) });
    EXPECT_FALSE (keptAsImages());
}

TEST (BackgroundLayerFrames, ChangedAreasBoundWhatDiffersFromTheFrameBefore)
{
    const auto a = patternFrame (5, 20, 10);
    auto b = a.createCopy();
    b.setPixelAt (3, 4, juce::Colours::white);
    b.setPixelAt (7, 2, juce::Colours::black);

    struct Case
    {
        std::vector<juce::Image> frames;
        std::vector<juce::Rectangle<int>> changed;
    };
    for (const auto& c : { Case { { a, b }, { { 3, 2, 5, 3 }, { 3, 2, 5, 3 } } },
                           Case { { a, a.createCopy() }, { {}, {} } },
                           Case { { a, patternFrame (6, 10, 10) }, { { 0, 0, 20, 10 }, { 0, 0, 10, 10 } } },
                           Case { { a }, { {} } } })
        EXPECT_EQ (BackgroundLayer::findChangedAreas (c.frames), c.changed);
}

TEST (BackgroundLayerFrames, ANewFrameRepaintsWhereItDiffersOnly)
{
    tezmo::test::RecordingWindow window;
    BackgroundLayer layer;
    window.setSize (320, 240);
    window.addAndMakeVisible (layer);
    window.setVisible (true);
    window.addToDesktop (0);
    layer.setBounds (0, 0, 320, 240);

    // Scaled by 5 and centred (the 64 by 48 picture fills 320 by 240 exactly).
    const auto a = patternFrame (7);
    auto b = a.createCopy();
    b.clear ({ 10, 10, 4, 2 }, juce::Colours::white);
    layer.setDecoder ([&] (const juce::String&, const std::atomic<bool>&)
                      {
                          BackgroundLayer::Picture picture;
                          picture.frames = { a, b, b.createCopy() };
                          picture.delaysMs = { 60000, 60000, 60000 };
                          picture.changedAreas = BackgroundLayer::findChangedAreas (picture.frames);
                          return picture;
                      });
    ASSERT_EQ (tezmo::test::loadBackground (layer, "/picture"), "");
    window.takeDirtyArea();

    layer.timerCallback();   // a to b: one small area, with a pixel of the frame around it
    EXPECT_EQ (window.takeDirtyArea().getBounds(), juce::Rectangle<int> (44, 44, 32, 22));
    layer.timerCallback();   // b to its copy: nothing
    EXPECT_TRUE (window.takeDirtyArea().isEmpty());
    window.removeFromDesktop();
}

TEST (BackgroundLayerFrames, OverWhatLiesUnderneathItShowsTheFrameAtItsOpacity)
{
    BackgroundLayer layer;
    layer.setBounds (0, 0, 160, 90);
    auto underneath = juce::Colours::darkslateblue;
    layer.setUnderneath ([&underneath] (juce::Graphics& g) { g.fillAll (underneath); },
                         [&underneath] { return (juce::uint64) underneath.getARGB(); });
    const auto frame = patternFrame (8, 40, 30);
    layer.setDecoder ([&] (const juce::String&, const std::atomic<bool>&)
                      {
                          BackgroundLayer::Picture picture;
                          picture.frames = { frame };
                          picture.delaysMs = { 0 };
                          return picture;
                      });
    ASSERT_EQ (tezmo::test::loadBackground (layer, "/picture"), "");
    EXPECT_TRUE (layer.isOpaque());

    const auto render = [&layer]
    {
        juce::Image out (juce::Image::ARGB, 160, 90, true);
        juce::Graphics g (out);
        layer.paintEntireComponent (g, false);
        return out;
    };
    // What drawing the picture straight over what lies underneath gives.
    const auto straight = [&]
    {
        juce::Image out (juce::Image::ARGB, 160, 90, true);
        juce::Graphics g (out);
        g.fillAll (underneath);
        g.setOpacity (layer.getOpacity());
        g.drawImageTransformed (frame, juce::RectanglePlacement (juce::RectanglePlacement::fillDestination)
                                           .getTransformToFit (frame.getBounds().toFloat(), { 0.0f, 0.0f, 160.0f, 90.0f }));
        return out;
    };

    for (float opacity : { 0.5f, 0.8f, 0.0f })
    {
        layer.setOpacity (opacity);
        EXPECT_EQ (compare (render(), straight()).pixels, 0) << opacity;
    }
    underneath = juce::Colours::lightyellow;   // drawn again when what lies underneath changes
    EXPECT_EQ (compare (render(), straight()).pixels, 0);
}

TEST (BackgroundLayerFrames, PastTheScaledFramesBudgetEveryFrameShowsAsDrawnStraight)
{
    // A large window (2400 by 1400, drawn here a quarter as wide and high with a sixteenth of the
    // budget): 15 of the 20 frames fit the budget beside the picture the others are drawn into
    // where they change and show (or straight into the window where all of them changes). A
    // square moves over a gradient, or every pixel changes; something else repaints a part of the
    // window between frames, as colour cycling does.
    constexpr int width = 600, height = 350;
    constexpr juce::int64 budget = BackgroundLayer::maxScaledBytes / 16;
    for (const bool everyPixel : { false, true })
    {
        tezmo::test::RecordingWindow window;
        BackgroundLayer layer;
        window.setSize (width, height);
        window.addAndMakeVisible (layer);
        window.setVisible (true);
        window.addToDesktop (0);
        layer.setBounds (0, 0, width, height);
        layer.setScaledBytesBudget (budget);
        const auto underneath = juce::Colours::darkslateblue;
        layer.setUnderneath ([underneath] (juce::Graphics& g) { g.fillAll (underneath); }, [underneath] { return (juce::uint64) underneath.getARGB(); });

        std::vector<juce::Image> frames;
        for (int f = 0; f < 20; ++f)
        {
            juce::Image frame (juce::Image::ARGB, 24, 14, false);
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 24; ++x)
                    frame.setPixelAt (x, y, juce::Colour::fromHSV ((float) (x + y + (everyPixel ? f : 0)) / 40.0f, 0.7f, 0.8f, 1.0f));
            frame.clear ({ f, 5, 3, 3 }, juce::Colours::white);
            frames.push_back (frame);
        }
        layer.setDecoder ([&frames] (const juce::String&, const std::atomic<bool>&)
                          {
                              BackgroundLayer::Picture picture;
                              picture.frames = frames;
                              picture.delaysMs.assign (frames.size(), 60000);   // stepped by hand
                              picture.changedAreas = BackgroundLayer::findChangedAreas (picture.frames);
                              return picture;
                          });
        ASSERT_EQ (tezmo::test::loadBackground (layer, "/picture"), "");
        ASSERT_GT ((juce::int64) width * height * 3 * 20, budget);

        juce::Image shown (juce::Image::ARGB, width, height, true);
        const auto paint = [&] (const juce::RectangleList<int>& area)
        {
            tezmo::ui::DirectPixelsContext context (shown, {}, area);
            juce::Graphics g (context);
            layer.paintEntireComponent (g, false);
        };
        paint (shown.getBounds());
        for (int step = 0; step < 30; ++step)
        {
            layer.timerCallback();
            auto dirty = window.takeDirtyArea();
            dirty.add ({ (step * 397) % width, (step * 211) % height, 125, 65 });
            paint (dirty);

            juce::Image straight (juce::Image::ARGB, width, height, false);
            {
                juce::Graphics g (straight);
                g.reduceClipRegion (dirty);
                g.fillAll (underneath);
                g.setOpacity (layer.getOpacity());
                const auto& frame = frames[(size_t) layer.getCurrentFrame()];
                g.drawImageTransformed (frame, juce::RectanglePlacement (juce::RectanglePlacement::fillDestination)
                                                   .getTransformToFit (frame.getBounds().toFloat(), { 0.0f, 0.0f, (float) width, (float) height }));
            }
            // What was painted (the rest the window keeps from before).
            for (const auto& r : dirty)
            {
                const auto d = compare (shown.getClippedImage (r), straight.getClippedImage (r), 2);
                ASSERT_EQ (d.pixels, 0) << (everyPixel ? "every pixel changing" : "a square moving") << ", step " << step << ": "
                                        << d.pixels << " pixels differ by up to " << d.largest << " within "
                                        << (d.within + r.getPosition()).toString();
            }
        }
        window.removeFromDesktop();
        window.removeAllChildren();
    }
}

TEST (KeptImageAreas, UncoveredIsTheAreaLessTheCoveringAndARepaintJoinsItIntoFewRectangles)
{
    // Random coverings of a window-sized area, overlapping and reaching past its edges, as the
    // kept pages' opaque parts do.
    juce::Random random (58);
    const juce::Rectangle<int> area (0, 0, 400, 300);
    for (int round = 0; round < 40; ++round)
    {
        juce::RectangleList<int> covering;
        for (int i = random.nextInt (30); --i >= 0;)
            covering.addWithoutMerging ({ random.nextInt (460) - 30, random.nextInt (360) - 30, 1 + random.nextInt (160),
                                          1 + random.nextInt (120) });

        const auto uncovered = tezmo::ui::uncoveredArea (area, covering);
        juce::RectangleList<int> expected (area);
        expected.subtract (covering);
        juce::RectangleList<int> got;
        for (const auto& r : uncovered)
        {
            EXPECT_TRUE (area.contains (r)) << r.toString();
            got.add (r);
        }
        juce::RectangleList<int> missing (expected), extra (got);
        missing.subtract (got);
        extra.subtract (expected);
        EXPECT_TRUE (missing.isEmpty() && extra.isEmpty()) << "round " << round << ": missing " << missing.getBounds().toString()
                                                          << ", extra " << extra.getBounds().toString();

        // Joined, it covers at least the same, with no more rectangles and no more waste than asked.
        constexpr int waste = 4096;
        const auto joined = tezmo::ui::joinedForRepaint (uncovered, waste);
        auto notJoined = expected;
        notJoined.subtract (joined);
        EXPECT_TRUE (notJoined.isEmpty()) << "round " << round;
        EXPECT_LE (joined.getNumRectangles(), uncovered.getNumRectangles());
        juce::int64 wasted = 0;
        auto over = joined;
        over.subtract (expected);
        for (const auto& r : over)
            wasted += (juce::int64) r.getWidth() * r.getHeight();
        EXPECT_LE (wasted, (juce::int64) waste * uncovered.getNumRectangles()) << "round " << round;
    }

    // Nothing covering leaves the whole area; a covering of it all leaves nothing.
    EXPECT_EQ (tezmo::ui::uncoveredArea (area, {}).getBounds(), area);
    EXPECT_TRUE (tezmo::ui::uncoveredArea (area, juce::RectangleList<int> (area.expanded (5))).isEmpty());
}

