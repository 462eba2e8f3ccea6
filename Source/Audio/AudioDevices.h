#pragma once

#include <JuceHeader.h>

#include "Audio/DevicePath.h"
#include "Audio/DeviceThread.h"

namespace tezmo
{

class MonitorOutput;
class SystemAudioCapture;

/** The program's three devices, each a DevicePath on the one device thread: the main device plays
    the voice (its callback is `voice`), the monitor plays it again (MonitorOutput) and Tab Echo's
    capture listens (SystemAudioCapture). */
struct AudioDevices
{
    AudioDevices (juce::AudioIODeviceCallback& voice, MonitorOutput& monitorOutput, SystemAudioCapture& capture);

    DeviceThread thread;
    DevicePath main, monitor, capture;

    /** As the window closes: no device calls the voice, the monitor or the capture any more, and
        every device is closed, waited for while the server or the card answers (see
        DeviceThread::quitStuckMs; a server cleans up the clients of a program that ended, also
        one that did not answer, once it runs again). False when the closing was not waited for
        to its end. */
    bool shutdown();
};

} // namespace tezmo
