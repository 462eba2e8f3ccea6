/*
 * Shifts pitch by resampling a delay ring with two crossfaded read heads. Each input frame is
 * written to the ring, and each grain reads back at a fractional position that advances by the
 * pitch ratio under a Hann window. When a grain's window ends, it restarts a full grain behind the
 * write position, so the heads stay near the live input.
 */
#include "Audio/Effects/PitchShifter.h"
#include "Audio/Effects/RingPosition.h"
#include "Audio/DspConstants.h"

#include <cmath>

namespace tezmo::fx
{

PitchShiftState::PitchShiftState()
    : ring (2, ringLength)
{
    ring.clear();
    // Grain 1 starts half a grain into its window, so the two Hann windows stay half a period
    // apart and sum to 1 at every sample.
    grains[0] = { 0.0, 0 };
    grains[1] = { (double) halfGrain, halfGrain };
}

void PitchShiftState::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, float semitones, int numSamples)
{
    // A NaN would turn every read position into NaN for good.
    if (std::isnan (semitones))
        semitones = 0.0f;
    const float clamped = juce::jlimit (-maxSemitones, maxSemitones, semitones);
    // The clamp limits the ratio to 0.25 .. 4; for example, +12 semitones gives 2, which reads the
    // ring twice as fast.
    const float ratio = std::pow (2.0f, clamped / 12.0f);

    const float* inL = input.getReadPointer (0);
    const float* inR = input.getReadPointer (1);
    float* outL = output.getWritePointer (0);
    float* outR = output.getWritePointer (1);
    float* ringL = ring.getWritePointer (0);
    float* ringR = ring.getWritePointer (1);

    const int firstSlot = writeIndex;
    for (int i = 0; i < numSamples; ++i)
    {
        ringL[writeIndex] = inL[i];
        ringR[writeIndex] = inR[i];

        float sumL = 0.0f, sumR = 0.0f;
        for (auto& g : grains)
        {
            const float window = 0.5f - 0.5f * std::cos ((float) g.phase * twoPi / (float) grainLength);
            if (window > 0.0f)
            {
                const auto tap = ringTap (g.readPosition, ringLength);
                sumL += window * (float) (ringL[tap.i1] * tap.frac + ringL[tap.i0] * (1.0 - tap.frac));
                sumR += window * (float) (ringR[tap.i1] * tap.frac + ringR[tap.i0] * (1.0 - tap.frac));
            }

            g.readPosition += ratio;
            // The ratio is always positive and at most 4, so one subtraction keeps the position in
            // [0, ringLength).
            if (g.readPosition >= ringLength)
                g.readPosition -= ringLength;

            if (++g.phase == grainLength)
            {
                // Restart a full grain behind the slot just written.
                g.phase = 0;
                g.readPosition = std::fmod ((double) (writeIndex - grainLength + ringLength), (double) ringLength);
            }
        }

        outL[i] = sumL;
        outR[i] = sumR;
        writeIndex = (writeIndex + 1) % ringLength;
    }
    // Only the slots written during this block are checked.
    clearRingIfNonFinite (ring, firstSlot, numSamples);
}

} // namespace tezmo::fx
