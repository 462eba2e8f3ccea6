/*
 * Implements the JACK device type declared in the header. JackType lists the clients its lister
 * returns at a scan, plus any names withJackNamesListed adds for one attempt, and creates a
 * JackDevice for each pick; the device opens one client through jack::Client and registers its own
 * in_N and out_N ports. open activates the client, sets its callbacks and links its routes. The
 * library's notification thread only forwards news; the device thread later calls
 * handleJackDeviceNews, which rereads connections or stops the device. The real-time process reads
 * the callback pointer and channel masks atomically, and swapCallback waits on inProcess before
 * telling an old callback that it stopped.
 */
#include "Platform/JackDeviceType.h"

#include "Platform/JackApi.h"
#include "Platform/JackClients.h"

#include <atomic>
#include <thread>
#include <vector>

namespace tezmo::platform
{

namespace
{
    // Channels a device calls back with are kept as bits.
    constexpr int maxChannels = 32;

    // One client with fixed port counts. A failed construction leaves client null and lastError
    // set, and such a device never reports itself open.
    class JackDevice final : public juce::AudioIODevice
    {
    public:
        // The device takes the output client's name when there is one, else the input's. channels
        // is clamped to 1..maxChannels so each port has a bit in a 32-bit mask: 40 becomes 32, and
        // 0 becomes 1.
        JackDevice (const juce::String& inName, const juce::String& outName, JackDeviceNews newsToTell, int channelsWanted)
            : AudioIODevice (outName.isEmpty() ? inName : outName, "JACK"), inputName (inName), outputName (outName),
              news (std::move (newsToTell)), jack (jack::api()), channels (juce::jlimit (1, maxChannels, channelsWanted))
        {
            if (jack == nullptr)
            {
                lastError = "The JACK library is not installed";
                return;
            }
            int status = 0;
            // Both end notices go to news.clientEnded; handleNews tells them apart later through
            // client->wasTold().
            client = jack::Client::open ({ JUCE_JACK_CLIENT_NAME, {}, [this] { tellEnded(); }, [this] { tellEnded(); } }, &status);
            if (client == nullptr)
            {
                lastError = "The JACK server did not take tezmo's client: " + jack::describeOpenFailure (status);
                return;
            }

            // Ports of its own, whatever the other side has now: a program that is away, or that
            // comes back with other ports, is connected once it is there.
            const jack::Client::Use use (*client);
            // With channels 2 and input set, this registers "in_1" and "in_2". A failed
            // registration leaves a null entry, which the connection and latency reads skip.
            const auto registerPorts = [&] (std::vector<jack_port_t*>& ports, juce::StringArray& names, bool input)
            {
                for (int i = 0; i < channels; ++i)
                {
                    const auto name = juce::String (input ? "in_" : "out_") + juce::String (i + 1);
                    names.add (name);
                    ports.push_back (jack->portRegister (use.get(), name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                                         input ? JackPortIsInput : JackPortIsOutput, 0));
                }
            };
            if (inputName.isNotEmpty())
                registerPorts (inputPorts, inputChannelNames, true);
            if (outputName.isNotEmpty())
                registerPorts (outputPorts, outputChannelNames, false);
            // Sized one past the port count, so each block has at least one entry even with no
            // ports; process fills them with the buffers of connected ports each cycle.
            inChans.calloc (inputPorts.size() + 1);
            outChans.calloc (outputPorts.size() + 1);
        }

        // close stops the callback and deactivates the client while everything it touches still
        // exists.
        ~JackDevice() override
        {
            close();
            // Ends the library's threads for it before anything they reach goes.
            if (client != nullptr)
                client->close();
        }

        // The clients listened to and played into; an empty name means no ports in that direction,
        // and getIndexOfDevice looks these names up in the type's lists.
        const juce::String inputName, outputName;

        juce::String clientName() const { return client != nullptr ? client->getName() : juce::String(); }

        //==========================================================================
        juce::StringArray getOutputChannelNames() override { return outputChannelNames; }
        juce::StringArray getInputChannelNames() override { return inputChannelNames; }

        // Only the server's current rate is offered; the list is empty while the client is not
        // live.
        juce::Array<double> getAvailableSampleRates() override
        {
            const auto rate = getCurrentSampleRate();
            return rate > 0.0 ? juce::Array<double> { rate } : juce::Array<double>();
        }

        // As with the rate, only the server's current size, or nothing while not live.
        juce::Array<int> getAvailableBufferSizes() override
        {
            const auto size = getCurrentBufferSizeSamples();
            return size > 0 ? juce::Array<int> { size } : juce::Array<int>();
        }

        int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

        // live() returns null once the client ended, so this reads 0 rather than reaching the
        // library.
        int getCurrentBufferSizeSamples() override
        {
            const auto use = live();
            return use != nullptr ? (int) jack->getBufferSize (use->get()) : 0;
        }

        double getCurrentSampleRate() override
        {
            const auto use = live();
            return use != nullptr ? (double) jack->getSampleRate (use->get()) : 0.0;
        }

        int getCurrentBitDepth() override { return 32; }
        juce::String getLastError() override { return lastError; }
        int getXRunCount() const noexcept override { return xruns.load (std::memory_order_relaxed); }

        // The masks are kept as 32-bit values for the real-time thread and widened here.
        juce::BigInteger getActiveOutputChannels() const override { return bits (activeOutputs.load()); }
        juce::BigInteger getActiveInputChannels() const override { return bits (activeInputs.load()); }

        // Each direction reports the largest latency among its own ports.
        int getOutputLatencyInSamples() override { return latencyOf (outputPorts, JackPlaybackLatency); }
        int getInputLatencyInSamples() override { return latencyOf (inputPorts, JackCaptureLatency); }

        // The server ignores the rate and the buffer size asked for: it runs at its own.
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
        {
            // Reopening starts from a stopped, deactivated client with cleared channel masks.
            close();
            {
                const auto use = live();
                if (use == nullptr)
                {
                    lastError = "No JACK client running";
                    return lastError;
                }
                lastError.clear();

                // The xrun count starts again at each open.
                xruns.store (0, std::memory_order_relaxed);
                // JACK accepts these callbacks only while the client is inactive, so they are set
                // before activate.
                jack->setProcessCallback (use->get(), processCallback, this);
                jack->setPortConnectCallback (use->get(), portConnectCallback, this);
                jack->setXrunCallback (use->get(), xrunCallback, this);
                if (jack->activate (use->get()) != 0)
                {
                    lastError = "The JACK server did not start tezmo's client";
                    return lastError;
                }
                deviceIsOpen = true;

                // Connected in order to the first ports of the clients played into and listened
                // to, as many as are there now; the rest once they are.
                JackRoutes routes;
                routes.ownClient = client->getName();
                routes.inputClient = inputName;
                routes.outputClient = outputName;
                routes.channels = channels;
                // The lambda passed to linkRoutes accepts every name it is given.
                jack::linkRoutes (use->get(), routes, [] (const juce::String&) { return true; });
            }
            // Runs after the Use above is released. No callback is set yet, so it only stores the
            // connected channels that start will report.
            readConnections();
            return lastError;
        }

        // Stops first so no callback runs across deactivate, which is reached only if the client
        // was activated and is still live. The masks are cleared so the next open's read starts
        // from nothing.
        void close() override
        {
            stop();
            if (deviceIsOpen)
                if (const auto use = live())
                    jack->deactivate (use->get());
            deviceIsOpen = false;
            activeInputs.store (0);
            activeOutputs.store (0);
        }

        bool isOpen() override { return deviceIsOpen && isLive(); }
        bool isPlaying() override { return callback.load() != nullptr && isLive(); }

        // Nothing happens while closed or for the callback already running.
        // audioDeviceAboutToStart is called before the swap, so no block reaches the new callback
        // before it was prepared.
        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (! deviceIsOpen || newCallback == callback.load())
                return;
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);
            swapCallback (newCallback);
        }

        // Also once the client ended: the callback hears that it stopped.
        void stop() override { swapCallback (nullptr); }

        //==========================================================================
        /** The device thread's side of the news. */
        JackDeviceEnd handleNews()
        {
            // A device whose client never opened, or whose client is still open, only rereads its
            // connections; otherwise its callback is stopped and wasTold tells a lost server from
            // a client closed for another.
            if (client == nullptr || client->isOpen())
            {
                readConnections();
                return JackDeviceEnd::none;
            }
            stop();
            return client->wasTold() ? JackDeviceEnd::serverWentAway : JackDeviceEnd::taken;
        }

    private:
        JackDeviceNews news;
        const jack::Api* jack;
        const int channels;
        std::shared_ptr<jack::Client> client;
        std::vector<jack_port_t*> inputPorts, outputPorts;
        juce::StringArray inputChannelNames, outputChannelNames;
        juce::HeapBlock<float*> inChans, outChans;
        juce::String lastError;
        bool deviceIsOpen = false;

        // Read by the real-time thread each block; inProcess is true for as long as a block may be
        // using the pointer it loaded.
        std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
        std::atomic<bool> inProcess { false };
        // Bit i is set when port i of that direction is connected.
        std::atomic<juce::uint32> activeInputs { 0 }, activeOutputs { 0 };
        std::atomic<int> xruns { 0 };

        bool isLive() const noexcept { return client != nullptr && client->isOpen(); }

        /** The client, reached while it is open and was not told that its server went away. */
        std::unique_ptr<jack::Client::Use> live()
        {
            if (! isLive())
                return nullptr;
            // Even a live client can refuse a Use; that case is also returned as null.
            auto use = std::make_unique<jack::Client::Use> (*client);
            return *use ? std::move (use) : nullptr;
        }

        // The exchange comes first so later blocks load the new pointer, then the wait lets any
        // block still inside the old one finish before it hears audioDeviceStopped.
        void swapCallback (juce::AudioIODeviceCallback* newCallback)
        {
            auto* old = callback.exchange (newCallback);
            // The old callback hears that it stopped only once no block is in it any more.
            while (inProcess.load())
                std::this_thread::yield();
            if (old != nullptr)
                old->audioDeviceStopped();
        }

        void tellEnded()
        {
            if (news.clientEnded != nullptr)
                news.clientEnded();
        }

        // A mask of 0b101 gives a BigInteger with bits 0 and 2 set.
        static juce::BigInteger bits (juce::uint32 mask)
        {
            juce::BigInteger b;
            for (int i = 0; i < maxChannels; ++i)
                if ((mask >> i) & 1u)
                    b.setBit (i);
            return b;
        }

        // The range starts zeroed, so a null port counts as 0. Ports with maximum latencies 256
        // and 512 give 512.
        int latencyOf (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
        {
            int latency = 0;
            const auto use = live();
            if (use == nullptr)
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

        // Does nothing for a device that is not open.
        void readConnections()
        {
            if (! deviceIsOpen)
                return;
            // Reading a port can wait for the server's next cycle while a change is pending: this
            // runs on the device thread, never on the message thread.
            const auto connected = [this] (const std::vector<jack_port_t*>& ports)
            {
                // With ports 0 and 2 connected out of three, the mask is 0b101.
                juce::uint32 mask = 0;
                for (size_t i = 0; i < ports.size(); ++i)
                    if (ports[i] != nullptr && jack->portConnected (ports[i]) > 0)
                        mask |= 1u << i;
                return mask;
            };
            juce::uint32 ins = 0, outs = 0;
            {
                // Not held across the restart below: the callback's start asks the device again.
                const auto use = live();
                if (use == nullptr)
                    return;
                ins = connected (inputPorts);
                outs = connected (outputPorts);
            }
            // Unchanged connections leave the running callback alone.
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
            // Set before the callback is loaded, so swapCallback cannot miss a block that is about
            // to use the old pointer.
            inProcess.store (true);
            auto* current = callback.load();
            const auto ins = activeInputs.load(), outs = activeOutputs.load();
            int numIns = 0, numOuts = 0;
            // Connected inputs are packed in port order: with mask 0b101 over three ports, inChans
            // holds ports 0 and 2 and numIns is 2.
            for (size_t i = 0; i < inputPorts.size(); ++i)
                if ((ins >> i) & 1u)
                    if (auto* buffer = static_cast<float*> (jack->portGetBuffer (inputPorts[i], n)))
                        inChans[numIns++] = buffer;
            // Unconnected outputs are cleared each block so their ports carry silence.
            for (size_t i = 0; i < outputPorts.size(); ++i)
                if (auto* buffer = static_cast<float*> (jack->portGetBuffer (outputPorts[i], n)))
                {
                    if ((outs >> i) & 1u)
                        outChans[numOuts++] = buffer;
                    else
                        juce::FloatVectorOperations::clear (buffer, (int) n);
                }

            // With no callback, or no connected channel, the connected outputs are cleared
            // instead.
            if (current != nullptr && numIns + numOuts > 0)
                current->audioDeviceIOCallbackWithContext (inChans.getData(), numIns, outChans.getData(), numOuts, (int) n, {});
            else
                for (int i = 0; i < numOuts; ++i)
                    juce::FloatVectorOperations::clear (outChans[i], (int) n);
            inProcess.store (false);
        }

        // arg is the device passed to setProcessCallback in open.
        static int processCallback (jack_nframes_t n, void* arg)
        {
            const jack::LibraryThreadCall call;
            static_cast<JackDevice*> (arg)->process (n);
            return 0;
        }

        static int xrunCallback (void* arg)
        {
            const jack::LibraryThreadCall call;
            static_cast<JackDevice*> (arg)->xruns.fetch_add (1, std::memory_order_relaxed);
            return 0;
        }

        // The JACK library's notification thread: told on, handled on the device thread.
        static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)
        {
            const jack::LibraryThreadCall call;
            auto& self = *static_cast<JackDevice*> (arg);
            if (self.news.connectionsChanged != nullptr)
                self.news.connectionsChanged();
        }

        JUCE_DECLARE_NON_COPYABLE (JackDevice)
    };

    // Each JackDevice it creates receives copies of news and the channel count.
    class JackType final : public juce::AudioIODeviceType
    {
    public:
        JackType (JackDeviceNews newsToTell, JackLister listerToUse, int channelsPerDirection)
            : AudioIODeviceType ("JACK"), news (std::move (newsToTell)), lister (std::move (listerToUse)),
              channels (channelsPerDirection)
        {
        }

        void scanForDevices() override
        {
            // Without a lister a scan leaves both lists empty.
            lists = lister != nullptr ? lister() : JackGraph::ClientLists();
        }

        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            // Extra names are appended after the scanned ones and duplicates skipped, so scanned
            // names keep their indexes.
            auto names = wantInputNames ? lists.inputs : lists.outputs;
            for (const auto& name : alsoListed)
                names.addIfNotAlreadyThere (name);
            return names;
        }

        int getDefaultDeviceIndex (bool) const override { return 0; }

        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
        {
            // Devices of other types are never found here.
            if (auto* own = dynamic_cast<JackDevice*> (device))
                return getDeviceNames (asInput).indexOf (asInput ? own->inputName : own->outputName);
            return -1;
        }

        bool hasSeparateInputsAndOutputs() const override { return true; }

        juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override
        {
            // A device needs at least one side; with both names empty none is made.
            if (inputDeviceName.isEmpty() && outputDeviceName.isEmpty())
                return nullptr;
            return new JackDevice (inputDeviceName, outputDeviceName, news, channels);
        }

        // Filled and emptied only by withJackNamesListed, around one attempt.
        juce::StringArray alsoListed;

    private:
        JackDeviceNews news;
        JackLister lister;
        const int channels;
        JackGraph::ClientLists lists;
    };

    // The first JackType among the manager's types, or null when it has none.
    JackType* jackTypeOf (juce::AudioDeviceManager& manager)
    {
        for (auto* type : manager.getAvailableDeviceTypes())
            if (auto* jack = dynamic_cast<JackType*> (type))
                return jack;
        return nullptr;
    }
}

std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType (JackDeviceNews news, JackLister lister, int channels)
{
    return std::make_unique<JackType> (std::move (news), std::move (lister), channels);
}

JackDeviceEnd handleJackDeviceNews (juce::AudioDeviceManager& manager)
{
    // A current device of another type, or none, counts as no news.
    if (auto* device = dynamic_cast<JackDevice*> (manager.getCurrentAudioDevice()))
        return device->handleNews();
    return JackDeviceEnd::none;
}

juce::String jackClientNameOf (juce::AudioDeviceManager& manager)
{
    // Empty for any device that is not this type's.
    if (auto* device = dynamic_cast<JackDevice*> (manager.getCurrentAudioDevice()))
        return device->clientName();
    return {};
}

juce::String withJackNamesListed (juce::AudioDeviceManager& manager, const juce::StringArray& names,
                                  const std::function<juce::String()>& attempt)
{
    // Empty names are skipped. The extra names are cleared once the attempt returns, so they list
    // nothing at the next scan.
    auto* type = jackTypeOf (manager);
    if (type != nullptr)
        for (const auto& name : names)
            if (name.isNotEmpty())
                type->alsoListed.add (name);
    const auto result = attempt();
    if (type != nullptr)
        type->alsoListed.clear();
    return result;
}

} // namespace tezmo::platform
