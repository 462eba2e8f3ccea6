#pragma once

// The program's devices as tests hold them: the main device's callback in place of the voice, and
// waits for the device thread.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "Audio/AudioDevices.h"
#include "Audio/DevicePath.h"
#include "Audio/DeviceThread.h"
#include "PumpUntil.h"

namespace tezmo::test
{

/** The main device's callback in place of the program's voice: silence, as the engine gives before
    anything plays. Tests add callbacks of their own to the device manager beside it. */
struct SilentVoice : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], n);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

/** Waits until the path has answered every request and the thread has told every result. */
inline bool settleDevices (const tezmo::DevicePath& path, const tezmo::DeviceThread& thread)
{
    return pumpUntil ([&] { return ! path.isBusy() && thread.isIdle(); });
}

/** Runs fn on the device thread (where the path's device manager lives) and waits for it. */
inline bool onDeviceThread (tezmo::DeviceThread& thread, std::function<void()> fn)
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    thread.worker().post ([fn = std::move (fn), done] { fn(); done->store (true); });
    return pumpUntil ([done] { return done->load(); });
}

} // namespace tezmo::test
