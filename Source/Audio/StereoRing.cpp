/*
 * Implements the ring over a juce::AbstractFifo, which keeps the positions, and a two-channel
 * AudioBuffer, which holds the frames. write() and read() each take a scoped region of up to two
 * pieces (the second is the wrapped part, empty when there is none) and copy into or out of it.
 * The scope commits the moved position only when it ends, after the copy, so the other thread
 * never sees frames that are half copied. applyBacklogLimit() moves the read position directly.
 */
#include "Audio/StereoRing.h"

namespace tezmo
{

// The capacity is raised to at least 2, so even a tiny request leaves room for one frame.
StereoRing::StereoRing (int capacityFrames)
    : fifo (juce::jmax (2, capacityFrames)), buffer (2, juce::jmax (2, capacityFrames))
{
    buffer.clear();
}

int StereoRing::write (const float* left, const float* right, int n) noexcept
{
    if (n <= 0)
        return 0;

    // Clamped to the free space: with 10 frames free and n = 25, 10 frames are written and 15 are
    // dropped.
    const auto scope = fifo.write (juce::jmin (n, fifo.getFreeSpace()));
    const float* sources[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        auto* ring = buffer.getWritePointer (c);
        const auto* source = sources[c];
        if (source != nullptr)
        {
            juce::FloatVectorOperations::copy (ring + scope.startIndex1, source, scope.blockSize1);
            juce::FloatVectorOperations::copy (ring + scope.startIndex2, source + scope.blockSize1, scope.blockSize2);
        }
        else
        {
            juce::FloatVectorOperations::clear (ring + scope.startIndex1, scope.blockSize1);
            juce::FloatVectorOperations::clear (ring + scope.startIndex2, scope.blockSize2);
        }
    }
    return scope.blockSize1 + scope.blockSize2;
}

int StereoRing::applyBacklogLimit() noexcept
{
    const int limit = backlogLimit.load (std::memory_order_acquire);
    // Example: a limit of 4096 with 6000 frames ready discards the 1904 oldest. A negative limit
    // discards nothing, whatever the excess.
    const int excess = fifo.getNumReady() - limit;
    if (limit < 0 || excess <= 0)
        return 0;
    // Only the consumer calls this, so moving the read position here cannot race with a read in
    // progress.
    fifo.finishedRead (excess);
    return excess;
}

int StereoRing::read (float* left, float* right, int n, float gain, bool add) noexcept
{
    if (n <= 0)
        return 0;

    // The destinations receive the two pieces back to back: piece 2 lands at offset blockSize1.
    const auto scope = fifo.read (juce::jmin (n, fifo.getNumReady()));
    float* destinations[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        auto* destination = destinations[c];
        // The frames are still consumed, because the scope commits the read for both channels when
        // it ends.
        if (destination == nullptr)
            continue;
        const auto* ring = buffer.getReadPointer (c);
        if (add)
        {
            juce::FloatVectorOperations::addWithMultiply (destination, ring + scope.startIndex1, gain, scope.blockSize1);
            juce::FloatVectorOperations::addWithMultiply (destination + scope.blockSize1, ring + scope.startIndex2, gain, scope.blockSize2);
        }
        else
        {
            juce::FloatVectorOperations::copyWithMultiply (destination, ring + scope.startIndex1, gain, scope.blockSize1);
            juce::FloatVectorOperations::copyWithMultiply (destination + scope.blockSize1, ring + scope.startIndex2, gain, scope.blockSize2);
        }
    }
    return scope.blockSize1 + scope.blockSize2;
}

} // namespace tezmo
