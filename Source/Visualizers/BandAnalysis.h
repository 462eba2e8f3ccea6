#pragma once

#include <JuceHeader.h>
#include <array>
#include <vector>

namespace tezmo::ui
{

/** The spectra's analysis: a Hann-windowed 1024-point FFT of the newest 1024 samples, folded into
    bands that widen towards the top (band edges follow a power of 2.2), each shown on a 60 dB
    scale with an instant rise and a smooth fall. Each spectrum owns one. */
class BandAnalysis
{
public:
    static constexpr int fftOrder = 10;
    static constexpr int fftSize = 1 << fftOrder;

    explicit BandAnalysis (int numBands);

    /** Analyses the newest fftSize samples. With fewer it changes nothing and returns false. */
    bool process (const float* samples, int numSamples);

    /** One value in 0..1 per band, lowest band first. */
    const std::vector<float>& getLevels() const noexcept { return levels; }

    /** The FFT bins [start, end) of a band: never empty, never bin 0, never above bin 511. */
    static juce::Range<int> bandBins (int band, int numBands);

private:
    juce::dsp::FFT fft { fftOrder };
    std::array<float, fftSize> window {};
    std::array<float, 2 * fftSize> fftData {};
    std::vector<float> levels;
};

} // namespace tezmo::ui
