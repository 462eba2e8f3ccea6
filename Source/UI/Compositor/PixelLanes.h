#pragma once

#include <JuceHeader.h>

#include <cstring>
#include <type_traits>
#include <utility>

// Code built for AVX2 sits beside plain code giving the same pixels, and is chosen while the
// program runs: not every x86-64 processor has it.
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
 #define TEZMO_WIDE_VECTORS 1
#else
 #define TEZMO_WIDE_VECTORS 0
#endif

namespace tezmo::ui
{

/** Whether code built for AVX2 may run: the processor has it and it is allowed. */
bool wideVectorsInUse();

/** Whether the pixel loops may use the processor's wider vector instructions where it has them
    (AVX2; allowed unless told otherwise). The pixels are the same either way. */
void setWideVectorsAllowed (bool allowed);

/** Pixels' channels, one in each 16-bit lane, in the order of their bytes in memory (four bytes
    a pixel). A channel weighed by at most 256 stays within its lane, so one multiplication weighs
    every channel of the pixels at once: two pixels fill the vector registers every x86-64
    processor has, four those of processors with AVX2 (in code built for it), whose functions are
    then inlined into that code, so that their vectors never pass through a call. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// Sized outside the template: GCC drops a vector size that depends on a template argument, and
// then refuses the conversions below.
using TwoPixelLanes = juce::uint16 __attribute__ ((vector_size (16)));
using FourPixelLanes = juce::uint16 __attribute__ ((vector_size (32)));
using TwoPixelBytes = juce::uint8 __attribute__ ((vector_size (8)));
using FourPixelBytes = juce::uint8 __attribute__ ((vector_size (16)));

template <int pixels>
struct PixelLanes
{
    static_assert (pixels == 2 || pixels == 4, "two pixels fill an SSE register, four an AVX2 one");
    using Lanes = std::conditional_t<pixels == 2, TwoPixelLanes, FourPixelLanes>;
    using Bytes = std::conditional_t<pixels == 2, TwoPixelBytes, FourPixelBytes>;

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

    /** What each premultiplied pixel's alpha leaves of what lies under it (256 less the alpha),
        in every lane of that pixel. */
    __attribute__ ((always_inline)) static Lanes leftUnder (const Lanes& lanes)
    {
        return 256 - alphas (lanes, std::make_index_sequence<4 * pixels>());
    }

    /** Each lane at most 255, as the framework clamps a blended channel (which is at most 510). */
    __attribute__ ((always_inline)) static Lanes clamped (const Lanes& lanes)
    {
        return (lanes | (0x100 - (lanes >> 8))) & 0xff;
    }

private:
    template <size_t... lane>
    __attribute__ ((always_inline)) static Lanes alphas (const Lanes& lanes, std::index_sequence<lane...>)
    {
        return __builtin_shufflevector (lanes, lanes, (int) (lane / 4 * 4 + juce::PixelARGB::indexA)...);
    }
};
#pragma GCC diagnostic pop

} // namespace tezmo::ui
