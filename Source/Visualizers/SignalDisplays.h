#pragma once

#include <JuceHeader.h>

#include "UI/AccentRepaint.h"
#include <array>
#include <cstdint>
#include <vector>

#include "Visualizers/BandAnalysis.h"

namespace tezmo::ui
{

// The five displays of the processed output on the Visualizer tab. Each keeps only what its last
// update gave it, repaints itself after an update that changed it, and paints from the current
// palette and UI style. Message thread only.

/** The left channel's newest block as a line over a filled area. */
class WaveformDisplay : public juce::Component
{
public:
    AccentMark accentMark { *this };   // drawn in the accent colours

    std::vector<float> samples;

    void pushBlock (const float* left, int numSamples);
    void pushBlock (const std::vector<float>& left) { pushBlock (left.data(), (int) left.size()); }
    void paint (juce::Graphics&) override;
};

/** 48 bars, one per band of the newest 1024 samples. */
class SpectrumAnalyzer : public juce::Component
{
public:
    AccentMark accentMark { *this };   // drawn in the accent colours

    static constexpr int numBands = 48;

    /** Fewer than 1024 samples change nothing. Returns whether it updated. */
    bool pushBlock (const float* left, int numSamples);
    bool pushBlock (const std::vector<float>& left) { return pushBlock (left.data(), (int) left.size()); }
    const std::vector<float>& getBandLevels() const noexcept { return analysis.getLevels(); }
    void paint (juce::Graphics&) override;

private:
    BandAnalysis analysis { numBands };
};

/** Side against mid: mono content stands on the vertical axis, opposite channels on the
    horizontal one. */
class Goniometer : public juce::Component
{
public:
    AccentMark accentMark { *this };   // drawn in the accent colours

    struct Point
    {
        float side, mid;
    };
    std::vector<Point> points;

    /** One point per sample pair; the shorter channel decides how many. */
    void pushBlock (const float* left, int numLeft, const float* right, int numRight);
    void pushBlock (const std::vector<float>& left, const std::vector<float>& right)
    {
        pushBlock (left.data(), (int) left.size(), right.data(), (int) right.size());
    }
    void paint (juce::Graphics&) override;
};

/** Two bar meters (left, right) of the block's RMS, each with a falling peak hold. */
class VuMeterDisplay : public juce::Component
{
public:
    AccentMark accentMark { *this };   // drawn in the accent colours

    std::array<float, 2> levels {}, peaks {};

    /** channel 0 is left, 1 right; an empty block (or another channel) changes nothing. */
    void pushLevels (const float* block, int numSamples, int channel);
    void pushLevels (const std::vector<float>& block, int channel) { pushLevels (block.data(), (int) block.size(), channel); }
    void paint (juce::Graphics&) override;
};

/** 64 spokes around a ring, one per band, the ring turning a little at every update. */
class RadialSpectrum : public juce::Component
{
public:
    AccentMark accentMark { *this };   // drawn in the accent colours

    static constexpr int numBands = 64;

    /** Fewer than 1024 samples change nothing, frameCounter included. Returns whether it updated. */
    bool pushBlock (const float* left, int numSamples);
    bool pushBlock (const std::vector<float>& left) { return pushBlock (left.data(), (int) left.size()); }
    const std::vector<float>& getBandLevels() const noexcept { return analysis.getLevels(); }
    std::int64_t frameCounter = 0;
    void paint (juce::Graphics&) override;

private:
    BandAnalysis analysis { numBands };
};

} // namespace tezmo::ui
