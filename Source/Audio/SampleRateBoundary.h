#pragma once

#include <JuceHeader.h>
#include <atomic>

#include "Audio/DspConstants.h"

struct soxr;

namespace tezmo
{

/** One direction of a device boundary: streams blocks from one rate to another through libsoxr.
    prepare() does every allocation (and runs silence through the converter so that its own
    buffers already have their working size); process() allocates nothing and takes no lock. */
class StreamingResampler
{
public:
    StreamingResampler() = default;
    ~StreamingResampler();

    /** Message thread, before audio starts: a converter for blocks of up to maxInputFrames.
        Returns an error text, empty on success. */
    juce::String prepare (double inputRate, double outputRate, int numChannels, int maxInputFrames);
    void release();

    bool isPrepared() const noexcept { return converter != nullptr; }
    int getNumChannels() const noexcept { return channels; }
    int getMaxInputFrames() const noexcept { return maxInput; }

    /** Room one process() call needs for its output. The converter hands out what it has in
        steps of its own, so a call can give more than n * ratio frames (and the next fewer). */
    int getMaxOutputFrames() const noexcept { return maxOutput; }

    /** Audio thread: converts n input frames (at most getMaxInputFrames()) into output, whose
        channels hold getMaxOutputFrames() frames each. Returns the frames written. */
    int process (const float* const* input, int n, float* const* output) noexcept;

    StreamingResampler (const StreamingResampler&) = delete;
    StreamingResampler& operator= (const StreamingResampler&) = delete;

private:
    soxr* converter = nullptr;
    int channels = 0, maxInput = 0, maxOutput = 0;
};

/** The boundary between a device at its own rate and the engine at 44100 Hz, for a device that
    both captures and plays (the main device): device input to the engine rate before the engine,
    the engine's output back to the device rate after it.

    The engine gets a varying number of frames per device block (about n * 44100 / rate). The
    output side keeps a first-in first-out store at the device rate, filled before audio starts
    with just enough silence that each device block can always be served whole: the added
    latency is fixed for as long as the device runs. At 44100 Hz nothing is resampled. */
class DeviceRateBoundary
{
public:
    using Buffer = juce::AudioBuffer<float>;

    /** Message thread, before audio starts: deviceRate is the rate the device actually runs at,
        maxDeviceBlock the longest block it will call back with (longer ones are handled in
        pieces by the caller). Returns an error text, empty on success; on an error the boundary
        stays inactive. */
    juce::String prepare (double deviceRate, int maxDeviceBlock);

    /** prepare() for the device about to start (its current rate and buffer size, the buffer
        taken as at least minBlock frames); a null device counts as rate 0 and no buffer. */
    juce::String prepareFor (juce::AudioIODevice* device, int minBlock);
    void release();

    /** True when the device runs at another rate than the engine. */
    bool isResampling() const noexcept { return resampling; }
    double getDeviceRate() const noexcept { return rate; }
    int getMaxDeviceBlock() const noexcept { return maxDevice; }

    /** Longest engine block one device block of getMaxDeviceBlock() frames can give. */
    int getMaxEngineBlock() const noexcept { return resampling ? toEngine.getMaxOutputFrames() : maxDevice; }

    /** Device-rate frames of silence the output store starts with. */
    int getPrimedFrames() const noexcept { return primed; }

    /** Device blocks that found the output store short (filled out with silence); stays 0 in
        normal running. */
    int getUnderruns() const noexcept { return underruns.load (std::memory_order_relaxed); }

    /** Two-channel scratch blocks at the device rate, for the caller's device copies. */
    Buffer& getDeviceInput() noexcept { return deviceIn; }
    Buffer& getDeviceOutput() noexcept { return deviceOut; }

    /** Audio thread: n device frames (n <= getMaxDeviceBlock()) of deviceIn to the engine rate,
        into the first frames of engineIn (which must hold getMaxEngineBlock() frames). Returns
        the number of engine frames. */
    int captureToEngine (const Buffer& deviceInput, int n, Buffer& engineIn) noexcept;

    /** Audio thread: m engine frames go into the output store at the device rate, and the next
        n device frames come out of it into deviceOutput. */
    void playFromEngine (const Buffer& engineOut, int m, Buffer& deviceOutput, int n) noexcept;

private:
    StreamingResampler toEngine, toDevice;
    Buffer deviceIn, deviceOut;

    // Output store: a ring of device-rate frames.
    Buffer store, converted;
    int storeRead = 0, storeFill = 0;
    int primed = 0;
    std::atomic<int> underruns { 0 };

    double rate = engineSampleRate;
    int maxDevice = 0;
    bool resampling = false;

    void pushToStore (const Buffer& source, int frames) noexcept;
    void popFromStore (Buffer& destination, int frames) noexcept;
    int measureShortfall (int blockFrames);
};

} // namespace tezmo
