#include "Platform/JackDeviceType.h"

#include "Platform/JackApi.h"
#include "Platform/JackCallbackRelay.h"
#include "Platform/JackLibraryMessages.h"

#include <atomic>
#include <thread>
#include <vector>

namespace tezmo::platform
{

namespace
{
    // Channels a device calls back with are kept as bits.
    constexpr int maxChannels = 32;

    class JackDevice final : public juce::AudioIODevice
    {
    public:
        JackDevice (const juce::String& inName, const juce::String& outName, JackDeviceNews newsToTell)
            : AudioIODevice (outName.isEmpty() ? inName : outName, "JACK"), inputName (inName), outputName (outName),
              news (std::move (newsToTell)), jack (jack::api())
        {
            if (jack == nullptr)
                return;
            quietJackLibrary();
            jack_status_t status {};
            client = jack->clientOpen (JUCE_JACK_CLIENT_NAME, JackNoStartServer, &status);
            if (client == nullptr)
                return;
            if (const char* name = jack->getClientName (client))
                clientName = juce::String::fromUTF8 (name);

            // A port of its own for every channel of the clients it listens to and plays into.
            theirOutputs = jack::portNames (client, JackPortIsOutput, inputName);
            theirInputs = jack::portNames (client, JackPortIsInput, outputName);
            if (inputName.isEmpty())
                theirOutputs.clear();
            if (outputName.isEmpty())
                theirInputs.clear();
            theirOutputs.removeRange (maxChannels, theirOutputs.size());
            theirInputs.removeRange (maxChannels, theirInputs.size());

            for (int i = 0; i < theirOutputs.size(); ++i)
            {
                inputChannelNames.add (theirOutputs[i].fromFirstOccurrenceOf (":", false, false));
                inputPorts.push_back (jack->portRegister (client, ("in_" + juce::String (i + 1)).toRawUTF8(),
                                                          JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            }
            for (int i = 0; i < theirInputs.size(); ++i)
            {
                outputChannelNames.add (theirInputs[i].fromFirstOccurrenceOf (":", false, false));
                outputPorts.push_back (jack->portRegister (client, ("out_" + juce::String (i + 1)).toRawUTF8(),
                                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
            }
            inChans.calloc (inputPorts.size() + 1);
            outChans.calloc (outputPorts.size() + 1);
        }

        ~JackDevice() override
        {
            close();
            // A client told that its server went away is the JACK library's to free, at its next
            // client open: closing it would reach the gone server's memory.
            const bool closing = client != nullptr && ! told.load();
            if (closing)
                jack->clientClose (client);
            Relay::letGo (std::move (relay), closing || client == nullptr);
        }

        const juce::String inputName, outputName;
        juce::String clientName;

        JackClientState clientState() const noexcept
        {
            if (client == nullptr)
                return JackClientState::none;
            return told.load() ? JackClientState::told : JackClientState::open;
        }

        //==========================================================================
        juce::StringArray getOutputChannelNames() override { return outputChannelNames; }
        juce::StringArray getInputChannelNames() override { return inputChannelNames; }

        juce::Array<double> getAvailableSampleRates() override
        {
            const auto rate = getCurrentSampleRate();
            return rate > 0.0 ? juce::Array<double> { rate } : juce::Array<double>();
        }

        juce::Array<int> getAvailableBufferSizes() override
        {
            const auto size = getCurrentBufferSizeSamples();
            return size > 0 ? juce::Array<int> { size } : juce::Array<int>();
        }

        int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }
        int getCurrentBufferSizeSamples() override { return isLive() ? (int) jack->getBufferSize (client) : 0; }
        double getCurrentSampleRate() override { return isLive() ? (double) jack->getSampleRate (client) : 0.0; }
        int getCurrentBitDepth() override { return 32; }
        juce::String getLastError() override { return lastError; }
        int getXRunCount() const noexcept override { return xruns.load (std::memory_order_relaxed); }

        juce::BigInteger getActiveOutputChannels() const override { return bits (activeOutputs.load()); }
        juce::BigInteger getActiveInputChannels() const override { return bits (activeInputs.load()); }

        int getOutputLatencyInSamples() override { return latencyOf (outputPorts, JackPlaybackLatency); }
        int getInputLatencyInSamples() override { return latencyOf (inputPorts, JackCaptureLatency); }

        // The server ignores the rate and the buffer size asked for: it runs at its own.
        juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int) override
        {
            if (! isLive())
            {
                lastError = "No JACK client running";
                return lastError;
            }
            lastError.clear();
            close();

            xruns.store (0, std::memory_order_relaxed);
            jack->setProcessCallback (client, processCallback, relay.get());
            jack->setPortConnectCallback (client, portConnectCallback, relay.get());
            jack->onShutdown (client, shutdownCallback, relay.get());
            jack->setXrunCallback (client, xrunCallback, relay.get());
            if (jack->activate (client) != 0)
            {
                lastError = "The JACK server did not start tezmo's client";
                return lastError;
            }
            deviceIsOpen = true;

            // Connected in order, as many as asked for: the first channels of the client played
            // into and listened to.
            for (int i = 0; i < (int) inputPorts.size(); ++i)
                if (inputChannels[i] && inputPorts[(size_t) i] != nullptr)
                    jack->connect (client, theirOutputs[i].toRawUTF8(), jack->portName (inputPorts[(size_t) i]));
            for (int i = 0; i < (int) outputPorts.size(); ++i)
                if (outputChannels[i] && outputPorts[(size_t) i] != nullptr)
                    jack->connect (client, jack->portName (outputPorts[(size_t) i]), theirInputs[i].toRawUTF8());

            readConnections();
            return lastError;
        }

        void close() override
        {
            stop();
            if (deviceIsOpen && client != nullptr && ! told.load())
                jack->deactivate (client);
            deviceIsOpen = false;
            activeInputs.store (0);
            activeOutputs.store (0);
        }

        bool isOpen() override { return deviceIsOpen && ! told.load(); }
        bool isPlaying() override { return callback.load() != nullptr; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (! deviceIsOpen || newCallback == callback.load())
                return;
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);
            auto* old = callback.exchange (newCallback);
            // The old callback hears that it stopped only once no block is in it any more.
            while (inProcess.load())
                std::this_thread::yield();
            if (old != nullptr)
                old->audioDeviceStopped();
        }

        void stop() override { start (nullptr); }

        //==========================================================================
        /** The device thread's side of the news: stops a device whose server went away, else
            reads which ports are connected and restarts the callback when that changed (it calls
            back with the connected channels only). */
        void handleNews()
        {
            if (told.load())
            {
                stop();
                return;
            }
            readConnections();
        }

    private:
        using Relay = jack::CallbackRelay<JackDevice>;

        JackDeviceNews news;
        const jack::Api* jack;
        std::unique_ptr<Relay> relay = std::make_unique<Relay> (*this);
        jack_client_t* client = nullptr;
        juce::StringArray theirOutputs, theirInputs, inputChannelNames, outputChannelNames;
        std::vector<jack_port_t*> inputPorts, outputPorts;
        juce::HeapBlock<float*> inChans, outChans;
        juce::String lastError;
        bool deviceIsOpen = false;

        std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
        std::atomic<bool> inProcess { false }, told { false };
        std::atomic<juce::uint32> activeInputs { 0 }, activeOutputs { 0 };
        std::atomic<int> xruns { 0 };

        bool isLive() const noexcept { return client != nullptr && ! told.load(); }

        static juce::BigInteger bits (juce::uint32 mask)
        {
            juce::BigInteger b;
            for (int i = 0; i < maxChannels; ++i)
                if ((mask >> i) & 1u)
                    b.setBit (i);
            return b;
        }

        int latencyOf (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
        {
            int latency = 0;
            if (! isLive())
                return latency;
            for (auto* port : ports)
            {
                jack_latency_range_t range {};
                if (port != nullptr)
                    jack->portGetLatencyRange (port, mode, &range);
                latency = juce::jmax (latency, (int) range.max);
            }
            return latency;
        }

        void readConnections()
        {
            if (! deviceIsOpen || ! isLive())
                return;
            // Reading a port can wait for the server's next cycle while a change is pending: this
            // runs on the device thread, never on the message thread.
            const auto connected = [this] (const std::vector<jack_port_t*>& ports)
            {
                juce::uint32 mask = 0;
                for (size_t i = 0; i < ports.size(); ++i)
                    if (ports[i] != nullptr && jack->portConnected (ports[i]) > 0)
                        mask |= 1u << i;
                return mask;
            };
            const auto ins = connected (inputPorts), outs = connected (outputPorts);
            if (ins == activeInputs.load() && outs == activeOutputs.load())
                return;

            // The callback starts again with the new channels, as it would with a new device.
            auto* current = callback.load();
            stop();
            activeInputs.store (ins);
            activeOutputs.store (outs);
            if (current != nullptr)
                start (current);
        }

        // The JACK library's real-time thread.
        void process (jack_nframes_t n)
        {
            inProcess.store (true);
            auto* current = callback.load();
            const auto ins = activeInputs.load(), outs = activeOutputs.load();
            int numIns = 0, numOuts = 0;
            for (size_t i = 0; i < inputPorts.size(); ++i)
                if ((ins >> i) & 1u)
                    if (auto* buffer = static_cast<float*> (jack->portGetBuffer (inputPorts[i], n)))
                        inChans[numIns++] = buffer;
            for (size_t i = 0; i < outputPorts.size(); ++i)
                if ((outs >> i) & 1u)
                    if (auto* buffer = static_cast<float*> (jack->portGetBuffer (outputPorts[i], n)))
                        outChans[numOuts++] = buffer;

            if (current != nullptr && numIns + numOuts > 0)
                current->audioDeviceIOCallbackWithContext (inChans.getData(), numIns, outChans.getData(), numOuts, (int) n, {});
            else
                for (int i = 0; i < numOuts; ++i)
                    juce::FloatVectorOperations::clear (outChans[i], (int) n);
            inProcess.store (false);
        }

        static int processCallback (jack_nframes_t n, void* arg)
        {
            static_cast<Relay*> (arg)->call ([n] (JackDevice& self) { self.process (n); });
            return 0;
        }

        static int xrunCallback (void* arg)
        {
            static_cast<Relay*> (arg)->call ([] (JackDevice& self) { self.xruns.fetch_add (1, std::memory_order_relaxed); });
            return 0;
        }

        // The JACK library's notification thread: told on, handled on the device thread.
        static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)
        {
            static_cast<Relay*> (arg)->call ([] (JackDevice& self)
            {
                if (self.news.connectionsChanged != nullptr)
                    self.news.connectionsChanged();
            });
        }

        static void shutdownCallback (void* arg)
        {
            static_cast<Relay*> (arg)->call ([] (JackDevice& self)
            {
                self.told.store (true);
                if (self.news.serverWentAway != nullptr)
                    self.news.serverWentAway();
            });
        }

        JUCE_DECLARE_NON_COPYABLE (JackDevice)
    };

    class JackType final : public juce::AudioIODeviceType
    {
    public:
        explicit JackType (JackDeviceNews newsToTell)
            : AudioIODeviceType ("JACK"), lister (juce::AudioIODeviceType::createAudioIODeviceType_JACK()),
              news (std::move (newsToTell))
        {
        }

        void scanForDevices() override
        {
            if (lister != nullptr)
                lister->scanForDevices();
        }

        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            return lister != nullptr ? lister->getDeviceNames (wantInputNames) : juce::StringArray();
        }

        int getDefaultDeviceIndex (bool) const override { return 0; }

        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
        {
            if (auto* own = dynamic_cast<JackDevice*> (device))
                return getDeviceNames (asInput).indexOf (asInput ? own->inputName : own->outputName);
            return -1;
        }

        bool hasSeparateInputsAndOutputs() const override { return true; }

        juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override
        {
            if (getDeviceNames (true).contains (inputDeviceName) || getDeviceNames (false).contains (outputDeviceName))
                return new JackDevice (inputDeviceName, outputDeviceName, news);
            return nullptr;
        }

    private:
        // The framework's type, which lists the clients.
        std::unique_ptr<juce::AudioIODeviceType> lister;
        JackDeviceNews news;
    };
}

std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType (JackDeviceNews news)
{
    return std::make_unique<JackType> (std::move (news));
}

void handleJackDeviceNews (juce::AudioDeviceManager& manager)
{
    if (auto* device = dynamic_cast<JackDevice*> (manager.getCurrentAudioDevice()))
        device->handleNews();
}

JackClientState jackClientStateOf (juce::AudioDeviceManager& manager)
{
    if (auto* device = dynamic_cast<JackDevice*> (manager.getCurrentAudioDevice()))
        return device->clientState();
    return JackClientState::none;
}

juce::String jackClientNameOf (juce::AudioDeviceManager& manager)
{
    if (auto* device = dynamic_cast<JackDevice*> (manager.getCurrentAudioDevice()))
        return device->clientName;
    return {};
}

} // namespace tezmo::platform
