#pragma once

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
