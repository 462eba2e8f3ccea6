/*
 * Five displays, each keeping only what its last push left (samples, points, levels or analysis
 * state) and painting that over a frame in the current theme palette and UI style. Each push
 * method stores or analyses a block and then asks for a repaint; paint never reads audio itself.
 * The two spectra each own a BandAnalysis, so a block shorter than its fftSize leaves their bars
 * as they were and asks for no repaint. Meters keep their falling levels between pushes, so their
 * look depends on how often blocks arrive.
 */
#include "Visualizers/SignalDisplays.h"

#include "UI/LookAndFeel.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"
#include "Visualizers/VisualizerFrame.h"

#include <cmath>

namespace tezmo::ui
{

namespace
{
    juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }
}

//==============================================================================
void WaveformDisplay::pushBlock (const float* left, int numSamples)
{
    // A null or empty block clears the samples, so the next paint shows only the centre line.
    if (left == nullptr || numSamples <= 0)
        samples.clear();
    else
        samples.assign (left, left + numSamples);
    repaint();
}

void WaveformDisplay::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto& style = UiStyle::current;
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto accent = colour (palette.accent);

    drawStyledPanel (g, getLocalBounds().toFloat(), palette, style, style.cornerRadius);
    const float centre = h / 2.0f;

    // The centre line is drawn only when the inner width w − 16 is positive.
    if (w - 8.0f > 8.0f)
    {
        g.setColour (colour (palette.stroke).withAlpha ((juce::uint8) 0x99));
        g.fillRect (8.0f, (float) (int) centre, w - 16.0f, 1.0f);
    }

    if (samples.empty() || w <= 0.0f)
        return;

    const int n = (int) samples.size();
    // The n points span x = 8 to w − 8: w = 216 and n = 101 give step 2; a single sample divides
    // by 1 and sits at the left edge.
    const float step = (w - 16.0f) / (float) juce::jmax (n - 1, 1);
    juce::Path line;
    for (int k = 0; k < n; ++k)
    {
        const float x = 8.0f + (float) k * step;
        // Clamped samples reach 42% of the height each way: h = 100 and 0.5 give y = 50 − 21 = 29.
        const float y = centre - juce::jlimit (-1.0f, 1.0f, samples[(size_t) k]) * 0.42f * h;
        if (k == 0)
            line.startNewSubPath (x, y);
        else
            line.lineTo (x, y);
    }

    // The fill is a copy closed back along the centre line, so line stays open for the stroke
    // below.
    auto area = line;
    area.lineTo (w - 8.0f, centre);
    area.lineTo (8.0f, centre);
    area.closeSubPath();
    g.setColour (accent.withAlpha ((juce::uint8) 0x26));
    g.fillPath (area);

    g.setGradientFill (juce::ColourGradient (accent.brighter (0.3f), 0.0f, 0.0f, accent.darker (0.1f), w, 0.0f, false));
    g.strokePath (line, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
bool SpectrumAnalyzer::pushBlock (const float* left, int numSamples)
{
    // A short or null block leaves the bars unchanged and asks for no repaint.
    if (! analysis.process (left, numSamples))
        return false;
    repaint();
    return true;
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto accent = colour (palette.accent);
    paintVisualizerFrame (g, getLocalBounds().toFloat());

    const float usable = (float) juce::jmax (getHeight() - 16, 0);
    // Each band gets an equal slot, its bar 0.8 of it wide: 320 inner pixels and 32 bands give
    // slots of 10 and bars of 8.
    const float pitch = (float) juce::jmax (getWidth() - 16, 0) / (float) numBands;
    if (usable <= 0.0f)
        return;
    g.setGradientFill (juce::ColourGradient (accent, 0.0f, 8.0f + usable, accent.brighter (0.4f), 0.0f, 8.0f, false));

    const auto& levels = analysis.getLevels();
    for (int i = 0; i < numBands; ++i)
    {
        // Levels in 0..1 scale the usable height, each bar standing on the bottom edge at 8 +
        // usable.
        const float height = usable * levels[(size_t) i];
        g.fillRoundedRectangle (8.0f + (float) i * pitch, 8.0f + usable - height, 0.8f * pitch, height, 1.5f);
    }
}

//==============================================================================
void Goniometer::pushBlock (const float* left, int numLeft, const float* right, int numRight)
{
    // Only the length both channels share is used; a missing channel empties the points.
    const int n = (left == nullptr || right == nullptr) ? 0 : juce::jmax (0, juce::jmin (numLeft, numRight));
    points.resize ((size_t) n);
    for (int k = 0; k < n; ++k)
        points[(size_t) k] = { (left[k] - right[k]) * 0.5f, (left[k] + right[k]) * 0.5f };
    repaint();
}

void Goniometer::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    paintVisualizerFrame (g, getLocalBounds().toFloat());

    const float innerW = (float) juce::jmax (getWidth() - 20, 0), innerH = (float) juce::jmax (getHeight() - 20, 0);
    const float cx = 10.0f + innerW / 2.0f, cy = 10.0f + innerH / 2.0f;
    // The radius is 0.48 of the smaller inner side, so clamped points stay inside the frame.
    const float r = 0.48f * juce::jmin (innerW, innerH);

    g.setColour (colour (palette.stroke).withAlpha ((juce::uint8) 0x99));
    if (innerH > 0.0f)
        g.fillRect ((float) (int) cx, 10.0f, 1.0f, innerH);
    if (innerW > 0.0f)
        g.fillRect (10.0f, (float) (int) cy, innerW, 1.0f);

    g.setColour (colour (palette.accent));
    for (const auto& p : points)
        g.fillEllipse (cx + juce::jlimit (-1.0f, 1.0f, p.side) * r - 1.0f,
                       cy - juce::jlimit (-1.0f, 1.0f, p.mid) * r - 1.0f, 2.0f, 2.0f);

    g.setColour (dimTextOn ({ visualizerFrameFill() }, palette, smallPlainTextContrast));
    g.setFont (juce::Font (10.0f));
    // The label sits near the bottom of the vertical axis, where in-phase signals fall.
    g.drawText ("MONO", juce::Rectangle<int> ((int) (cx - 20.0f), (int) (innerH - 4.0f), 40, 12), juce::Justification::centred);
}

//==============================================================================
void VuMeterDisplay::pushLevels (const float* block, int numSamples, int channel)
{
    // Only channels 0 and 1 exist; anything else is ignored without a repaint.
    if (block == nullptr || numSamples <= 0 || channel < 0 || channel > 1)
        return;

    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) block[i] * (double) block[i];
    // RMS of the block: a full-scale ±1 square wave gives 1.
    const float rms = (float) std::sqrt (sum / numSamples);

    auto& level = levels[(size_t) channel];
    auto& peak = peaks[(size_t) channel];
    // Rises at once, falls 10% of the gap per push: level 0.5 and rms 0.1 give 0.46.
    level = rms > level ? rms : 0.9f * level + 0.1f * rms;
    // The peak follows the level up and falls 0.006 per push, so from 1 it takes about 167 pushes
    // to reach 0.
    peak = level >= peak ? level : juce::jmax (peak - 0.006f, 0.0f);
    repaint();
}

void VuMeterDisplay::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto accent = colour (palette.accent);
    paintVisualizerFrame (g, getLocalBounds().toFloat());

    // Two bars share the width left after 24-pixel margins and an 18-pixel gap: width 248 gives
    // bars 91 wide.
    const float barWidth = ((float) juce::jmax (getWidth() - 48, 0) - 18.0f) / 2.0f;
    const float meterHeight = (float) juce::jmax (getHeight() - 32, 0);
    const float bottom = 16.0f + meterHeight;

    for (int i = 0; i < 2; ++i)
    {
        const float x = 24.0f + (float) i * (barWidth + 18.0f);

        g.setColour (colour (palette.stroke).withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle (x, 16.0f, barWidth, meterHeight, 3.0f, 1.0f);

        const float v = juce::jlimit (0.0f, 1.0f, levels[(size_t) i]);
        // The fill is inset 2 pixels on each side, so it is drawn only when taller than those 4
        // pixels.
        if (meterHeight * v - 4.0f > 0.0f)
        {
            // Above 0.85 the top of the bar turns to the danger colour.
            juce::ColourGradient fill (accent, 0.0f, bottom, v > 0.85f ? colour (palette.danger) : accent.brighter (0.4f),
                                       0.0f, 16.0f, false);
            fill.addColour (0.75, accent.brighter (0.2f));
            g.setGradientFill (fill);
            g.fillRoundedRectangle (x + 2.0f, bottom - meterHeight * v + 2.0f, juce::jmax (barWidth - 4.0f, 0.0f),
                                    meterHeight * v - 4.0f, 2.0f);
        }

        g.setColour (colour (palette.text));
        // A 2.5-pixel line centred on the peak height, drawn even when the fill is not.
        g.fillRect (x + 2.0f, bottom - meterHeight * juce::jlimit (0.0f, 1.0f, peaks[(size_t) i]) - 1.5f, barWidth - 4.0f, 2.5f);

        g.setColour (dimTextOn ({ visualizerFrameFill() }, palette));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (i == 0 ? "L" : "R", juce::Rectangle<float> (x, bottom + 2.0f, barWidth, 14.0f), juce::Justification::centred);
    }
}

//==============================================================================
bool RadialSpectrum::pushBlock (const float* left, int numSamples)
{
    if (! analysis.process (left, numSamples))
        return false;
    // Counts only the pushes that were analysed, so the ring turns only when the levels change.
    ++frameCounter;
    repaint();
    return true;
}

void RadialSpectrum::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto accent = colour (palette.accent);
    paintVisualizerFrame (g, getLocalBounds().toFloat());

    const float innerW = (float) juce::jmax (getWidth() - 32, 0), innerH = (float) juce::jmax (getHeight() - 32, 0);
    const float m = juce::jmin (innerW, innerH);
    const float cx = 16.0f + innerW / 2.0f, cy = 16.0f + innerH / 2.0f;
    const float inner = 0.16f * m;

    g.setColour (colour (palette.stroke).withAlpha ((juce::uint8) 0x80));
    g.drawEllipse (cx - inner, cy - inner, 2.0f * inner, 2.0f * inner, 1.0f);

    const auto& levels = analysis.getLevels();
    for (int i = 0; i < numBands; ++i)
    {
        // The ring turns 0.15 radian per update.
        const double angle = juce::MathConstants<double>::twoPi * i / numBands + 0.15 * (double) frameCounter;
        const float c = (float) std::cos (angle), s = (float) std::sin (angle);
        // Spokes start at 0.16 of the smaller side and reach 0.48 of it at level 1.
        const float outer = inner + (0.48f * m - inner) * levels[(size_t) i];
        const juce::Point<float> from (cx + inner * c, cy + inner * s), to (cx + outer * c, cy + outer * s);

        // A spoke too short for a gradient (a silent band) is plain accent, as its inner end would be.
        if (from.getDistanceFrom (to) < 0.5f)
            g.setColour (accent);
        else
            g.setGradientFill (juce::ColourGradient (accent, from, accent.brighter (0.5f), to, false));
        g.drawLine ({ from, to }, 3.0f);
    }

    g.setColour (colour (palette.accentDim).withAlpha ((juce::uint8) 0x99));
    // A small hub covers the centre inside the inner ring.
    g.fillEllipse (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
}

} // namespace tezmo::ui
