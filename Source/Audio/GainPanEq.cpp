#include "Audio/GainPanEq.h"
#include "Audio/DspConstants.h"

#include <cmath>

namespace tezmo
{

void applyGainDecibels (juce::AudioBuffer<float>& buffer, float gainDb, int numSamples)
{
    if (gainDb == 0.0f || numSamples <= 0)
        return;

    const float g = std::pow (10.0f, gainDb / 20.0f);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.applyGain (ch, 0, numSamples, g);
}

void applyConstantPowerPan (juce::AudioBuffer<float>& buffer, float pan, int numSamples)
{
    if (pan == 0.0f || buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    const float theta = (pan + 1.0f) * 0.7853982f;
    buffer.applyGain (0, 0, numSamples, std::cos (theta));
    buffer.applyGain (1, 0, numSamples, std::sin (theta));
}

void EqState::prepare()
{
    auto lp = juce::dsp::IIR::Coefficients<float>::makeLowPass (engineSampleRate, 300.0f);
    auto hp = juce::dsp::IIR::Coefficients<float>::makeHighPass (engineSampleRate, 3000.0f);
    // Coefficients first: reset() sizes each filter's state for their order, which the filter
    // would otherwise do (allocating) inside the first processSample on the audio thread.
    for (int c = 0; c < 2; ++c)
    {
        lowPass[c].coefficients = lp;
        highPass[c].coefficients = hp;
        lowPass[c].reset();
        highPass[c].reset();
    }
}

void EqState::process (juce::AudioBuffer<float>& buffer, int numSamples, float loDb, float midDb, float hiDb)
{
    if (loDb == 0.0f && midDb == 0.0f && hiDb == 0.0f)
        return;

    const float gLo = std::pow (10.0f, loDb / 20.0f);
    const float gMid = std::pow (10.0f, midDb / 20.0f);
    const float gHi = std::pow (10.0f, hiDb / 20.0f);

    const int channels = juce::jmin (2, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const float in = x[i];
            const float low = lowPass[c].processSample (in);
            const float high = highPass[c].processSample (in);
            const float mid = in - low - high;
            x[i] = low * gLo + mid * gMid + high * gHi;
        }

        // A non-finite state gives a non-finite output on every later sample, so the block's
        // last one tells; the filters start again from silence (no allocation: same order).
        if (numSamples > 0 && ! std::isfinite (x[numSamples - 1]))
        {
            lowPass[c].reset();
            highPass[c].reset();
        }
    }
}

} // namespace tezmo
