/*
 * Produces the voice's raw waveform samples and runs its per-voice filter. synthOscillator maps a
 * phase in radians to one sample of the chosen shape. processSynthFilter filters a block in place
 * and carries its two integrator states across blocks through the references the caller passes.
 */
#include "Synth/SynthVoice.h"
#include "Audio/DspConstants.h"

#include <algorithm>
#include <cmath>

namespace tezmo
{

namespace
{
inline float saw (float x) noexcept
{
    // A sawtooth in -1..1 with one cycle per unit of x, crossing zero at whole numbers: x 0.25
    // gives 0.5, and x 0.75 gives 2 × (0.75 − 1) = −0.5.
    return 2.0f * (x - std::floor (x + 0.5f));
}
} // namespace

float synthOscillator (float p, int waveform) noexcept
{
    const float x = p / twoPi;
    switch (waveform)
    {
        case 1: return std::sin (p) >= 0.0f ? 1.0f : -1.0f;
        case 2: return saw (x);
        case 3: return 2.0f * std::abs (saw (x)) - 1.0f;
        case 4: return std::fmod (p, twoPi) / twoPi < 0.3f ? 1.0f : -1.0f;
        // Three saws are averaged, two of them at 1.01 and 0.99 times the phase rate, so they
        // drift apart as the phase grows.
        case 5: return (saw (x) + saw (1.01f * p / twoPi) + saw (0.99f * p / twoPi)) / 3.0f;
        case 6:
            return 0.5f * std::sin (p) + 0.25f * std::sin (2.0f * p)
                 + 0.15f * std::sin (3.0f * p) + 0.1f * std::sin (4.0f * p);
        case 7:
        {
            // Peaks beyond ±1 are reflected back inside until the value fits: 1.5 folds to 0.5,
            // and 2.2 to −0.2.
            float y = 2.2f * std::sin (p);
            for (;;)
            {
                if (y > 1.0f)
                    y = 2.0f - y;
                else if (y < -1.0f)
                    y = -2.0f - y;
                else
                    return y;
            }
        }
        default: return std::sin (p);
    }
}

void processSynthFilter (float* x, int n, float& low, float& band, float cutoff, float damping, int type) noexcept
{
    if (type < 0 || type > 3)
        return;

    // Trapezoidal integrators with the cutoff pre-warped: the response at low cutoffs matches the
    // classic state-variable filter, and no setting can make the loop gain exceed one.
    const float c = std::clamp (cutoff, 0.0005f, 0.499f);
    const float g = std::tan (3.1415927f * c);
    const float k = damping;
    // At a cutoff of 0.25, g is tan(π/4) = 1; with damping 1, a1 = 1/(1 + 1·2) = 1/3, and a2 and
    // a3 are 1/3 too.
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;

    float s1 = band, s2 = low;
    for (int i = 0; i < n; ++i)
    {
        const float in = x[i];
        const float v3 = in - s2;
        const float v1 = a1 * s1 + a2 * v3;   // band-pass
        const float v2 = s2 + a2 * s1 + a3 * v3; // low-pass
        s1 = 2.0f * v1 - s1;
        s2 = 2.0f * v2 - s2;
        const float high = in - k * v1 - v2;

        switch (type)
        {
            case 0: x[i] = v2; break;
            case 1: x[i] = high; break;
            case 2: x[i] = v1; break;
            default: x[i] = v2 + high; break;
        }
    }
    // A non-finite state (a NaN setting or sample) would silence the voice for good.
    const bool finite = std::isfinite (s1) && std::isfinite (s2);
    // Only a finite state is kept; otherwise both states restart at zero for the next block.
    band = finite ? s1 : 0.0f;
    low = finite ? s2 : 0.0f;
}

} // namespace tezmo
