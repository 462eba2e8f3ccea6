#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "BackgroundLoading.h"
#include "FreshWorkingDirectory.h"
#include "PictureFiles.h"
#include "TestImages.h"
#include "Themes/BackgroundLayer.h"
#include "UI/TextOverPicture.h"

#include <vector>

using tezmo::ui::BackgroundLayer;

namespace
{
    class BackgroundLayerTest : public ::testing::Test
    {
    protected:
        tezmo::test::FreshWorkingDirectory folder;
        BackgroundLayer layer;

        juce::String write (const juce::String& name, const juce::MemoryBlock& data)
        {
            const auto file = folder.folder.getChildFile (name);
            file.replaceWithData (data.getData(), data.getSize());
            return file.getFullPathName();
        }

        juce::String writeText (const juce::String& name, const juce::String& text)
        {
            const auto file = folder.folder.getChildFile (name);
            file.replaceWithText (text);
            return file.getFullPathName();
        }

        juce::String writePng (const juce::String& name, int w, int h, juce::Colour c)
        {
            const auto file = folder.folder.getChildFile (name);
            tezmo::test::writePng (file, w, h, c);
            return file.getFullPathName();
        }

        juce::String load (const juce::String& path) { return tezmo::test::loadBackground (layer, path); }

        juce::Colour framePixel (size_t frame, int x = 0, int y = 0)
        {
            return layer.getFrames()[frame].getPixelAt (x, y);
        }
    };
}

TEST_F (BackgroundLayerTest, StillImagesLoadAsOneFrameWithoutTimer)
{
    // PNG and BMP are both still pictures.
    const auto png = writePng ("bg.png", 4, 4, juce::Colours::red);
    const auto bmp = write ("bg.bmp", tezmo::test::makeBmp (3, 2, juce::Colour (0xff00ff00)));

    for (const auto& path : { png, bmp })
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (load (path), "");
        ASSERT_EQ (layer.getFrames().size(), 1u);
        EXPECT_EQ (layer.getFrameDelaysMs(), std::vector<int> { 0 });
        EXPECT_EQ (layer.getFrames()[0].getFormat(), juce::Image::ARGB);
        EXPECT_EQ (layer.getAnimationIntervalMs(), 0);
        EXPECT_EQ (layer.getCurrentPath(), path);
        EXPECT_EQ (layer.getFileName(), juce::File (path).getFileName());
    }
    EXPECT_EQ (layer.getFrames()[0].getWidth(), 3);
    EXPECT_EQ (framePixel (0, 2, 1), juce::Colour (0xff00ff00));

    // A file that vanished keeps its picture; only the name goes.
    juce::File (bmp).deleteFile();
    EXPECT_EQ (layer.getFrames().size(), 1u);
    EXPECT_EQ (layer.getFileName(), "");
}

TEST_F (BackgroundLayerTest, APhonePhotoIsShownUpright)
{
    // Stored 24 x 16, red green blue over white black yellow, with a quarter turn to show.
    using namespace tezmo::test::picturefiles;
    Exif exif;
    exif.orientation = 6;
    const auto photo = blocksJpeg (8, exif);
    const auto path = write ("phone.jpg", juce::MemoryBlock (photo.data(), photo.size()));

    EXPECT_EQ (load (path), "");
    ASSERT_EQ (layer.getFrames().size(), 1u);
    EXPECT_EQ (layer.getFrames()[0].getBounds(), juce::Rectangle<int> (0, 0, 16, 24));
    const auto near = [] (juce::Colour got, juce::Colour want)
    {
        return std::abs (got.getRed() - want.getRed()) <= 3 && std::abs (got.getGreen() - want.getGreen()) <= 3
               && std::abs (got.getBlue() - want.getBlue()) <= 3;
    };
    EXPECT_TRUE (near (framePixel (0, 4, 4), juce::Colours::white));
    EXPECT_TRUE (near (framePixel (0, 12, 4), juce::Colours::red));
    EXPECT_TRUE (near (framePixel (0, 12, 20), juce::Colours::blue));
}

TEST_F (BackgroundLayerTest, FailuresReportTheirTextAndLeaveTheLayerEmpty)
{
    const auto png = writePng ("bg.png", 4, 4, juce::Colours::red);
    const auto pngAsGif = folder.folder.getChildFile ("still.gif");
    juce::File (png).copyFileTo (pngAsGif);

    struct Case
    {
        juce::String path, expected;
        size_t framesLeft;
    };
    const std::vector<Case> cases {
        { folder.folder.getChildFile ("missing.png").getFullPathName(), BackgroundLayer::fileMissingText, 0 },
        { "", BackgroundLayer::fileMissingText, 0 },
        { folder.folder.getFullPathName(), BackgroundLayer::fileMissingText, 0 },
        { writeText ("x.jpg", "not a picture"), BackgroundLayer::unsupportedImageText, 0 },
        { writeText ("x.gif", "not a picture"), BackgroundLayer::gifUndecodableText, 0 },
        { writeText ("x.GIF", "not a picture"), BackgroundLayer::gifUndecodableText, 0 },
        // A picture of another type under a GIF's name is shown still.
        { pngAsGif.getFullPathName(), BackgroundLayer::firstFrameOnlyText, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        ASSERT_EQ (load (png), "");
        EXPECT_EQ (load (c.path), c.expected);
        EXPECT_EQ (layer.getFrames().size(), c.framesLeft);
        EXPECT_EQ (layer.getCurrentPath(), c.framesLeft > 0 ? c.path : juce::String());
        EXPECT_EQ (layer.getAnimationIntervalMs(), 0);
    }
}

TEST_F (BackgroundLayerTest, GifFramesPlayAtTheirDelaysFlooredAndLoop)
{
    // Delays of 30 and 10 ms: the second is shown for the 20-ms floor.
    const auto gif = write ("anim.GIF", tezmo::test::makeGif (3, 2, { { 3, 1 }, { 1, 3 } }));
    // Read as the picture arrives: the message loop that brings it also runs the timer.
    int firstFrame = -1, firstInterval = -1;
    layer.load (gif, [&] (const juce::String&)
    {
        firstFrame = layer.getCurrentFrame();
        firstInterval = layer.getAnimationIntervalMs();
    });
    ASSERT_TRUE (tezmo::test::pumpUntil ([this] { return ! layer.isLoading(); }));
    EXPECT_EQ (firstFrame, 0);
    EXPECT_EQ (firstInterval, 30);
    ASSERT_EQ (layer.getFrames().size(), 2u);
    EXPECT_EQ (layer.getFrameDelaysMs(), (std::vector<int> { 30, 20 }));
    EXPECT_EQ (framePixel (0, 2, 1), juce::Colours::red);
    EXPECT_EQ (framePixel (1), juce::Colour (0xff0000ff));

    // Each step shows the next frame for its own delay, and the last one leads back to the first.
    const int shown = layer.getCurrentFrame();
    for (const int frame : { 1 - shown, shown })
    {
        layer.timerCallback();
        EXPECT_EQ (layer.getCurrentFrame(), frame);
        EXPECT_EQ (layer.getAnimationIntervalMs(), frame == 0 ? 30 : 20);
    }

    // Delays of 0, 10 and 100 ms; a single frame stays still.
    EXPECT_EQ (load (write ("three.gif", tezmo::test::makeGif (1, 1, { { 0, 1 }, { 1, 2 }, { 10, 3 } }))), "");
    EXPECT_EQ (layer.getFrameDelaysMs(), (std::vector<int> { 20, 20, 100 }));
    EXPECT_EQ (load (write ("one.gif", tezmo::test::makeGif (2, 2, { { 5, 2 } }))), "");
    EXPECT_EQ (layer.getFrames().size(), 1u);
    EXPECT_EQ (layer.getAnimationIntervalMs(), 0);

    // Clearing stops the animation and forgets the path.
    load (gif);
    layer.clear();
    EXPECT_TRUE (layer.getFrames().empty());
    EXPECT_EQ (layer.getAnimationIntervalMs(), 0);
    EXPECT_EQ (layer.getCurrentPath(), "");
}

TEST_F (BackgroundLayerTest, TransparentGifPixelsArePremultiplied)
{
    // A frame smaller than its canvas leaves the rest transparent: colour bytes become 0.
    const auto gif = write ("part.gif", tezmo::test::makeGif (1, 1, { { 0, 1 }, { 0, 2 } }, 2, 1));
    ASSERT_EQ (load (gif), "");
    const juce::Image::BitmapData pixels (layer.getFrames()[0], juce::Image::BitmapData::readOnly);
    const auto* transparent = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (1, 0));
    EXPECT_EQ (transparent->getNativeARGB(), 0u);
    EXPECT_EQ (framePixel (0, 0, 0), juce::Colours::red);
}

TEST_F (BackgroundLayerTest, HostileGifsAreRefusedBeforeDecoding)
{
    // A tiny file declaring a 60000 by 60000 canvas (14 GB decoded): no large allocation.
    const auto huge = write ("huge.gif", tezmo::test::makeGif (1, 1, { { 0, 1 } }, 60000, 60000));
    {
        // The worker's decode, on this thread so that its allocations are counted.
        tezmo::test::AllocationCounter counter;
        EXPECT_EQ (BackgroundLayer::decodeFile (huge).message, BackgroundLayer::gifUndecodableText);
        EXPECT_LT (counter.largest(), (size_t) 16 * 1024 * 1024);
    }
    EXPECT_EQ (load (huge), BackgroundLayer::gifUndecodableText);
    EXPECT_TRUE (layer.getFrames().empty());

    // Too many frames: its first frame is shown still.
    std::vector<tezmo::test::GifFrame> many ((size_t) BackgroundLayer::maxGifFrames + 1, { 2, 1 });
    const auto longGif = write ("long.gif", tezmo::test::makeGif (1, 1, many));
    EXPECT_EQ (load (longGif), BackgroundLayer::firstFrameOnlyText);
    EXPECT_EQ (layer.getFrames().size(), 1u);
    EXPECT_EQ (layer.getAnimationIntervalMs(), 0);

    // Within the frame limit but beyond the decoded size: 300 frames of 512 by 512 (300 MB).
    const auto bigGif = write ("big.gif", tezmo::test::makeGif (1, 1, std::vector<tezmo::test::GifFrame> (300, { 2, 1 }), 512, 512));
    EXPECT_EQ (load (bigGif), BackgroundLayer::firstFrameOnlyText);
}

TEST_F (BackgroundLayerTest, PictureCoversTheLayerCentredAtItsOpacity)
{
    // 400 by 100 in bands 25 pixels wide, each its own red level.
    juce::Image wide (juce::Image::ARGB, 400, 100, true);
    for (int band = 0; band < 16; ++band)
        wide.clear ({ band * 25, 0, 25, 100 }, juce::Colour ((juce::uint8) (band * 16), 0, 0, (juce::uint8) 255));
    const auto file = folder.folder.getChildFile ("wide.png");
    tezmo::test::writePng (file, wide);
    ASSERT_EQ (load (file.getFullPathName()), "");

    layer.setBounds (0, 0, 200, 200);
    const auto render = [this]
    {
        juce::Image out (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (out);
        layer.paintEntireComponent (g, false);
        return out;
    };

    // Scaled to the height (twice as large, 800 wide) and centred: x = -300, so the layer shows
    // bands 6 to 9, 50 pixels each.
    layer.setOpacity (1.0f);
    auto out = render();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (out.getPixelAt (25 + 50 * i, 100), juce::Colour ((juce::uint8) ((6 + i) * 16), 0, 0, (juce::uint8) 255));
    }

    layer.setOpacity (0.5f);
    EXPECT_NEAR (render().getPixelAt (25, 100).getAlpha(), 128, 1);

    struct Case
    {
        float set, stored;
    };
    for (auto c : { Case { 1.7f, 1.0f }, Case { -0.2f, 0.0f }, Case { 0.25f, 0.25f } })
    {
        layer.setOpacity (c.set);
        EXPECT_EQ (layer.getOpacity(), c.stored);
    }
    layer.setOpacity (-0.2f);
    EXPECT_EQ (render().getPixelAt (25, 100).getAlpha(), 0);
}

TEST_F (BackgroundLayerTest, PictureArrivesAfterItsDecodeWhileTheMessageThreadAnswers)
{
    const auto png = writePng ("bg.png", 4, 4, juce::Colours::red);
    tezmo::test::WatchedDecode decode (layer, png);

    juce::String message = "none yet";
    layer.load (png, [&message] (const juce::String& m) { message = m; });
    ASSERT_TRUE (decode.waitUntilEntered());

    // The decode is held on the worker; the message thread goes on with its work meanwhile.
    bool answered = false;
    juce::MessageManager::callAsync ([&answered] { answered = true; });
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return answered; }));
    EXPECT_TRUE (layer.isLoading());
    EXPECT_TRUE (layer.getFrames().empty());
    EXPECT_EQ (message, "none yet");

    decode.release();
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return ! layer.isLoading(); }));
    EXPECT_EQ (message, "");
    ASSERT_EQ (layer.getFrames().size(), 1u);
    EXPECT_EQ (framePixel (0), juce::Colours::red);
    EXPECT_EQ (layer.getCurrentPath(), png);
}

TEST_F (BackgroundLayerTest, TheLatestLoadWinsAndClearDropsTheOneDecoding)
{
    const auto first = write ("first.gif", tezmo::test::makeGif (2, 2, { { 3, 1 }, { 3, 2 } }));
    const auto second = write ("second.bmp", tezmo::test::makeBmp (3, 2, juce::Colour (0xff00ff00)));

    // A second load while the first decodes: the first is stopped and never shown or reported.
    {
        tezmo::test::WatchedDecode decode (layer, first);
        bool firstReported = false;
        layer.load (first, [&firstReported] (const juce::String&) { firstReported = true; });
        ASSERT_TRUE (decode.waitUntilEntered());
        juce::String secondMessage = "none yet";
        layer.load (second, [&secondMessage] (const juce::String& m) { secondMessage = m; });
        decode.release();

        ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return secondMessage != "none yet"; }));
        EXPECT_EQ (secondMessage, "");
        EXPECT_TRUE (decode.state->sawStop);
        EXPECT_FALSE (firstReported);
        ASSERT_EQ (layer.getFrames().size(), 1u);
        EXPECT_EQ (framePixel (0), juce::Colour (0xff00ff00));
        EXPECT_EQ (layer.getCurrentPath(), second);
        EXPECT_EQ (layer.getAnimationIntervalMs(), 0);
    }

    // Clear while a load decodes: the decode is stopped and nothing arrives, also once the loads
    // after it have gone through.
    tezmo::test::WatchedDecode decode (layer, first);
    bool reported = false;
    layer.load (first, [&reported] (const juce::String&) { reported = true; });
    ASSERT_TRUE (decode.waitUntilEntered());
    layer.clear();
    EXPECT_FALSE (layer.isLoading());
    EXPECT_TRUE (layer.getFrames().empty());
    decode.release();
    ASSERT_TRUE (decode.waitUntilReturned());
    EXPECT_TRUE (decode.state->sawStop);
    EXPECT_EQ (decode.state->framesGiven, 0);

    EXPECT_EQ (load (folder.folder.getChildFile ("missing.png").getFullPathName()), BackgroundLayer::fileMissingText);
    EXPECT_FALSE (reported);
    EXPECT_TRUE (layer.getFrames().empty());
    EXPECT_EQ (layer.getCurrentPath(), "");
}

TEST_F (BackgroundLayerTest, LayerGoesAtOnceWhileALongGifDecodes)
{
    // 400 frames of 250 by 256: a decode of about a second, stopped within a row.
    const auto gif = write ("long.gif", tezmo::test::makeGif (250, 256, std::vector<tezmo::test::GifFrame> (400, { 2, 1 })));
    auto doomed = std::make_unique<BackgroundLayer>();
    tezmo::test::WatchedDecode decode (*doomed, gif, false);
    bool reported = false;
    doomed->load (gif, [&reported] (const juce::String&) { reported = true; });
    ASSERT_TRUE (decode.waitUntilEntered());

    doomed.reset();
    // The worker has ended: its decode gave up without a picture, and nothing is delivered.
    EXPECT_TRUE (decode.state->returned.wait (0));
    EXPECT_TRUE (decode.state->sawStop);
    EXPECT_EQ (decode.state->framesGiven, 0);
    // Anything the worker posted was posted before this, and runs before it.
    bool flushed = false;
    juce::MessageManager::callAsync ([&flushed] { flushed = true; });
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return flushed; }));
    EXPECT_FALSE (reported);
}

TEST_F (BackgroundLayerTest, TextsInFrontOfTheLayerLayTheirPlatesForItsPicture)
{
    // The window: the layer behind everything, a label straight on it, a row that paints nothing
    // with a label, and a panel that paints its own body with a label.
    juce::Component window, row, panel;
    juce::Label onWindow, inRow, inPanel;
    window.addAndMakeVisible (layer);
    window.addAndMakeVisible (onWindow);
    window.addAndMakeVisible (row);
    window.addAndMakeVisible (panel);
    tezmo::ui::markSeeThrough (row);
    row.addAndMakeVisible (inRow);
    panel.addAndMakeVisible (inPanel);

    const auto behind = [&]
    {
        return std::vector<float> { tezmo::ui::pictureOpacityBehind (onWindow), tezmo::ui::pictureOpacityBehind (inRow),
                                    tezmo::ui::pictureOpacityBehind (inPanel) };
    };
    layer.setOpacity (0.6f);
    EXPECT_EQ (behind(), (std::vector<float> { 0.0f, 0.0f, 0.0f })) << "no picture yet";

    ASSERT_EQ (load (writePng ("still.png", 8, 8, juce::Colours::white)), "");
    EXPECT_EQ (behind(), (std::vector<float> { 0.6f, 0.6f, 0.0f }));

    layer.setVisible (false);
    EXPECT_EQ (behind(), (std::vector<float> { 0.0f, 0.0f, 0.0f })) << "hidden (reduced effects)";
}
