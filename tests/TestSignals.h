/*
 * Builds known test signals (a constant, a sine, seeded noise, an impulse, a copy) and measures
 * them: bit-for-bit equality, RMS over a range of frames, and frequency from rising zero
 * crossings. The sine and zeroCrossingFrequency both assume 44100 Hz. inBlocks feeds a signal to a
 * processor in blocks of repeating sizes and joins the results, so identical can compare one run
 * against another with a different block pattern.
 */
#pragma once

#include <JuceHeader.h>
#include <cmath>
#include <cstring>

// Known signals and measurements shared by the DSP tests.
namespace tezmo::test
{

inline juce::AudioBuffer<float> constant (int channels, int frames, float value)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, frames);
    return b;
}

// Phase counts from startFrame, so two calls with startFrame 0 and then frames continue one
// unbroken tone; every channel gets the same samples.
inline juce::AudioBuffer<float> sine (int channels, int frames, float hz, float amplitude, int startFrame = 0)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (startFrame + i) / 44100.0));
    return b;
}

inline juce::AudioBuffer<float> noise (int channels, int frames, juce::int64 seed, float amplitude = 1.0f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
    return b;
}

inline juce::AudioBuffer<float> impulse (int channels, int frames, int at = 0, float value = 1.0f)
{
    juce::AudioBuffer<float> b (channels, frames);
    // The buffer's constructor leaves the samples unset, so everything but the impulse is cleared
    // first; at must lie inside the buffer.
    b.clear();
    for (int c = 0; c < channels; ++c)
        b.setSample (c, at, value);
    return b;
}

inline juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& source)
{
    juce::AudioBuffer<float> b;
    b.makeCopyOf (source);
    return b;
}

/** Bit-for-bit equality of every sample. */
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // memcmp tells -0.0 from 0.0 and matches two NaNs of the same bits, which a float comparison
    // would not.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

inline float rms (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    // An empty range divides by 1 and gives 0 rather than dividing by zero.
    return (float) std::sqrt (sum / juce::jmax (1, end - start));
}

/** Frequency of a roughly periodic signal from its upward zero crossings (linear interpolation). */
inline double zeroCrossingFrequency (const float* x, int start, int end)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = start + 1; i < end; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // The crossing falls between samples: with x[i-1] = -0.25 and x[i] = 0.75, t = (i-1) +
            // 0.25.
            const double t = (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    // The first crossing only marks the start, so crossings counts whole periods: crossings at t =
    // 0, 100 and 200 give 2 * 44100 / 200 = 441 Hz.
    return crossings > 0 ? crossings * 44100.0 / (last - first) : 0.0;
}

/** Runs `process (buffer, offset, frames)` over a signal cut into blocks of the given sizes (repeating). */
template <typename Process>
juce::AudioBuffer<float> inBlocks (const juce::AudioBuffer<float>& signal, std::initializer_list<int> sizes, Process&& process)
{
    auto out = copyOf (signal);
    const int total = signal.getNumSamples();
    std::vector<int> pattern (sizes);
    int pos = 0;
    for (size_t k = 0; pos < total; ++k)
    {
        // The pattern repeats and the last block is cut to what remains: sizes {3, 5} over 10
        // frames give blocks of 3, 5 and 2.
        const int n = juce::jmin (pattern[k % pattern.size()], total - pos);
        juce::AudioBuffer<float> block (out.getNumChannels(), n);
        for (int c = 0; c < out.getNumChannels(); ++c)
            block.copyFrom (c, 0, out, c, pos, n);
        // Each block is a buffer of its own starting at frame 0, so process gets the block and its
        // frame count; its changes reach out only through the copy back.
        process (block, n);
        for (int c = 0; c < out.getNumChannels(); ++c)
            out.copyFrom (c, pos, block, c, 0, n);
        pos += n;
    }
    return out;
}

/** Frequency of a steady tone from its rising zero crossings (interpolated between samples);
    0 with fewer than two crossings. */
inline double measuredFrequency (const float* x, size_t length, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < length; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) (-x[i - 1] / (x[i] - x[i - 1]));
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // Every crossing is counted here, the first included, so periods are crossings - 1; this gives
    // the same 441 Hz for the example above.
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

} // namespace tezmo::test
