#pragma once

// The device choice on servers and cards of the test's own: a JACK server (dummy driver) and an
// ALSA configuration, over the sidebar's three lists and its status line, with the device manager
// opened as the program opens it.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <string>

#include "App/DeviceSelection.h"
#include "App/SaveStore.h"
#include "Audio/AudioDevices.h"
#include "Audio/MonitorOutput.h"
#include "Audio/SystemAudioCapture.h"
#include "Audio/TabEchoPanel.h"
#include "FreshWorkingDirectory.h"
#include "Platform/AudioDeviceSetup.h"
#include "PumpUntil.h"
#include "ScopedAlsaConfig.h"
#include "TestDevices.h"
#include "UI/RepeatChoiceComboBox.h"
#include "E2EFixture.h"

namespace tezmo::test
{

inline juce::File savedPrefsFile()
{
    return juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_ui_prefs.json");
}

/** The "device" group of the save file, void when there is none. */
inline juce::var savedDevice()
{
    const auto parsed = tezmo::SaveStore::parseSaveText (savedPrefsFile().loadFileAsString());
    return parsed != nullptr ? parsed->getProperty ("device") : juce::var();
}

inline juce::String savedDeviceText() { return savedPrefsFile().loadFileAsString(); }

/** Writes a save file whose device group is this JSON object. */
inline bool saveDevices (const juce::String& deviceJson)
{
    return savedPrefsFile().replaceWithText (juce::String (tezmo::SaveStore::headerLine) + "\n{ \"device\": " + deviceJson + " }");
}

inline bool lists (const juce::ComboBox& combo, const juce::String& name)
{
    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText (i) == name)
            return true;
    return false;
}

inline int itemIdOf (const juce::ComboBox& combo, const juce::String& name)
{
    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText (i) == name)
            return combo.getItemId (i);
    return 0;
}

/** Plays a steady tone into every output of a device manager's device, as the program's own
    callback plays the voice; registered for as long as it lives, however the test ends. */
struct Tone : juce::AudioIODeviceCallback
{
    static constexpr float level = 0.3f;

    explicit Tone (juce::AudioDeviceManager& m) : manager (m) { manager.addAudioCallback (this); }
    ~Tone() override { manager.removeAudioCallback (this); }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < n; ++i)
        {
            const auto v = level * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * 441.0 / 44100.0;
            for (int c = 0; c < numOutputs; ++c)
                if (outputs[c] != nullptr)
                    outputs[c][i] = v;
        }
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    juce::AudioDeviceManager& manager;
    double phase = 0.0;
};

/** The loudest sample of what `loop` records on a channel over the next half second. A tone that
    arrives peaks at its level however many blocks a loaded machine drops. */
inline float peakOfNextFrames (e2e::JackLoop& loop, int channel)
{
    const auto from = loop.framesRecorded();
    if (! pumpUntil ([&] { return loop.framesRecorded() >= from + 22050; }, 20000))
        return -1.0f;
    float peak = 0.0f;
    for (size_t i = from; i < from + 22050; ++i)
        peak = std::max (peak, std::abs (loop.recording (channel)[i]));
    return peak;
}

/** The test's server, once it accepts clients; the program's clients go to it. It runs under the
    name the test process's environment gives them from the start (see TestEnvironment.h), which
    never changes under the program's threads; once it is gone they find no server again. */
struct OwnJackServer
{
    std::unique_ptr<e2e::JackServer> jack;

    bool start (const std::string& name = processJackServerName())
    {
        const auto log = juce::File::getCurrentWorkingDirectory().getChildFile ("jackd-" + juce::String (name) + ".log");
        jack = std::make_unique<e2e::JackServer> (log, 44100, name);
        if (jack->openClient ("probe") == nullptr)
        {
            ADD_FAILURE() << log.loadFileAsString();
            return false;
        }
        return true;
    }
};

/** ALSA reads a configuration of the test's own: no card at first, one when given. It is the
    test process's own file, named in the environment from the start (see TestEnvironment.h): the
    environment never changes while the program's threads may read it. The folder is not used. */
struct OwnAlsaConfig : ScopedAlsaConfig
{
    explicit OwnAlsaConfig (const juce::File&) {}
};

/** Counts the program's own clients as the server adds them: each is one open of a device. */
class OwnClientOpens
{
public:
    using Use = tezmo::platform::jack::Client::Use;

    explicit OwnClientOpens (std::shared_ptr<tezmo::platform::jack::Client> c) : client (std::move (c))
    {
        if (client == nullptr)
            return;
        const Use use (*client);
        handle = use.get();
        jack_set_client_registration_callback (use.get(), registered, this);
        jack_set_port_registration_callback (use.get(), portRegistered, this);
        active = jack_activate (use.get()) == 0;
    }
    ~OwnClientOpens()
    {
        // Ends the library's threads that call this before anything they reach goes.
        if (client != nullptr)
            client->close();
    }

    bool isActive() const noexcept { return active; }

    /** The opens so far, once the server has told of everything that happened before the call:
        it tells its clients in order, so a port of this client's own, once told of, comes after
        every client added before it. */
    int count()
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto seen = ownPortsSeen;
        lock.unlock();
        jack_port_t* port = nullptr;
        {
            const Use use (*client);
            if (use)
                port = jack_port_register (use.get(), ("flush_" + std::to_string (seen)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsInput, 0);
        }
        lock.lock();
        const bool told = port != nullptr && told_.wait_for (lock, std::chrono::seconds (20), [&] { return ownPortsSeen > seen; });
        lock.unlock();
        if (port != nullptr)
        {
            const Use use (*client);
            if (use)
                jack_port_unregister (use.get(), port);
        }
        EXPECT_TRUE (told) << "the server did not tell of a port of the counter's own";
        return opens.load();
    }

private:
    static void registered (const char* name, int isNew, void* arg)
    {
        const tezmo::platform::jack::LibraryThreadCall call;
        if (isNew != 0 && tezmo::platform::isOwnDevice ("JACK", juce::String::fromUTF8 (name)))
            ++static_cast<OwnClientOpens*> (arg)->opens;
    }

    static void portRegistered (jack_port_id_t id, int isNew, void* arg)
    {
        const tezmo::platform::jack::LibraryThreadCall call;
        auto& self = *static_cast<OwnClientOpens*> (arg);
        // The client is open while its notification thread runs.
        if (isNew == 0 || ! jack_port_is_mine (self.handle, jack_port_by_id (self.handle, id)))
            return;
        {
            const std::lock_guard<std::mutex> lock (self.mutex);
            ++self.ownPortsSeen;
        }
        self.told_.notify_all();
    }

    std::shared_ptr<tezmo::platform::jack::Client> client;
    jack_client_t* handle = nullptr;
    std::atomic<int> opens { 0 };
    bool active = false;
    std::mutex mutex;
    std::condition_variable told_;
    int ownPortsSeen = 0;
};

/** Tab Echo on the capture device of `devices`, as the Board tab holds it. */
struct TabEchoRig
{
    TabEchoRig (tezmo::SystemAudioCapture& c, tezmo::AudioDevices& devices) : capture (c), panel (params, c, devices.capture) {}

    ~TabEchoRig()
    {
        if (unhook != nullptr)
            unhook();
    }

    tezmo::FxParams params;
    tezmo::SystemAudioCapture& capture;
    tezmo::ui::TabEchoPanel panel;
    std::function<void()> unhook;

    /** The user picks a listed device and switches the echo on. */
    void enableOn (const juce::String& name)
    {
        panel.deviceCombo.setSelectedId (itemIdOf (panel.deviceCombo, name), juce::dontSendNotification);
        panel.enabledToggle.setToggleState (true, juce::sendNotificationSync);
    }
};

/** The device choice alone, over the sidebar's three lists (which hear a pick of the entry they
    show, as the sidebar's do) and its status line, with the program's three devices on their
    device thread. */
class DeviceSelectionRig : public ::testing::Test
{
protected:
    e2e::MachineWideTurn turn; // the framework's JACK client names are fixed
    FreshWorkingDirectory work;
    OwnJackServer server;
    tezmo::MonitorOutput monitorOutput;
    tezmo::SystemAudioCapture capture;
    SilentVoice voice;
    tezmo::AudioDevices devices { voice, monitorOutput, capture };
    // The device thread's: read once it is idle (see settle).
    juce::AudioDeviceManager& deviceManager = devices.main.getDeviceManager();
    tezmo::ui::RepeatChoiceComboBox microphoneCombo, outputCombo, monitorCombo;
    tezmo::ui::StatusLines statusLabel;
    // Made when first needed, so that save files a test writes first are the ones read.
    std::unique_ptr<tezmo::SaveStore> saveStore;
    std::unique_ptr<tezmo::DeviceSelection> selection;

    void SetUp() override
    {
        // As wide as the sidebar's status line: every line is whole there.
        statusLabel.setSize (260, statusLabel.getHeightForLines());
    }

    void makeSelection()
    {
        if (selection != nullptr)
            return;
        saveStore = std::make_unique<tezmo::SaveStore>();
        selection = std::make_unique<tezmo::DeviceSelection> (devices.main, devices.monitor, *saveStore,
            tezmo::DeviceSelection::Controls { microphoneCombo, outputCombo, monitorCombo, statusLabel });
    }

    void TearDown() override
    {
        selection.reset();
        saveStore.reset();
    }

    /** As the program starts: the devices chosen last are read, the lists wired, then the device
        choice runs; waits (unless told not to) until it has no step to come. */
    void start (bool wait = true)
    {
        makeSelection();
        selection->load();
        selection->wire();
        selection->refreshDeviceLists();
        if (wait)
            settle();
    }

    /** "Refresh Devices", and the wait until it has no step to come. */
    void refresh()
    {
        selection->refreshDeviceLists();
        settle();
    }

    /** Waits until the device choice, and whatever else a test names (Tab Echo), has no step to
        come, and the device thread has told every result. */
    void settle()
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! selection->isBusy() && ! (alsoBusy && alsoBusy()) && devices.thread.isIdle(); }))
            << statusLabel.getText().toStdString();
    }

    std::function<bool()> alsoBusy;

    /** Tab Echo follows the lists whenever they are read, as in the program, and is waited for. */
    void followedBy (TabEchoRig& echo)
    {
        makeSelection();
        selection->onListsRefreshed = [this, &echo]
        {
            echo.panel.followMainDevices (selection->getListedDeviceType(), selection->getListedInputs());
        };
        alsoBusy = [&echo] { return echo.panel.isBusy(); };
        // The rig is a test's own: it goes before the fixture does.
        echo.unhook = [this]
        {
            if (selection != nullptr)
                selection->onListsRefreshed = nullptr;
            alsoBusy = nullptr;
        };
    }

    /** The devices opened so far by each path: a refresh that leaves a device alone opens none. */
    std::uint32_t opensOf (const tezmo::DevicePath& path) const { return path.getState().opens; }
};

} // namespace tezmo::test
