#include "Audio/SampleRateBoundary.h"

#include <soxr.h>

#include <cmath>

namespace tezmo
{

namespace
{
    // Low quality in libsoxr's terms is still flat to about 15 kHz at 48000 Hz with its images
    // below -80 dB, ample for a voice; the smallest transform blocks keep the added delay to
    // about 2.5 ms for a round trip through 48000 Hz.
    constexpr unsigned long converterQuality = SOXR_LQ;
    constexpr unsigned smallestTransform = 8;

    // Headroom of one call's output over n * ratio: the converter works in blocks of its own
    // and hands out a block's worth at once.
    constexpr int outputBurstRoom = 1 << (smallestTransform + 1);
}

//==============================================================================
StreamingResampler::~StreamingResampler() { release(); }

void StreamingResampler::release()
{
    if (converter != nullptr)
        soxr_delete (converter);
    converter = nullptr;
    channels = maxInput = maxOutput = 0;
}

juce::String StreamingResampler::prepare (double inputRate, double outputRate, int numChannels, int maxInputFrames)
{
    release();
    if (! (inputRate > 0.0 && outputRate > 0.0) || numChannels <= 0 || maxInputFrames <= 0)
        return "Unusable resampling request: " + juce::String (inputRate) + " Hz to " + juce::String (outputRate) + " Hz";

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (converterQuality, 0);
    auto runtime = soxr_runtime_spec (1);   // one thread: never a worker pool behind the audio thread
    runtime.log2_min_dft_size = smallestTransform;
    runtime.log2_large_dft_size = smallestTransform;

    soxr_error_t error = nullptr;
    converter = soxr_create (inputRate, outputRate, (unsigned) numChannels, &error, &io, &quality, &runtime);
    if (converter == nullptr || error != nullptr)
    {
        const juce::String text (error != nullptr ? error : "unknown error");
        release();
        return "Resampler error: " + text;
    }

    channels = numChannels;
    maxInput = maxInputFrames;
    maxOutput = (int) std::ceil ((double) maxInputFrames * outputRate / inputRate) + outputBurstRoom;

    // The converter grows its internal stores on the first calls; let that happen here.
    juce::AudioBuffer<float> silence (numChannels, maxInputFrames), sink (numChannels, maxOutput);
    silence.clear();
    for (int k = 0; k < 8; ++k)
        process (silence.getArrayOfReadPointers(), maxInputFrames, sink.getArrayOfWritePointers());
    return {};
}

int StreamingResampler::process (const float* const* input, int n, float* const* output) noexcept
{
    if (converter == nullptr || n <= 0)
        return 0;
    n = juce::jmin (n, maxInput);
    size_t consumed = 0, produced = 0;
    soxr_process (converter, input, (size_t) n, &consumed, (soxr_out_t) output, (size_t) maxOutput, &produced);
    return (int) produced;
}

//==============================================================================
void DeviceRateBoundary::release()
{
    toEngine.release();
    toDevice.release();
    resampling = false;
    rate = engineSampleRate;
    storeRead = storeFill = primed = 0;
    underruns.store (0);
}

juce::String DeviceRateBoundary::prepareFor (juce::AudioIODevice* device, int minBlock)
{
    const double deviceRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    const int block = juce::jmax (minBlock, device != nullptr ? device->getCurrentBufferSizeSamples() : 0);
    return prepare (deviceRate, block);
}

juce::String DeviceRateBoundary::prepare (double deviceRate, int maxDeviceBlock)
{
    release();
    maxDevice = juce::jmax (1, maxDeviceBlock);
    deviceIn.setSize (2, maxDevice);
    deviceOut.setSize (2, maxDevice);

    // A device that reports no rate is taken to run at the engine's.
    if (! (deviceRate > 0.0) || std::abs (deviceRate - engineSampleRate) < 0.5)
        return {};

    auto error = toEngine.prepare (deviceRate, engineSampleRate, 2, maxDevice);
    if (error.isEmpty())
        error = toDevice.prepare (engineSampleRate, deviceRate, 2, toEngine.getMaxOutputFrames());
    if (error.isNotEmpty())
    {
        release();
        return error;
    }

    rate = deviceRate;
    const int maxBack = toDevice.getMaxOutputFrames();
    converted.setSize (2, maxBack);
    const int shortfall = measureShortfall (maxDevice);

    // A few frames over the measured need cover a pattern the measurement did not run into.
    primed = shortfall + 16;
    store.setSize (2, primed + 4 * maxBack + 2 * maxDevice);
    store.clear();
    storeRead = 0;
    storeFill = primed;
    underruns.store (0);
    resampling = true;
    return {};
}

int DeviceRateBoundary::measureShortfall (int blockFrames)
{
    // Silence goes through both converters as real device blocks would; the shortfall is how
    // far the frames handed back fall behind the frames asked for, from the running state on
    // (the first blocks only fill the converters and are not counted).
    Buffer engineSide (2, toEngine.getMaxOutputFrames());
    deviceIn.clear();
    engineSide.clear();

    const int settleBlocks = 64;
    // Enough blocks for the rates' pattern to come round: the frames of one whole cycle of the
    // ratio, with a floor for very short blocks.
    const int cycleFrames = (int) juce::jmin (2.0 * rate, 400000.0);
    const int measureBlocks = juce::jmax (256, cycleFrames / blockFrames + 1);

    juce::int64 balance = 0, lowest = 0;
    for (int k = 0; k < settleBlocks + measureBlocks; ++k)
    {
        const int m = toEngine.process (deviceIn.getArrayOfReadPointers(), blockFrames, engineSide.getArrayOfWritePointers());
        const int back = toDevice.process (engineSide.getArrayOfReadPointers(), m, converted.getArrayOfWritePointers());
        balance += back - blockFrames;
        if (k == settleBlocks - 1)
            balance = lowest = 0;
        else if (k >= settleBlocks)
            lowest = juce::jmin (lowest, balance);
    }
    // The live stream starts where the measurement ended, at `balance`.
    return (int) juce::jmax ((juce::int64) 0, balance - lowest);
}

int DeviceRateBoundary::captureToEngine (const Buffer& deviceInput, int n, Buffer& engineIn) noexcept
{
    return toEngine.process (deviceInput.getArrayOfReadPointers(), n, engineIn.getArrayOfWritePointers());
}

void DeviceRateBoundary::playFromEngine (const Buffer& engineOut, int m, Buffer& deviceOutput, int n) noexcept
{
    const int back = toDevice.process (engineOut.getArrayOfReadPointers(), m, converted.getArrayOfWritePointers());
    pushToStore (converted, back);
    popFromStore (deviceOutput, n);
}

void DeviceRateBoundary::pushToStore (const Buffer& source, int frames) noexcept
{
    const int capacity = store.getNumSamples();
    // Cannot happen with the store sized in prepare; kept so a bad count never writes past it.
    frames = juce::jmin (frames, capacity - storeFill);
    int write = (storeRead + storeFill) % capacity;
    int done = 0;
    while (done < frames)
    {
        const int chunk = juce::jmin (frames - done, capacity - write);
        for (int c = 0; c < 2; ++c)
            store.copyFrom (c, write, source, c, done, chunk);
        done += chunk;
        write = (write + chunk) % capacity;
    }
    storeFill += frames;
}

void DeviceRateBoundary::popFromStore (Buffer& destination, int frames) noexcept
{
    const int capacity = store.getNumSamples();
    const int available = juce::jmin (frames, storeFill);
    int done = 0;
    while (done < available)
    {
        const int chunk = juce::jmin (available - done, capacity - storeRead);
        for (int c = 0; c < 2; ++c)
            destination.copyFrom (c, done, store, c, storeRead, chunk);
        done += chunk;
        storeRead = (storeRead + chunk) % capacity;
    }
    storeFill -= available;
    if (available < frames)
    {
        for (int c = 0; c < 2; ++c)
            destination.clear (c, available, frames - available);
        underruns.fetch_add (1, std::memory_order_relaxed);
    }
}

} // namespace tezmo
