#pragma once

#include <JuceHeader.h>

#include <cstring>

namespace tezmo::ui
{

/** Pixels' channels, one in each 16-bit lane, in the order of their bytes in memory (four bytes
    a pixel). A channel weighed by at most 256 stays within its lane, so one multiplication weighs
    every channel of the pixels at once: two pixels fill the vector registers every x86-64
    processor has, four those of processors with AVX2 (in code built for it). */
template <int pixels>
struct PixelLanes
{
    using Lanes = juce::uint16 __attribute__ ((vector_size (8 * pixels)));
    using Bytes = juce::uint8 __attribute__ ((vector_size (4 * pixels)));

    __attribute__ ((always_inline)) static Lanes load (const juce::uint32* from)
    {
        Bytes bytes;
        std::memcpy (&bytes, from, sizeof (bytes));
        return __builtin_convertvector (bytes, Lanes);
    }

    /** Every lane must be at most 255. */
    __attribute__ ((always_inline)) static void store (juce::uint32* to, const Lanes& lanes)
    {
        const auto bytes = __builtin_convertvector (lanes, Bytes);
        std::memcpy (to, &bytes, sizeof (bytes));
    }

    /** What each of two premultiplied pixels' alpha leaves of what lies under it (256 less the
        alpha), in every lane of that pixel. */
    __attribute__ ((always_inline)) static Lanes leftUnder (const Lanes& lanes)
    {
        static_assert (pixels == 2);
        constexpr int a = juce::PixelARGB::indexA;
        return 256 - __builtin_shufflevector (lanes, lanes, a, a, a, a, 4 + a, 4 + a, 4 + a, 4 + a);
    }

    /** Each lane at most 255, as the framework clamps a blended channel (which is at most 510). */
    __attribute__ ((always_inline)) static Lanes clamped (const Lanes& lanes)
    {
        return (lanes | (0x100 - (lanes >> 8))) & 0xff;
    }
};

} // namespace tezmo::ui
