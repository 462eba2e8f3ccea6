#pragma once

#include <JuceHeader.h>
#include <atomic>

namespace tezmo
{

/** A lock-free two-channel ring of frames between one producer thread and one consumer thread,
    allocated (and zeroed) once. A ring of capacity C holds at most C - 1 frames.

    Only the producer writes (and so moves the write position); only the consumer reads, skips or
    trims (and so moves the read position). The producer may ask for a backlog limit, which the
    consumer applies before its next read: that way the read position never moves behind the
    consumer's back and no frame is overwritten while it is copied. Neither side allocates or
    locks. */
class StereoRing
{
public:
    explicit StereoRing (int capacityFrames);

    int getCapacity() const noexcept { return fifo.getTotalSize(); }

    /** Frames queued (either thread; exact only when the other side is idle). */
    int getNumQueued() const noexcept { return fifo.getNumReady(); }

    //==============================================================================
    // Producer side

    /** Writes up to n frames (as many as fit) from the two channels; a null channel writes
        silence. Returns the frames written; the rest are dropped. */
    int write (const float* left, const float* right, int n) noexcept;

    /** Asks the consumer to keep no more than maxFrames of older frames when it next reads
        (below 0: no limit). */
    void setBacklogLimit (int maxFrames) noexcept { backlogLimit.store (maxFrames, std::memory_order_release); }

    //==============================================================================
    // Consumer side

    /** Discards the oldest frames beyond the producer's backlog limit. Returns the frames discarded. */
    int applyBacklogLimit() noexcept;

    /** Takes the min(n, queued) oldest frames, times gain, into the two destinations (added to
        them when `add`, else written over them); a null destination is skipped but its frames are
        still consumed. Returns the frames taken; the destinations past them are left alone. */
    int read (float* left, float* right, int n, float gain, bool add) noexcept;

private:
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> buffer;
    std::atomic<int> backlogLimit { -1 };

    JUCE_DECLARE_NON_COPYABLE (StereoRing)
};

} // namespace tezmo
