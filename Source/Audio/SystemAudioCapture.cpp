/*
 * Turns a capture device's input into stereo frames at the engine rate, queues them in the ring,
 * and lets the engine add them into its blocks. audioDeviceAboutToStart() prepares the rate
 * boundary and sizes the engine scratch before any callback arrives. Each callback then writes
 * either straight into the ring or, when the device rate differs, through the boundary in pieces.
 * mixInto() reads on the engine's audio thread.
 */
#include "Audio/SystemAudioCapture.h"


namespace tezmo
{

SystemAudioCapture::SystemAudioCapture() = default;

SystemAudioCapture::~SystemAudioCapture() = default;

void SystemAudioCapture::mixInto (juce::AudioBuffer<float>& block, int n) noexcept
{
    // A block with fewer than two channels gets nothing, and the queued frames stay in the ring.
    if (! active.load() || n <= 0 || block.getNumChannels() < 2)
        return;
    // A gain of 1 with add set, so the captured frames sum with what the block already holds; n is
    // clamped to the block's length.
    ring.read (block.getWritePointer (0), block.getWritePointer (1), juce::jmin (n, block.getNumSamples()), 1.0f, true);
}

void SystemAudioCapture::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Before the device calls back, on the thread that starts it: everything is allocated here.
    const auto error = rateBoundary.prepareFor (device, 256);
    if (error.isNotEmpty())
        juce::Logger::writeToLog ("Capture: " + error);
    // Sized to the most engine frames one device piece can produce, so captureToEngine always has
    // room.
    engineScratch.setSize (2, rateBoundary.getMaxEngineBlock());
}

void SystemAudioCapture::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                           float* const* outputChannelData, int numOutputChannels,
                                                           int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    juce::ScopedNoDenormals noDenormals;
    blocksCaptured.fetch_add (1, std::memory_order_relaxed);
    // Opened without outputs; should the device still hand some, they stay silent.
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);

    if (! rateBoundary.isResampling())
    {
        capture (inputChannelData, numInputChannels, numSamples);
        return;
    }

    // captureToEngine accepts at most getMaxDeviceBlock() frames, so longer callbacks go in
    // pieces: 1000 frames with a 512 limit give pieces of 512 and 488.
    const int piece = rateBoundary.getMaxDeviceBlock();
    // At most 32 input channels are passed on. For each piece, every channel pointer is moved to
    // that piece's offset, and null channels stay null.
    const float* pieceInputs[32] {};
    const int inputs = juce::jmin (numInputChannels, 32);
    for (int done = 0; done < numSamples; done += piece)
    {
        for (int c = 0; c < inputs; ++c)
            pieceInputs[c] = inputChannelData[c] != nullptr ? inputChannelData[c] + done : nullptr;
        captureResampled (pieceInputs, inputs, juce::jmin (piece, numSamples - done));
    }
}

void SystemAudioCapture::capture (const float* const* inputs, int numInputs, int n) noexcept
{
    if (n <= 0)
        return;
    // A single-channel device is heard on both sides.
    const float* left = numInputs > 0 ? inputs[0] : nullptr;
    // One input gives inputs[0] on both sides; two or more give inputs[0] and inputs[1]. A null
    // channel pointer reaches write() as null and becomes silence.
    const float* right = numInputs > 0 ? inputs[juce::jmin (numInputs - 1, 1)] : nullptr;
    ring.write (left, right, n);
}

void SystemAudioCapture::captureResampled (const float* const* inputs, int numInputs, int n) noexcept
{
    auto& deviceIn = rateBoundary.getDeviceInput();
    for (int c = 0; c < 2; ++c)
    {
        // Channel c comes from input c, or from the last input when there are fewer. No input, or
        // a null one, clears that channel for the n frames.
        const float* source = numInputs > 0 ? inputs[juce::jmin (numInputs - 1, c)] : nullptr;
        if (source != nullptr)
            deviceIn.copyFrom (c, 0, source, n);
        else
            deviceIn.clear (c, 0, n);
    }
    // The boundary returns how many engine-rate frames it wrote into engineScratch; that count,
    // not n, is what goes into the ring.
    const int m = rateBoundary.captureToEngine (deviceIn, n, engineScratch);
    ring.write (engineScratch.getReadPointer (0), engineScratch.getReadPointer (1), m);
}

} // namespace tezmo
