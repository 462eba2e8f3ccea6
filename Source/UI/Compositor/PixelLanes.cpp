/*
 * Decides whether AVX2 code may run: the processor is checked once and the answer cached, while an
 * atomic flag can switch it off at any time.
 */
#include "UI/Compositor/PixelLanes.h"

#include <atomic>

namespace tezmo::ui
{

namespace
{
    std::atomic<bool> wideVectorsAllowed { true };
}

bool wideVectorsInUse()
{
   #if TEZMO_WIDE_VECTORS
    static const bool hasAvx2 = __builtin_cpu_supports ("avx2");
    return hasAvx2 && wideVectorsAllowed.load (std::memory_order_relaxed);
   #else
    // Builds without wide vectors never choose AVX2 code.
    return false;
   #endif
}

void setWideVectorsAllowed (bool allowed)
{
    wideVectorsAllowed = allowed;
}

} // namespace tezmo::ui
