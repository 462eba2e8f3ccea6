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
        // The JACK library's thread, or the thread opening another client: handled on the device
        // thread, one job for any amount of news.
        const auto handleNews = [weak = weak_from_this()]
        {
            if (auto self = weak.lock())
                self->worker->post ([self] { self->newsJob(); }, &self->newsKey, 0, false);
        };
        platform::addDeviceTypes (manager, { handleNews, handleNews }, worker->graph(), options.channels);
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
    std::function<void (int asked, const platform::DeviceScan&, const platform::JackServerAnswer&)> tellScan;
    std::weak_ptr<const void> window;

    // The device thread's.
    Target wanted;
    int bufferSize = 0;
    bool opening = false;
    juce::String error;
    platform::JackGraph::Routes routes;               // of the device open now
    std::map<juce::String, double> comingBack;        // clients or ports back, whose routes are tried until then
    State lastTold;
    std::uint32_t opens = 0;
    const char openKey = 0, tellKey = 0, newsKey = 0, scanKey = 0;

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
        connected (a JACK device calls back only then). */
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

    /** The device open now plays on the target and calls back. */
    bool playsOn (const Target& target) { return deviceTarget() == target && device()->isPlaying() && callsBack(); }

    State current()
    {
        State s;
        s.asked = wanted;
        s.error = error;
        auto* d = device();
        if (opening)
            s.phase = State::Phase::opening;
        else if (d != nullptr)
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

    /** Tries the job again in a moment, up to platform::deviceOpenAttempts in all; false once
        that many were made. A server that listed a device moments ago can refuse a client for a
        passing reason. */
    bool tryAgain (int attempt, const void* key, const juce::String& what, std::function<void (int)> job)
    {
        if (attempt + 1 >= platform::deviceOpenAttempts)
            return false;
        juce::Logger::writeToLog (what + ", trying again");
        worker->post ([job = std::move (job), attempt] { job (attempt + 1); }, key, platform::deviceOpenRetryMs);
        return true;
    }

    //==========================================================================
    // DeviceWorker::Device
    void graphChanged (const platform::JackGraph::Arrivals& arrivals) override
    {
        if (! isJack() || routes.ownClient.isEmpty())
        {
            tell();
            return;
        }

        // A program the device plays into or listens to came back (it started again): its routes
        // are put back, and only its own. A port of it that registered again: the route of that
        // port. A connection the user removed in a patchbay otherwise stays removed.
        const auto now = nowMs();
        for (const auto& client : arrivals.clients)
            if (routes.names (client))
                comingBack[client] = now + comebackWindowMs;
        for (const auto& port : arrivals.ports)
            if (routes.names (port.upToFirstOccurrenceOf (":", false, false)))
                comingBack[port] = now + comebackWindowMs;

        auto& graph = worker->graph();
        for (auto it = comingBack.begin(); it != comingBack.end();)
        {
            const auto& back = it->first;
            const bool wholeClient = ! back.containsChar (':');
            platform::JackChosenRoutes chosen;
            graph.routesOf (routes, [&] (const juce::String& theirPort)
            {
                return wholeClient ? theirPort.upToFirstOccurrenceOf (":", false, false) == back : theirPort == back;
            }, &chosen);
            // Tried until every route of it is there (its ports take connections only once it is
            // active, a moment after they appear), for a while at most.
            if (chosen.allLinked() || now >= it->second)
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
    /** What the JACK device told of, on the device thread. */
    void newsJob()
    {
        const DeviceWorker::Step step (*worker, DeviceWorker::Waits::jackServer);
        const auto end = platform::handleJackDeviceNews (manager);
        // Its client was closed to let another client open, not because its server went away:
        // the device opens again where it was asked to, once the server answers.
        if (end == platform::JackDeviceEnd::taken && ! wanted.isEmpty() && ! opening)
        {
            juce::Logger::writeToLog (options.name + ": its JACK client was closed to let another open");
            if (worker->askJackServer().kind == platform::JackServerAnswer::Kind::answers)
            {
                openJob (wanted, 0, 0);
                return;
            }
        }
        tell();
    }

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

    void putBackEveryRoute()
    {
        if (isJack())
            worker->graph().routesOf (routes, [] (const juce::String&) { return true; });
    }

    /** The job of an open (id: the window's request, 0 for the path's own): closes for an empty
        target; otherwise keeps a device already playing there, or opens it afresh. */
    void openJob (Target target, int id, int attempt)
    {
        DeviceWorker::Step step (*worker, DeviceWorker::waitsFor (target.typeName));
        if (target.isEmpty())
        {
            wanted = {};
            opening = false;
            error.clear();
            closeDevice();
            tell (id);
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
            fail ("no JACK server or sound card was found", target, id);
            return;
        }
        if (target.typeName == "JACK" && ! worker->graph().isWatching())
            worker->askJackServer();

        // A device already playing there, and calling back now, is left as it is: a refresh does
        // not interrupt it. It gets back the connections it lacks.
        if (playsOn (target))
        {
            opening = false;
            error.clear();
            putBackEveryRoute();
            tell (id);
            return;
        }
        openAfresh (target, id, attempt);
    }

    void openAfresh (const Target& target, int id, int attempt)
    {
        opening = true;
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
            putBackEveryRoute();
            tell (id);
            return;
        }
        if (failure.isEmpty())
            failure = "No such device: " + (target.outputName.isNotEmpty() ? target.outputName : target.inputName);
        manager.closeAudioDevice();

        // Without a server there is nobody to refuse for a moment: an open of JACK fails at
        // once; an attempt that took long was no refusal of a moment either.
        const bool mayRetry = (target.typeName != "JACK" || worker->jackAnswer.kind == platform::JackServerAnswer::Kind::answers)
                              && nowMs() - started <= longAttemptMs;
        const auto what = options.name + " failed (" + failure.upToFirstOccurrenceOf ("\n", false, false) + ")";
        if (mayRetry && tryAgain (attempt, &openKey, what, [self = shared_from_this(), target, id] (int next)
                                  { self->openJob (target, id, next); }))
            return;

        // The JACK library's own reasons, kept off the terminal until now, go to the log.
        for (const auto& line : jackSaid)
            juce::Logger::writeToLog ("JACK: " + line);
        fail (failure, target, id);
    }

    void fail (const juce::String& failure, const Target& target, int id)
    {
        opening = false;
        error = failure;
        closeDevice();
        juce::Logger::writeToLog (options.direction == Direction::both
                                      ? "Device error: " + failure
                                      : options.name + ": " + (target.outputName.isNotEmpty() ? target.outputName : target.inputName)
                                            + " did not open: " + failure);
        tell (id);
    }

    void scanJob (juce::String typeName, int asked, int attempt)
    {
        DeviceWorker::Step step (*worker, DeviceWorker::Waits::jackServer);
        const auto answer = worker->askJackServer();

        auto scan = platform::scanDevices (manager, worker->graph(),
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
        if (refused && tryAgain (attempt, &scanKey, options.name + "'s list failed (the JACK server did not list its devices)",
                                 [self = shared_from_this(), typeName, asked] (int next) { self->scanJob (typeName, asked, next); }))
            return;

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

        if (tellScan != nullptr)
            worker->deliver (window, [fn = tellScan, asked, scan, answer] { fn (asked, scan, answer); });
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
    core->tellScan = [this] (int asked, const platform::DeviceScan& scan, const platform::JackServerAnswer& answer)
    {
        scanned (asked, scan, answer);
    };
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
    const int asked = ++scansAsked;
    scanWaiters.push_back ({ asked, std::move (receiver), std::move (done) });
    // A newer scan replaces one not started yet, and answers every request made before it.
    worker.post ([c = core, typeName, asked] { c->scanJob (typeName, asked, 0); }, &core->scanKey);
}

void DevicePath::scanned (int asked, const platform::DeviceScan& scan, const platform::JackServerAnswer& answer)
{
    std::vector<ScanWaiter> answered;
    for (auto it = scanWaiters.begin(); it != scanWaiters.end();)
    {
        if (it->asked <= asked)
        {
            answered.push_back (std::move (*it));
            it = scanWaiters.erase (it);
        }
        else
        {
            ++it;
        }
    }
    for (auto& waiter : answered)
        if (waiter.receiver.lock() != nullptr)
            waiter.done (scan, answer);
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
