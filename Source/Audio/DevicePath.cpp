#include "Audio/DevicePath.h"

#include "Platform/JackDeviceType.h"
#include "Platform/JackLibraryMessages.h"

#include <map>

namespace tezmo
{

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    /** An attempt that took this long was no refusal of a moment (a card that did not start
        within the framework's own wait): it is not repeated. */
    constexpr double longAttemptMs = 1500.0;
    /** How long the routes to a program that came back are tried: its ports take connections
        only once it is active, a moment after they appear. */
    constexpr double comebackWindowMs = 3000.0;
    /** How long a device that says it plays is given to call back before it counts as stopped
        when asked to play on. */
    constexpr int freshBlockWaitMs = 1000;

    bool sameState (const DevicePath::State& a, const DevicePath::State& b)
    {
        return a.phase == b.phase && a.asked == b.asked && a.device == b.device && a.error == b.error
               && a.stopped == b.stopped && a.expectsBlocks == b.expectsBlocks && a.sampleRate == b.sampleRate
               && a.bufferSize == b.bufferSize && a.routes == b.routes;
    }
}

//==============================================================================
/** The device thread's side of a path: the device manager, what it was asked and what its device
    connects. Every member but `blocks` and the forwarding is the device thread's. */
struct DevicePath::Core final : DeviceWorker::Device,
                                juce::AudioIODeviceCallback,
                                std::enable_shared_from_this<DevicePath::Core>
{
    Core (std::shared_ptr<DeviceWorker> w, Options o, juce::AudioIODeviceCallback& c)
        : worker (std::move (w)), options (std::move (o)), consumer (c), bufferSize (options.bufferSize)
    {
    }

    /** Once the core is shared: its JACK devices tell it their news through it. */
    void addDeviceTypes()
    {
        // The JACK library's thread: handled on the device thread, one job for any amount of news.
        const auto handleNews = [weak = weak_from_this()]
        {
            if (auto self = weak.lock())
                self->worker->post ([self]
                {
                    const DeviceWorker::Step step (*self->worker, DeviceWorker::Waits::jackServer);
                    platform::handleJackDeviceNews (self->manager);
                    self->tell();
                }, &self->newsKey, 0, false);
        };
        platform::addDeviceTypes (manager, { handleNews, handleNews });
        // No device yet: the consumer hears of the first one as it starts.
        manager.addAudioCallback (this);
    }

    ~Core() override
    {
        manager.removeAudioCallback (this);
    }

    std::shared_ptr<DeviceWorker> worker;
    const Options options;
    juce::AudioIODeviceCallback& consumer;
    juce::AudioDeviceManager manager;
    std::atomic<std::uint32_t> blocks { 0 };

    // What the window hears: results, with the request each one answers.
    std::function<void (const State&, int openAnswered)> tellWindow;
    std::weak_ptr<const void> window;

    // The device thread's.
    Target wanted;
    int bufferSize = 0;
    bool opening = false;
    juce::String error;
    Target letGoOf;                                   // a told device let go of: it stopped there
    platform::JackGraph::Routes routes;               // of the device open now
    std::map<juce::String, double> comingBack;        // clients back whose routes are tried until then
    State lastTold;
    std::uint32_t opens = 0;
    const char openKey = 0, tellKey = 0, newsKey = 0;

    //==========================================================================
    // Forwarding to the consumer: any device thread.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int n, const juce::AudioIODeviceCallbackContext& context) override
    {
        blocks.fetch_add (1, std::memory_order_relaxed);
        consumer.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, n, context);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { consumer.audioDeviceAboutToStart (device); }

    void audioDeviceStopped() override
    {
        consumer.audioDeviceStopped();
        // Also a device that stopped on its own (its JACK server went away): the window is told.
        worker->post ([self = shared_from_this()] { self->tell(); }, &tellKey, 0, false);
    }

    //==========================================================================
    juce::AudioIODevice* device() { return manager.getCurrentAudioDevice(); }

    Target deviceTarget()
    {
        auto* d = device();
        if (d == nullptr)
            return {};
        const auto setup = manager.getAudioDeviceSetup();
        return { d->getTypeName(), setup.inputDeviceName, setup.outputDeviceName };
    }

    bool isJack() { return device() != nullptr && device()->getTypeName() == "JACK"; }

    /** True when the device should be calling back: it plays and, under JACK, has a port
        connected (the framework's JACK device calls back only then). */
    bool expectsBlocks()
    {
        auto* d = device();
        if (d == nullptr || ! d->isPlaying())
            return false;
        if (d->getTypeName() != "JACK")
            return true;
        return ! d->getActiveInputChannels().isZero() || ! d->getActiveOutputChannels().isZero();
    }

    /** Asked afresh: the device calls back (or is not expected to). */
    bool callsBack()
    {
        if (! expectsBlocks())
            return true;
        const auto from = blocks.load();
        const auto until = nowMs() + freshBlockWaitMs;
        while (nowMs() < until)
        {
            if (blocks.load() != from)
                return true;
            juce::Thread::sleep (2);
        }
        return false;
    }

    State current()
    {
        State s;
        s.asked = wanted;
        s.error = error;
        auto* d = device();
        if (opening)
            s.phase = State::Phase::opening;
        else if (d != nullptr || ! letGoOf.isEmpty())
            s.phase = State::Phase::open;
        else if (error.isNotEmpty())
            s.phase = State::Phase::failed;

        if (d != nullptr)
        {
            s.device = deviceTarget();
            s.stopped = ! d->isPlaying();
            s.expectsBlocks = expectsBlocks();
            s.sampleRate = d->getCurrentSampleRate();
            s.bufferSize = d->getCurrentBufferSizeSamples();
            if (isJack() && ! s.stopped)
                s.routes = worker->graph().routesOf (routes);
        }
        else if (! letGoOf.isEmpty())
        {
            s.device = letGoOf;
            s.stopped = true;
        }
        s.opens = opens;
        return s;
    }

    /** Tells the window what the path does now when that changed, or when a request is answered. */
    void tell (int openAnswered = 0)
    {
        auto s = current();
        if (openAnswered == 0 && sameState (s, lastTold))
            return;
        lastTold = s;
        if (tellWindow != nullptr)
            worker->deliver (window, [fn = tellWindow, s, openAnswered] { fn (s, openAnswered); });
    }

    void closeDevice()
    {
        routes = {};
        comingBack.clear();
        manager.closeAudioDevice();
    }

    //==========================================================================
    // DeviceWorker::Device
    JackClient jackClient() override
    {
        switch (platform::jackClientStateOf (manager))
        {
            case platform::JackClientState::open: return JackClient::open;
            case platform::JackClientState::told: return JackClient::told;
            case platform::JackClientState::none: break;
        }
        return JackClient::none;
    }

    void letGoOfToldClient() override
    {
        // The framework has let go of the client: closing touches no server.
        letGoOf = deviceTarget();
        closeDevice();
        tell();
    }

    void graphChanged (const juce::StringArray& arrivals) override
    {
        if (! isJack() || routes.ownClient.isEmpty())
        {
            tell();
            return;
        }

        // A program the device plays into or listens to came back: its routes are put back, and
        // only its own. A connection the user removed in a patchbay stays removed.
        const auto now = nowMs();
        for (const auto& client : arrivals)
            if (routes.names (client))
                comingBack[client] = now + comebackWindowMs;

        auto& graph = worker->graph();
        for (auto it = comingBack.begin(); it != comingBack.end();)
        {
            const auto state = graph.routesOf (routes, it->first);
            const bool complete = it->first == routes.inputClient ? state.inputPresent && state.inputReached
                                                                  : state.outputPresent && state.outputReached;
            if (complete || now >= it->second)
                it = comingBack.erase (it);
            else
                ++it;
        }
        tell();
    }

    void closeForGood() override
    {
        wanted = {};
        opening = false;
        const DeviceWorker::Step step (*worker, DeviceWorker::waitsFor (deviceTarget().typeName));
        closeDevice();
    }

    //==========================================================================
    juce::String openOnce (const Target& target)
    {
        switch (options.direction)
        {
            case Direction::both:
                return platform::openMainDevice (manager, target.typeName, target.inputName, target.outputName, bufferSize);
            case Direction::output:
                return platform::openOneWayDevice (manager, target.typeName, target.outputName, false, options.channels, bufferSize);
            case Direction::input:
                return platform::openOneWayDevice (manager, target.typeName, target.inputName, true, options.channels, bufferSize);
        }
        return {};
    }

    /** What the device connects, from the device itself: its own client (the server's name for
        it) and the clients it plays into and listens to. */
    void rememberRoutes (const Target& target)
    {
        routes = {};
        if (! isJack())
            return;
        routes.ownClient = platform::jackClientNameOf (manager);
        routes.inputClient = options.direction != Direction::output ? target.inputName : juce::String();
        routes.outputClient = options.direction != Direction::input ? target.outputName : juce::String();
        routes.channels = options.channels;
    }

    void openJob (Target target, int id, int attempt)
    {
        DeviceWorker::Step step (*worker, DeviceWorker::waitsFor (target.typeName));
        if (target.isEmpty())
        {
            wanted = target;
            opening = false;
            error.clear();
            letGoOf = {};
            closeDevice();
            tell (id);
            return;
        }

        // A scan (of an unnamed type) or an open of JACK opens a client.
        if ((target.typeName.isEmpty() || target.typeName == "JACK") && ! worker->mayOpenJackClient())
        {
            wanted = target;
            opening = true;
            tell();
            worker->post ([self = shared_from_this(), target, id, attempt] { self->openJob (target, id, attempt); },
                          &openKey, platform::deviceOpenRetryMs);
            return;
        }
        if (target.typeName.isEmpty())
        {
            // The type a start would open.
            step.now (DeviceWorker::Waits::jackServer);
            target.typeName = platform::chooseDefaultDeviceType (manager, [&step] (const juce::String& type)
            {
                step.now (DeviceWorker::waitsFor (type));
            });
        }
        wanted = target;
        if (target.typeName.isEmpty())
        {
            opening = false;
            error = "no JACK server or sound card was found";
            closeDevice();
            tell (id);
            return;
        }
        const bool jack = target.typeName == "JACK";
        if (jack && ! worker->graph().isWatching())
            worker->askJackServer();

        // A device already playing there, and calling back now, is left as it is: a refresh does
        // not interrupt it. It gets back the connections it lacks.
        if (deviceTarget() == target && device()->isPlaying() && callsBack())
        {
            opening = false;
            error.clear();
            if (isJack())
                worker->graph().routesOf (routes, "*");
            tell (id);
            return;
        }

        opening = true;
        letGoOf = {};
        closeDevice();
        tell();

        const auto started = nowMs();
        juce::String failure;
        const auto jackSaid = platform::collectJackMessages ([&] { failure = openOnce (target); });

        if (failure.isEmpty() && device() != nullptr)
        {
            ++opens;
            opening = false;
            error.clear();
            rememberRoutes (target);
            if (isJack())
                worker->graph().routesOf (routes, "*");
            tell (id);
            return;
        }
        if (failure.isEmpty())
            failure = "No such device: " + (target.outputName.isNotEmpty() ? target.outputName : target.inputName);
        manager.closeAudioDevice();

        // Without a server there is nobody to refuse for a moment: an open of JACK fails at once.
        const bool mayRetry = ! jack || worker->jackAnswer.kind == platform::JackServerAnswer::Kind::answers;
        if (mayRetry && attempt + 1 < platform::deviceOpenAttempts && nowMs() - started <= longAttemptMs)
        {
            // A server that listed the device moments ago can refuse a client for a passing reason.
            juce::Logger::writeToLog (options.name + " failed (" + failure.upToFirstOccurrenceOf ("\n", false, false)
                                      + "), trying again");
            worker->post ([self = shared_from_this(), target, id, attempt] { self->openJob (target, id, attempt + 1); },
                          &openKey, platform::deviceOpenRetryMs);
            return;
        }

        opening = false;
        error = failure;
        // The JACK library's own reasons, kept off the terminal until now, go to the log.
        juce::Logger::writeToLog (options.direction == Direction::both
                                      ? "Device error: " + failure
                                      : options.name + ": " + (target.outputName.isNotEmpty() ? target.outputName : target.inputName)
                                            + " did not open: " + failure);
        for (const auto& line : jackSaid)
            juce::Logger::writeToLog ("JACK: " + line);
        tell (id);
    }

    void scanJob (juce::String typeName, int attempt, std::function<void (const platform::DeviceScan&, const platform::JackServerAnswer&)> done)
    {
        DeviceWorker::Step step (*worker, DeviceWorker::Waits::jackServer);
        if (! worker->mayOpenJackClient())
        {
            worker->post ([self = shared_from_this(), typeName, attempt, done] { self->scanJob (typeName, attempt, done); },
                          nullptr, platform::deviceOpenRetryMs);
            return;
        }
        const auto answer = worker->askJackServer();

        auto scan = platform::scanDevices (manager, &worker->graph(),
                                           [&step] (const juce::String& type) { step.now (DeviceWorker::waitsFor (type)); });
        if (typeName.isNotEmpty() && typeName != scan.typeName)
        {
            scan.typeName = typeName;
            scan.lists = platform::listDevicesOfType (manager, typeName);
            scan.soundDeviceOutputs.clear();
        }

        // The server answered just now: a scan that did not list it met a refusal of a moment.
        const bool refused = answer.kind == platform::JackServerAnswer::Kind::answers
                             && (typeName.isEmpty() ? scan.typeName != "JACK"
                                                    : typeName == "JACK" && scan.lists.inputs.isEmpty() && scan.lists.outputs.isEmpty());
        if (refused && attempt + 1 < platform::deviceOpenAttempts)
        {
            juce::Logger::writeToLog (options.name + "'s list failed (the JACK server did not list its devices), trying again");
            worker->post ([self = shared_from_this(), typeName, attempt, done] { self->scanJob (typeName, attempt + 1, done); },
                          nullptr, platform::deviceOpenRetryMs);
            return;
        }

        // A card's list leaves out a device that is busy, as the one open here may be: a device
        // that runs stays listed. (Under JACK a client that is not listed is gone.)
        const auto open = deviceTarget();
        if (! open.isEmpty() && open.typeName != "JACK" && open.typeName == scan.typeName && device()->isPlaying() && callsBack())
        {
            if (open.inputName.isNotEmpty())
                scan.lists.inputs.addIfNotAlreadyThere (open.inputName);
            if (open.outputName.isNotEmpty())
            {
                scan.lists.outputs.addIfNotAlreadyThere (open.outputName);
                scan.soundDeviceOutputs.addIfNotAlreadyThere (open.outputName);
            }
        }

        worker->deliver (window, [done, scan, answer] { done (scan, answer); });
        tell();
    }

    void bufferJob (int size, std::function<void (const platform::BufferSizeResult&)> done)
    {
        bufferSize = size;
        platform::BufferSizeResult result;
        if (device() != nullptr && ! device()->isPlaying())
            result.error = "the device has stopped";
        else if (device() != nullptr)
        {
            const DeviceWorker::Step step (*worker, DeviceWorker::waitsFor (device()->getTypeName()));
            result = platform::applyDeviceBufferSize (manager, size);
        }
        worker->deliver (window, [done, result] { done (result); });
        tell();
    }
};

//==============================================================================
DevicePath::DevicePath (DeviceThread& thread, Options opts, juce::AudioIODeviceCallback& consumer)
    : worker (thread.worker()), options (std::move (opts))
{
    core = std::make_shared<Core> (worker.shared_from_this(), options, consumer);
    core->addDeviceTypes();
    core->window = lifeline;
    core->tellWindow = [this] (const State& s, int openAnswered) { told (s, openAnswered); };
    worker.add (core);
}

DevicePath::~DevicePath()
{
    stopTimer();
    detach();
    worker.retire (core);
}

void DevicePath::detach()
{
    // The framework's own lock keeps this from meeting a block in flight.
    core->manager.removeAudioCallback (core.get());
}

std::uint32_t DevicePath::blocksSoFar() const noexcept
{
    return core->blocks.load (std::memory_order_relaxed);
}

juce::AudioDeviceManager& DevicePath::getDeviceManager() noexcept
{
    return core->manager;
}

void DevicePath::open (const Target& target)
{
    const int id = ++openAsked;
    state.asked = target;
    worker.post ([c = core, target, id] { c->openJob (target, id, 0); }, &core->openKey);
}

void DevicePath::scan (const juce::String& typeName, std::weak_ptr<const void> receiver, ScanDone done)
{
    ++scansOut;
    auto answered = [this, receiver, done = std::move (done)] (const platform::DeviceScan& scan, const platform::JackServerAnswer& answer)
    {
        --scansOut;
        if (receiver.lock() != nullptr)
            done (scan, answer);
    };
    // A newer scan replaces one not started: the one replaced is answered by the newer one's result.
    worker.post ([c = core, typeName, answered] { c->scanJob (typeName, 0, answered); }, nullptr);
}

void DevicePath::setBufferSize (int size, std::weak_ptr<const void> receiver,
                                std::function<void (const platform::BufferSizeResult&)> done)
{
    ++buffersOut;
    worker.post ([c = core, size, receiver, done = std::move (done), this]
    {
        c->bufferJob (size, [this, receiver, done] (const platform::BufferSizeResult& result)
        {
            --buffersOut;
            if (done != nullptr && receiver.lock() != nullptr)
                done (result);
        });
    });
}

void DevicePath::told (const State& newState, int openAnswered)
{
    const bool freshDevice = newState.opens != state.opens;
    state = newState;
    if (openAnswered != 0)
        openAnswer = juce::jmax (openAnswer, openAnswered);

    if (freshDevice || ! state.isOpen() || state.stopped)
        stall.reset();
    state.stalled = stall.isStalled();
    if (state.isOpen() && ! state.stopped)
        startTimer (250);
    else
        stopTimer();

    if (onStateChanged)
        onStateChanged();
}

void DevicePath::timerCallback()
{
    if (stall.update (blocksSoFar(), state.expectsBlocks, juce::Time::getMillisecondCounterHiRes()))
    {
        state.stalled = stall.isStalled();
        if (onStateChanged)
            onStateChanged();
    }
}

} // namespace tezmo
