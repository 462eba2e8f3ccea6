/*
 * Checks the signal displays and their analysis: how FFT bins group into bands, how
 * SpectrumAnalyzer and RadialSpectrum treat full, short and long blocks and blocks taken from
 * FxEngine's scope history, VU level and peak-hold decay, goniometer mid and side points and their
 * drawing, the waveform's centre line and trace, and VirtualHeadWidget presses. Signals are made
 * up: binSine puts a half-scale sine exactly on bin 32 of a 1024-point transform, so its energy
 * lands in known bands. Painted output is checked by rendering components into images with paintOf
 * and sampling pixels.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "Audio/FxEngine.h"
#include "PainterTestUtil.h"
#include "Visualizers/BandAnalysis.h"
#include "Visualizers/SignalDisplays.h"
#include "Visualizers/VirtualHeadWidget.h"

using namespace tezmo::ui;

namespace
{
    class VisualizerDisplays : public painter_test::StyleGuard {};

    // Half scale at the centre of FFT bin 32: 1378.125 Hz.
    std::vector<float> binSine (int n, int start = 0)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 32.0 * (start + i) / 1024.0);
        return v;
    }

    // Builds a single-click press at `at`, with c as both event and originating component; the
    // final false marks it as not dragged.
    juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, at, now, 1, false);
    }

    // paintEntireComponent draws the component with its children into a blank image of its own
    // size.
    juce::Image paintOf (juce::Component& c)
    {
        auto image = painter_test::blankImage (c.getWidth(), c.getHeight());
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }
}

TEST_F (VisualizerDisplays, BandsWidenUpwardsAndNeverTouchBinZero)
{
    struct Case { int band, bands, lo, hi; };
    // Band 13 of 48 spans bins 28 to 34 and band 18 of 64 spans 31 to 35, both holding bin 32; the
    // first band of either count starts at bin 1, and the last ends at 512, half the transform.
    for (const auto& c : { Case { 13, 48, 28, 34 }, Case { 18, 64, 31, 35 }, Case { 0, 48, 1, 2 },
                           Case { 1, 64, 1, 2 }, Case { 47, 48, 488, 512 }, Case { 63, 64, 494, 512 } })
    {
        const auto bins = BandAnalysis::bandBins (c.band, c.bands);
        EXPECT_EQ (bins.getStart(), c.lo) << c.band << "/" << c.bands;
        EXPECT_EQ (bins.getEnd(), c.hi) << c.band << "/" << c.bands;
    }
}

TEST_F (VisualizerDisplays, SpectraRiseAtOnceFallSmoothlyAndIgnoreShortBlocks)
{
    SpectrumAnalyzer spectrum;
    RadialSpectrum radial;

    // The window halves the sine's peak: 0.125 after the division, -18.06 dB on a 60 dB scale.
    const auto sine = binSine (1024);
    EXPECT_TRUE (spectrum.pushBlock (sine));
    EXPECT_TRUE (radial.pushBlock (sine));
    // 1 - 18.06 / 60 = 0.699, the level the bin-32 band must show after one block.
    EXPECT_NEAR (spectrum.getBandLevels()[13], 0.699f, 0.002f);
    EXPECT_NEAR (radial.getBandLevels()[18], 0.699f, 0.002f);
    // Band 40 lies far above bin 32, so it must stay near zero.
    EXPECT_LT (spectrum.getBandLevels()[40], 0.05f);
    // frameCounter counts accepted blocks only.
    EXPECT_EQ (radial.frameCounter, 1);

    const std::vector<float> silence (1024, 0.0f);
    spectrum.pushBlock (silence);
    // After silence the band falls to 0.594, not straight to zero, while a rise is taken at once.
    EXPECT_NEAR (spectrum.getBandLevels()[13], 0.594f, 0.002f);

    // One sample short: nothing moves, the ring's turn included.
    const auto levels = spectrum.getBandLevels();
    const auto radialLevels = radial.getBandLevels();
    const std::vector<float> loud (1023, 1.0f);
    // 1023 samples are refused: pushBlock returns false and leaves every level as it was.
    EXPECT_FALSE (spectrum.pushBlock (loud));
    EXPECT_FALSE (radial.pushBlock (loud));
    EXPECT_EQ (spectrum.getBandLevels(), levels);
    EXPECT_EQ (radial.getBandLevels(), radialLevels);
    EXPECT_EQ (radial.frameCounter, 1);

    // A longer block is analysed at its newest 1024 samples.
    auto longBlock = std::vector<float> (3000, 0.0f);
    const auto tail = binSine (1024);
    // The sine fills only the last 1024 samples, so 0.699 can come only from analysing the tail.
    std::copy (tail.begin(), tail.end(), longBlock.end() - 1024);
    SpectrumAnalyzer fresh;
    fresh.pushBlock (longBlock);
    EXPECT_NEAR (fresh.getBandLevels()[13], 0.699f, 0.002f);
}

TEST_F (VisualizerDisplays, SpectraMoveWithShortEngineBlocksOnceTheHistoryIsFull)
{
    tezmo::FxEngine engine;
    // The engine is prepared for 256-sample blocks, a quarter of the analysis length.
    engine.prepare (256);
    int position = 0;
    // Channel 0 gets one continuous bin-32 sine, since position runs on across blocks.
    engine.postFxSource = [&] (juce::AudioBuffer<float>& b, int n)
    {
        for (int i = 0; i < n; ++i, ++position)
            b.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 32.0 * position / 1024.0));
    };

    SpectrumAnalyzer spectrum;
    RadialSpectrum radial;
    juce::AudioBuffer<float> input (2, 256), work (2, 256);
    input.clear();
    std::vector<float> left, right, history;
    // Four 256-sample blocks fill the 1024-sample history, so pushBlock accepts only on block 4.
    for (int block = 1; block <= 4; ++block)
    {
        {
            // The counter must see no allocation while processBlock runs.
            tezmo::test::AllocationCounter audioThread;
            engine.processBlock (input, work, 256);
            EXPECT_EQ (audioThread.count(), 0u) << block;
        }
        // left holds this block's 256 samples, while history is what the spectra analyse.
        engine.copyScopeSnapshot (left, right, history);
        EXPECT_EQ (left.size(), 256u);
        EXPECT_EQ (spectrum.pushBlock (history), block == 4) << block;
        EXPECT_EQ (radial.pushBlock (history), block == 4) << block;
    }
    EXPECT_GT (spectrum.getBandLevels()[13], 0.6f);
    EXPECT_GT (radial.getBandLevels()[18], 0.6f);
    // Only block 4 was accepted, so the ring turned once.
    EXPECT_EQ (radial.frameCounter, 1);
}

TEST_F (VisualizerDisplays, VuLevelRisesAtOnceAndPeakHoldFalls)
{
    VuMeterDisplay vu;
    const std::vector<float> quarter (256, 0.25f), silence (256, 0.0f);

    // The second argument picks the meter: 0 left, 1 right.
    vu.pushLevels (quarter, 0);
    EXPECT_FLOAT_EQ (vu.levels[0], 0.25f);
    EXPECT_FLOAT_EQ (vu.peaks[0], 0.25f);
    EXPECT_EQ (vu.levels[1], 0.0f);

    vu.pushLevels (silence, 0);
    // After silence the level drops from 0.25 to 0.225, a factor of 0.9, while the held peak falls
    // more slowly, to 0.244.
    EXPECT_NEAR (vu.levels[0], 0.225f, 1e-6);
    EXPECT_NEAR (vu.peaks[0], 0.244f, 1e-6);

    // An empty block changes neither level nor peak.
    vu.pushLevels (std::vector<float> {}, 0);
    EXPECT_NEAR (vu.levels[0], 0.225f, 1e-6);
    EXPECT_NEAR (vu.peaks[0], 0.244f, 1e-6);

    // The right meter is its own.
    vu.pushLevels (std::vector<float> (64, -0.5f), 1);
    // The level uses magnitude, so -0.5 reads as 0.5.
    EXPECT_FLOAT_EQ (vu.levels[1], 0.5f);
    EXPECT_NEAR (vu.levels[0], 0.225f, 1e-6);
}

TEST_F (VisualizerDisplays, GoniometerTakesSideAndMidOfTheShorterChannel)
{
    Goniometer gonio;
    // The shorter right channel sets 256 points; side (0.6 - 0.2) / 2 = 0.2 and mid (0.6 + 0.2) /
    // 2 = 0.4.
    gonio.pushBlock (std::vector<float> (512, 0.6f), std::vector<float> (256, 0.2f));
    ASSERT_EQ (gonio.points.size(), 256u);
    EXPECT_FLOAT_EQ (gonio.points[0].side, 0.2f);
    EXPECT_FLOAT_EQ (gonio.points[0].mid, 0.4f);

    // Mono content is drawn on the vertical axis, opposite channels on the horizontal one.
    gonio.setSize (220, 220);
    // Equal channels give side 0 and mid 0.5: the point is 48 pixels straight up, at (110, 62).
    gonio.pushBlock (std::vector<float> { 0.5f }, std::vector<float> { 0.5f });
    auto image = paintOf (gonio);
    const auto accent = juce::Colour (palette().accent);
    // (cx, cy) = (110, 110), r = 96: mid 0.5 lies 48 above the centre.
    EXPECT_TRUE (painter_test::colourNear (image.getPixelAt (110, 62), accent, 60));

    // Opposite channels give side 0.5 and mid 0: the point is 48 pixels right, at (158, 110), and
    // the earlier point is gone.
    gonio.pushBlock (std::vector<float> { 0.5f }, std::vector<float> { -0.5f });
    image = paintOf (gonio);
    EXPECT_TRUE (painter_test::colourNear (image.getPixelAt (158, 110), accent, 60));
    EXPECT_FALSE (painter_test::colourNear (image.getPixelAt (110, 62), accent, 60));
}

TEST_F (VisualizerDisplays, WaveformCentreLineNeedsSeventeenPixels)
{
    // The flat style keeps effects out, so a colour difference between the two rows can only be
    // the line.
    useFlatStyle();
    WaveformDisplay wave;
    for (const auto& [width, hasLine] : { std::pair { 16, false }, std::pair { 17, true }, std::pair { 200, true } })
    {
        wave.setSize (width, 100);
        const auto image = paintOf (wave);
        // Red and green are compared between the centre row 50 and row 46; a difference above 8
        // means a line is drawn.
        const auto onLine = image.getPixelAt (8, 50), above = image.getPixelAt (8, 46);
        const int difference = std::abs ((int) onLine.getRed() - (int) above.getRed())
                             + std::abs ((int) onLine.getGreen() - (int) above.getGreen());
        EXPECT_EQ (difference > 8, hasLine) << width;
    }

    // A block draws its line through the points: a full-scale sample reaches 0.42 of the height.
    wave.setSize (200, 100);
    wave.pushBlock (std::vector<float> (50, 1.0f));
    const auto image = paintOf (wave);
    EXPECT_TRUE (painter_test::colourNear (image.getPixelAt (100, 8), juce::Colour (palette().accent).brighter (0.1f), 60));
}

TEST_F (VisualizerDisplays, HeadPressSetsTheAzimuthAndShowsItInDegrees)
{
    VirtualHeadWidget head;
    head.setSize (100, 100);
    int calls = 0;
    float reported = 0.0f;
    head.onAzimuthChanged = [&] (float degrees) { reported = degrees; ++calls; };

    // A press at the top-right corner of a 100 by 100 head reads 45 degrees; the top-left corner
    // reads -45.
    head.mouseDown (pressAt (head, { 99.0f, 1.0f }));
    EXPECT_FLOAT_EQ (head.azimuthDegrees, 45.0f);
    EXPECT_EQ (calls, 1);
    EXPECT_FLOAT_EQ (reported, 45.0f);
    // The value text ends in a degree sign, written here as UTF-8 bytes.
    EXPECT_EQ (head.getValueText(), juce::String (juce::CharPointer_UTF8 ("45\xc2\xb0")));
    EXPECT_EQ (head.getValueText().toStdString(), "45\xc2\xb0");

    head.mouseDown (pressAt (head, { 1.0f, 1.0f }));
    EXPECT_FLOAT_EQ (head.azimuthDegrees, -45.0f);
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (head.getValueText().toStdString(), "-45\xc2\xb0");
}
