/*
 * Builds the three device paths on the one shared device thread, each with its name, direction,
 * channel count and buffer size; shutdown detaches all three callbacks before the thread is
 * finished.
 */
#include "Audio/AudioDevices.h"

#include "Audio/MonitorOutput.h"
#include "Audio/SystemAudioCapture.h"

namespace tezmo
{

AudioDevices::AudioDevices (juce::AudioIODeviceCallback& voice, MonitorOutput& monitorOutput, SystemAudioCapture& systemCapture)
    : main (thread, { "Audio device", DevicePath::Direction::both, platform::mainDeviceChannels, 0 }, voice),
      monitor (thread, { "Monitor", DevicePath::Direction::output, 2, MonitorOutput::monitorBufferSize }, monitorOutput),
      capture (thread, { "Tab Echo", DevicePath::Direction::input, 2, 0 }, systemCapture)
{
}

bool AudioDevices::shutdown()
{
    // Every callback is detached first, so no device block reaches the voice, monitor or capture
    // while the thread closes the devices.
    for (auto* path : { &main, &monitor, &capture })
        path->detach();
    return thread.finish();
}

} // namespace tezmo
