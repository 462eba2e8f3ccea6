#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <cstdint>

namespace tezmo
{

/** Counts the blocks a device calls back with. Added to a device manager beside the program's
    own callback; it writes silence, which the manager adds to the outputs. */
struct DevicePulse : juce::AudioIODeviceCallback
{
    std::atomic<std::uint32_t> blocks { 0 };

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], n);
        blocks.fetch_add (1, std::memory_order_relaxed);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

/** Tells a device whose callbacks stopped while it says it plays. The framework's ALSA device
    ends its thread on a failed write (a card unplugged) without telling anyone, and a JACK server
    that stops running calls nobody back. Fed the device's block count on a timer, on the message
    thread. */
class StallWatch
{
public:
    /** No block for this long, while blocks are expected, is a stop. Far longer than any block. */
    static constexpr double stallMs = 2500.0;

    /** blocksExpected: the device is open and says it plays (a JACK device with no port
        connected is not called back at all, and has not stalled). True when isStalled changed. */
    bool update (std::uint32_t blocks, bool blocksExpected, double nowMs)
    {
        const bool wasStalled = stalled;
        if (! blocksExpected || blocks != lastBlocks || lastChangeMs < 0.0)
        {
            lastBlocks = blocks;
            lastChangeMs = nowMs;
            stalled = false;
        }
        else if (nowMs - lastChangeMs >= stallMs)
        {
            stalled = true;
        }
        return stalled != wasStalled;
    }

    bool isStalled() const noexcept { return stalled; }

    /** A device opened afresh starts with a clean slate. */
    void reset() noexcept
    {
        stalled = false;
        lastChangeMs = -1.0;
    }

private:
    std::uint32_t lastBlocks = 0;
    double lastChangeMs = -1.0;
    bool stalled = false;
};

/** True when a device should be calling back: it is open and playing, and under JACK has at least
    one port connected (the framework's JACK device calls back only then). */
inline bool expectsBlocks (juce::AudioIODevice* device)
{
    if (device == nullptr || ! device->isPlaying())
        return false;
    if (device->getTypeName() == "JACK")
        return ! device->getActiveInputChannels().isZero() || ! device->getActiveOutputChannels().isZero();
    return true;
}

} // namespace tezmo
