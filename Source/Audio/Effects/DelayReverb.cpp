#include "Audio/Effects/DelayReverb.h"
#include "Audio/FxEngine.h"

#include <cmath>

namespace tezmo::fx
{

namespace
{
    constexpr double sampleRate = FxEngine::sampleRate;

    /** One tap of a feedback line. A feedback or decay at 1 or above may overflow, and a non-finite
        value would otherwise circulate for ever: the whole line is emptied so the sound comes
        back. At most once per block, so a non-finite feedback costs one clear per block, not one
        per sample; a later bad value in the same block just reads as silence. */
    inline float readTap (float* line, int length, int index, bool& clearedThisBlock) noexcept
    {
        const float v = line[index];
        if (std::isfinite (v))
            return v;
        if (! clearedThisBlock)
        {
            juce::FloatVectorOperations::clear (line, length);
            clearedThisBlock = true;
        }
        return 0.0f;
    }

    inline int advance (int index, int steps, int length) noexcept
    {
        return (index + steps % length) % length;
    }

    void sizeLine (juce::AudioBuffer<float>& line, int length)
    {
        if (line.getNumChannels() != 2 || line.getNumSamples() != length)
            line.setSize (2, length);
        line.clear();
    }

    int lengthFromSeconds (double seconds)
    {
        return juce::jmax (1, (int) std::trunc (seconds * sampleRate));
    }
}

//==============================================================================
DelayState::DelayState()
{
    line.setSize (2, lineLength);
    line.clear();
}

int DelayState::delaySamples (float seconds) noexcept
{
    // Reduced in floating point: a hand-edited time can be far beyond what an int holds.
    const double t = std::isfinite (seconds) ? (double) seconds : 0.0;
    const double samples = juce::jmax (1.0, std::trunc (t * sampleRate));
    return (int) std::fmod (samples, (double) lineLength);
}

void DelayState::process (juce::AudioBuffer<float>& buffer, float leftTime, float rightTime, float feedback, float mix, int numSamples)
{
    if (! (mix > 0.0f) || numSamples <= 0)
        return;
    jassert (buffer.getNumChannels() >= 2 && buffer.getNumSamples() >= numSamples);

    const int delays[2] = { delaySamples (leftTime), delaySamples (rightTime) };
    const float dryGain = 1.0f - mix;

    for (int c = 0; c < 2; ++c)
    {
        auto* x = buffer.getWritePointer (c);
        auto* l = line.getWritePointer (c);
        bool cleared = false;
        int w = writeIndex;
        for (int i = 0; i < numSamples; ++i)
        {
            int r = w - delays[c];
            if (r < 0)
                r += lineLength;
            // Read before write: a delay of a whole line length hears the sample written one lap ago.
            const float y = readTap (l, lineLength, r, cleared);
            l[w] = y * feedback + x[i];
            x[i] = dryGain * x[i] + mix * y;
            if (++w == lineLength)
                w = 0;
        }
    }
    writeIndex = advance (writeIndex, numSamples, lineLength);
}

//==============================================================================
void ReverbState::prepare()
{
    static constexpr double combSeconds[numCombs] = { 0.0297, 0.0371, 0.0411, 0.0437 };
    static constexpr double allpassSeconds[numAllpasses] = { 0.005, 0.0017 };

    for (int k = 0; k < numCombs; ++k)
    {
        combLength[(size_t) k] = lengthFromSeconds (combSeconds[k]);
        sizeLine (comb[(size_t) k], combLength[(size_t) k]);
        combIndex[(size_t) k] = 0;
    }
    for (int k = 0; k < numAllpasses; ++k)
    {
        allpassLength[(size_t) k] = lengthFromSeconds (allpassSeconds[k]);
        sizeLine (allpass[(size_t) k], allpassLength[(size_t) k]);
        allpassIndex[(size_t) k] = 0;
    }

    // Room for the largest block the engine prepares for, so process only re-slices it.
    if (wet.getNumSamples() < FxEngine::maxPreparedBlock)
        wet.setSize (2, FxEngine::maxPreparedBlock);
}

void ReverbState::process (juce::AudioBuffer<float>& buffer, float mix, float decay, int numSamples)
{
    if (! (mix > 0.0f) || numSamples <= 0)
        return;
    jassert (buffer.getNumChannels() >= 2 && buffer.getNumSamples() >= numSamples);

    if (wet.getNumChannels() != 2 || wet.getNumSamples() != numSamples)
        wet.setSize (2, numSamples, false, false, true);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::clear (wet.getWritePointer (c), numSamples);

    // The channels never meet, so each runs through a line on its own; the positions advance once.
    for (size_t k = 0; k < (size_t) numCombs; ++k)
    {
        const int length = combLength[k];
        for (int c = 0; c < 2; ++c)
        {
            const auto* x = buffer.getReadPointer (c);
            auto* line = comb[k].getWritePointer (c);
            auto* out = wet.getWritePointer (c);
            bool cleared = false;
            int idx = combIndex[k];
            for (int j = 0; j < numSamples; ++j)
            {
                const float e = readTap (line, length, idx, cleared);
                line[idx] = decay * e + x[j];
                out[j] += decay * e * 0.25f;
                if (++idx == length)
                    idx = 0;
            }
        }
        combIndex[k] = advance (combIndex[k], numSamples, length);
    }

    for (size_t k = 0; k < (size_t) numAllpasses; ++k)
    {
        const int length = allpassLength[k];
        for (int c = 0; c < 2; ++c)
        {
            auto* line = allpass[k].getWritePointer (c);
            auto* w = wet.getWritePointer (c);
            bool cleared = false;
            int idx = allpassIndex[k];
            for (int j = 0; j < numSamples; ++j)
            {
                const float b = readTap (line, length, idx, cleared);
                line[idx] = b * 0.5f + w[j];
                w[j] = b - w[j];
                if (++idx == length)
                    idx = 0;
            }
        }
        allpassIndex[k] = advance (allpassIndex[k], numSamples, length);
    }

    const float dryGain = 1.0f - mix;
    for (int c = 0; c < 2; ++c)
    {
        auto* x = buffer.getWritePointer (c);
        const auto* w = wet.getReadPointer (c);
        for (int j = 0; j < numSamples; ++j)
        {
            // Four combs near overflow can sum past the float range before any line holds a bad
            // value; that sample's tail is dropped rather than passed down the chain.
            const float tail = std::isfinite (w[j]) ? w[j] : 0.0f;
            x[j] = dryGain * x[j] + mix * tail;
        }
    }
}

} // namespace tezmo::fx
