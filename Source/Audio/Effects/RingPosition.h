#pragma once

#include <JuceHeader.h>
#include <cmath>

namespace tezmo::fx
{

/** Index into a ring of `length` slots by a true modulo, so negative offsets wrap backwards. */
inline int wrapIndex (int index, int length) noexcept
{
    const int r = index % length;
    return r < 0 ? r + length : r;
}

/** Limits a value that is about to become an integer; NaN gives the lower bound, so the
    conversion can never overflow or produce an undefined index. */
inline float clampForIndex (float value, float lo, float hi) noexcept
{
    if (! (value >= lo))
        return lo;
    return value > hi ? hi : value;
}

/** Empties a two-channel ring when any of the `count` slots written from `firstSlot` on (with
    wrap-around) holds a non-finite value: one bad block would otherwise be read back, or fed
    back, for as long as it stays in the ring. */
inline void clearRingIfNonFinite (juce::AudioBuffer<float>& ring, int firstSlot, int count) noexcept
{
    const int length = ring.getNumSamples();
    count = count < length ? count : length;
    for (int c = 0; c < ring.getNumChannels(); ++c)
    {
        const float* r = ring.getReadPointer (c);
        for (int k = 0, slot = firstSlot; k < count; ++k, slot = slot + 1 == length ? 0 : slot + 1)
        {
            if (! std::isfinite (r[slot]))
            {
                ring.clear();
                return;
            }
        }
    }
}

/** A recursive state value that turned non-finite starts again from silence. */
inline void clearIfNonFinite (float& state) noexcept
{
    if (! std::isfinite (state))
        state = 0.0f;
}

/** A fractional ring position as two neighbouring slots and the weight of the second. */
struct RingTap
{
    int i0 = 0, i1 = 1;
    double frac = 0.0;
};

/** Splits any position into ring slots. The position is reduced into [0, length) in floating
    point before it becomes an index: huge values from a hand-edited preset stay inside the ring,
    and values of ordinary size split exactly as floor and fraction would. */
inline RingTap ringTap (double position, int length) noexcept
{
    RingTap tap;
    if (! std::isfinite (position))
        return tap;

    double p = std::fmod (position, (double) length);
    if (p < 0.0)
        p += length;
    const double whole = std::floor (p);
    tap.frac = p - whole;
    tap.i0 = (int) whole;
    if (tap.i0 >= length)   // a tiny negative remainder can round up to the length itself
        tap.i0 -= length;
    tap.i1 = tap.i0 + 1 == length ? 0 : tap.i0 + 1;
    return tap;
}

} // namespace tezmo::fx
