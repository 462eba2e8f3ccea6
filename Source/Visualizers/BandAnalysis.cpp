/*
 * Turns the newest fftSize samples into one smoothed level per band: the constructor fills a Hann
 * window once, process windows and transforms the samples, bandBins maps each band to its bins,
 * and levels carries each band's value from one call to the next, which the fall needs.
 */
#include "Visualizers/BandAnalysis.h"

#include <cmath>

namespace tezmo::ui
{

BandAnalysis::BandAnalysis (int numBands)
    : levels ((size_t) juce::jmax (0, numBands), 0.0f)
{
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (fftSize - 1));
}

juce::Range<int> BandAnalysis::bandBins (int band, int numBands)
{
    constexpr int half = fftSize / 2;
    // Edge i lies at half·(i/numBands)^2.2; with 32 bands, band 16 spans bins 111 to 127, while
    // band 0 gets edge 0, clamped to bin 1, and edge(1) rounds to 0, so hi becomes 2.
    const auto edge = [numBands] (int i) { return (int) (half * std::pow ((double) i / numBands, 2.2)); };

    const int lo = juce::jlimit (1, half - 1, edge (band));
    const int hi0 = edge (band + 1);
    // The lowest bands would otherwise be empty; forcing one bin lets neighbours share a bin.
    const int hi = hi0 >= lo + 1 ? juce::jmin (hi0, half) : lo + 1;
    return { lo, hi };
}

bool BandAnalysis::process (const float* samples, int numSamples)
{
    if (samples == nullptr || numSamples < fftSize)
        return false;

    const float* newest = samples + (numSamples - fftSize);
    for (int i = 0; i < fftSize; ++i)
        fftData[(size_t) i] = window[(size_t) i] * newest[i];
    // The real-only transform works in a buffer of 2·fftSize, so the upper half is cleared before
    // each call.
    std::fill (fftData.begin() + fftSize, fftData.end(), 0.0f);

    fft.performRealOnlyForwardTransform (fftData.data(), false);

    const int numBands = (int) levels.size();
    for (int band = 0; band < numBands; ++band)
    {
        const auto bins = bandBins (band, numBands);
        float m = 0.0f;
        for (int k = bins.getStart(); k < bins.getEnd(); ++k)
            m = juce::jmax (m, std::hypot (fftData[(size_t) (2 * k)], fftData[(size_t) (2 * k + 1)]));
        m /= (float) fftSize;

        // Maps −60 dB to 0 and 0 dB to 1: m = 0.01 is −40 dB, giving (−40 + 60)/60 ≈ 0.33.
        const float v = juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (juce::jmax (m, 1.0e-6f)) + 60.0f) / 60.0f);
        auto& level = levels[(size_t) band];
        // Rises at once, falls by 15% of the gap per call: level 0.8, v 0.2 gives 0.71.
        level = v > level ? v : 0.15f * v + 0.85f * level;
    }
    return true;
}

} // namespace tezmo::ui
