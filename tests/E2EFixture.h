#pragma once

// Pieces for end-to-end runs of the real program: a child process with its own working folder and
// environment, a private JACK server with the dummy driver, a JACK client that feeds and records
// audio, and an X11 session that watches top-level windows, closes them the way a window manager
// would and clicks through XTEST. Everything is stopped when its object goes away.

#include <JuceHeader.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <jack/jack.h>

#include "EndChild.h"
#include "ExitWatchdog.h"
#include "MachineWideTurn.h"
#include "PumpUntil.h"
#include "TestPaths.h"
#include "Platform/JackClients.h"
#include "Platform/JackLibraryMessages.h"

#include <atomic>
#include <cerrno>
#include <complex>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tezmo::test::e2e
{

inline juce::uint32 nowMs() { return juce::Time::getMillisecondCounter(); }

/** How many times longer the program's own work (a start, a quit) takes in this build: the
    sanitizers' checks make it several times slower, a busy machine slower still. A bound on
    what the program waits for scales by it; the release build checks the bound itself. */
constexpr double buildSlowdown()
{
#if defined(__SANITIZE_ADDRESS__)
    return 3.0;
#elif defined(__has_feature)
  #if __has_feature(address_sanitizer)
    return 3.0;
  #else
    return 1.0;
  #endif
#else
    return 1.0;
#endif
}

inline int remainingMs (juce::uint32 deadline)
{
    const auto now = nowMs();
    return now >= deadline ? 0 : (int) (deadline - now);
}

/** Waits until one of the descriptors is readable, for at most timeoutMs. */
inline void waitForAny (std::initializer_list<int> fds, int timeoutMs)
{
    std::vector<pollfd> polls;
    for (int fd : fds)
        if (fd >= 0)
            polls.push_back ({ fd, POLLIN, 0 });
    ::poll (polls.data(), (nfds_t) polls.size(), juce::jmax (0, timeoutMs));
}

//==============================================================================
/** A child process with its own working folder, environment changes and log file. */
class ChildProcess
{
public:
    struct Options
    {
        std::vector<std::string> args;
        juce::File workingFolder;
        std::map<std::string, std::optional<std::string>> environment; // nullopt removes a variable
        juce::File logFile;
    };

    ChildProcess() = default;
    ~ChildProcess() { stop(); }

    bool start (const Options& options)
    {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const auto eq = entry.find ('=');
            if (eq != std::string::npos)
                env[entry.substr (0, eq)] = entry.substr (eq + 1);
        }
        for (const auto& [key, value] : options.environment)
        {
            if (value)
                env[key] = *value;
            else
                env.erase (key);
        }

        std::vector<std::string> envText;
        for (const auto& [key, value] : env)
            envText.push_back (key + "=" + value);
        std::vector<char*> envp, argv;
        for (auto& s : envText)
            envp.push_back (s.data());
        envp.push_back (nullptr);
        auto args = options.args;
        for (auto& s : args)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        const auto dir = options.workingFolder.getFullPathName().toStdString();
        posix_spawn_file_actions_addchdir_np (&actions, dir.c_str());
        const auto log = options.logFile.getFullPathName().toStdString();
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        const int result = ::posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);
        if (result != 0)
        {
            pid = -1;
            return false;
        }
        exitWatchdog::childStarted (pid);
        pidFd = (int) ::syscall (SYS_pidfd_open, pid, 0);
        return true;
    }

    /** Readable once the process has ended. */
    int getExitEventFd() const noexcept { return pidFd; }

    bool isRunning() { return pid > 0 && ! waitForExit (0); }

    /** The exit code (128 + signal for a process ended by a signal); nothing on a time-out. */
    std::optional<int> waitForExit (int timeoutMs)
    {
        if (pid > 0 && ! exitCode)
            exitCode = waitForChild (pid, timeoutMs);
        return exitCode;
    }

    void stop()
    {
        if (pid > 0 && ! exitCode)
            exitCode = stopChild (pid, 10000, 5000);
        if (pidFd >= 0)
            ::close (pidFd);
        pidFd = -1;
    }

    pid_t getPid() const noexcept { return pid; }

private:
    pid_t pid = -1;
    int pidFd = -1;
    std::optional<int> exitCode;

    JUCE_DECLARE_NON_COPYABLE (ChildProcess)
};

//==============================================================================
/** A JACK server of its own (dummy driver, 44100 Hz and periods of 512 unless asked otherwise,
    two ins and two outs), named uniquely so it never meets the machine's default server or another
    test's. */
class JackServer
{
public:
    /** A name no other server of the machine has: for a program told to look for a server
        before it runs. */
    static std::string uniqueName()
    {
        static std::atomic<int> counter { 0 };
        return "tezmo-e2e-" + std::to_string (::getpid()) + "-" + std::to_string (++counter);
    }

    /** clientTimeoutMs: how long the server waits for a late client's cycle before it drops the
        client, and for each client of a process that ended while the server was stopped. */
    explicit JackServer (const juce::File& logFile, int sampleRate = 44100, std::string serverName = uniqueName(),
                         int clientTimeoutMs = 10000, int period = 512, bool verbose = false)
        : name (std::move (serverName))
    {
        // Connection attempts before the server is up are expected to fail: keep them quiet.
        tezmo::platform::quietJackLibrary();

        ChildProcess::Options options;
        // Not real-time and with a long client time-out: on a busy test machine the server must
        // neither starve the program nor drop it for a late cycle.
        // Ended with the test process, also one that crashed: a server left running counts
        // against the machine's few.
        options.args = { "setpriv", "--pdeathsig", "KILL", "--", "jackd", "--no-realtime", "--timeout", std::to_string (clientTimeoutMs), "-n", name };
        // Verbose: the log tells each client the server closed from one it dropped.
        if (verbose)
            options.args.push_back ("--verbose");
        for (const auto& arg : { std::string ("-d"), std::string ("dummy"), std::string ("-r"), std::to_string (sampleRate), std::string ("-p"),
                                 std::to_string (period), std::string ("-C"), std::string ("2"), std::string ("-P"), std::string ("2") })
            options.args.push_back (arg);
        options.workingFolder = logFile.getParentDirectory();
        options.logFile = logFile;
        freeSlotsOfEndedServers (logFile.getParentDirectory());
        started = process.start (options);
    }

    ~JackServer()
    {
        process.stop();
        removeClientFutexes();
    }

    const std::string& getName() const noexcept { return name; }
    pid_t getPid() const noexcept { return process.getPid(); }

    /** A client of this server, once the server accepts one; null when it ended or never did
        within the time-out. No readiness event exists, so connection attempts are retried, but
        the wait ends at once if the server exits. Opened, as every client of the process, through
        the program's client table: the JACK library's clients are the whole process's. */
    std::shared_ptr<tezmo::platform::jack::Client> openClient (const char* clientName, int timeoutMs = 20000)
    {
        const auto deadline = nowMs() + (juce::uint32) timeoutMs;
        while (started && process.isRunning())
        {
            if (auto client = tezmo::platform::jack::Client::open ({ clientName, name, {}, {} }))
                return client;
            const int left = remainingMs (deadline);
            if (left == 0)
                break;
            waitForAny ({ process.getExitEventFd() }, juce::jmin (left, 20));
        }
        return nullptr;
    }

    /** Ends the server with this signal (SIGTERM: it closes its clients; SIGKILL: they find it
        gone) and waits until it has exited. */
    void stopWith (int signal)
    {
        if (process.isRunning())
        {
            ::kill (process.getPid(), signal);
            ::kill (process.getPid(), SIGCONT);   // a stopped server hears it only once it runs
        }
        process.waitForExit (20000);
    }

private:
    /** The machine's JACK servers register in a table of eight slots, and a server that ended
        without unregistering (killed, or ended with a test process that crashed) keeps its slot
        until a server of its name starts again: a machine where that happened eight times starts
        no server at all ("Too many servers already active"). So a server of the name of each such
        slot of this user's is started and stopped, which frees it. The table is the library's
        own shared memory, read here only. */
    static constexpr int serverSlots = 8, slotBytes = 264, tableHeaderBytes = 24;

    /** The table's slots: (pid, registered name). */
    static std::vector<std::pair<pid_t, std::string>> serverSlotsNow()
    {
        std::vector<std::pair<pid_t, std::string>> slots;
        std::ifstream registry ("/dev/shm/jack-shm-registry", std::ios::binary);
        std::vector<char> bytes (tableHeaderBytes + serverSlots * slotBytes);
        if (! registry.read (bytes.data(), (std::streamsize) bytes.size()))
            return slots;
        for (int slot = 0; slot < serverSlots; ++slot)
        {
            const char* entry = bytes.data() + tableHeaderBytes + slot * slotBytes;
            pid_t pid = 0;
            std::memcpy (&pid, entry, sizeof (pid));
            slots.emplace_back (pid, std::string (entry + 4, ::strnlen (entry + 4, slotBytes - 4)));
        }
        return slots;
    }

    static void freeSlotsOfEndedServers (const juce::File& folder)
    {
        const auto prefix = "jack-" + std::to_string (::getuid()) + ":";
        for (const auto& [pid, registered] : serverSlotsNow())
        {
            if (pid <= 0 || ::kill (pid, 0) == 0 || errno != ESRCH || registered.rfind (prefix, 0) != 0 || registered.back() != ':')
                continue;
            const auto name = registered.substr (prefix.size(), registered.size() - prefix.size() - 1);
            ChildProcess reclaimer;
            ChildProcess::Options options;
            options.args = { "setpriv", "--pdeathsig", "KILL", "--", "jackd", "--no-realtime", "-n", name, "-d", "dummy" };
            options.workingFolder = folder;
            options.logFile = folder.getChildFile ("jackd-reclaim.log");
            if (! reclaimer.start (options))
                continue;
            // Stopped once it holds a slot of its own, as a server asked to stop, which frees it.
            const auto registeredItself = [&]
            {
                for (const auto& slot : serverSlotsNow())
                    if (slot.first == reclaimer.getPid())
                        return true;
                return false;
            };
            const auto deadline = nowMs() + 5000;
            while (! registeredItself() && remainingMs (deadline) > 0 && reclaimer.isRunning())
                waitForAny ({ reclaimer.getExitEventFd() }, 10);
            reclaimer.stop();
            options.logFile.deleteFile();
        }
    }

    /** The server keeps each client's wake-up futex in a shared memory file named after the user,
        the server and the client, and removes it when the client closes; a client still open
        when the server stops (as when a test takes the devices away) leaves its file behind.
        The name is this server's alone, so what carries it is ours to remove. */
    void removeClientFutexes() const
    {
        const auto prefix = "jack_sem." + std::to_string (::getuid()) + "_" + name + "_";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator ("/dev/shm", error))
            if (entry.path().filename().string().rfind (prefix, 0) == 0)
                ::shm_unlink (entry.path().filename().c_str());
    }

    std::string name;
    ChildProcess process;
    bool started = false;
};

//==============================================================================
/** Another program on a test's JACK server, in a process of its own (tests/tools/jack_peer.c): it
    shares nothing with the test process's JACK library, as a real program's client does not. */
class JackPeer
{
public:
    /** mode: "sink" (inputs playback_1, playback_2), "source" (outputs capture_1, capture_2,
        playing a tone), "churn" (a port registered and taken away every 10 ms) or "hold". With
        `waitReady`, returns once its client is active (false when it ended first). */
    bool start (const std::string& serverName, const std::string& name, const std::string& mode, const juce::File& folder,
                bool waitReady = true)
    {
        log = folder.getChildFile ("peer-" + juce::String (name) + ".log");
        ChildProcess::Options options;
        options.args = { "setpriv", "--pdeathsig", "KILL", "--", tezmo::test::paths::jackPeer(), serverName, name, mode };
        options.workingFolder = folder;
        options.logFile = log;
        if (! process.start (options))
            return false;
        if (! waitReady)
            return true;
        const auto deadline = nowMs() + 20000;
        while (! log.loadFileAsString().contains ("ready"))
        {
            const int left = remainingMs (deadline);
            if (left == 0 || ! process.isRunning())
                return false;
            waitForAny ({ process.getExitEventFd() }, juce::jmin (left, 10));
        }
        return true;
    }

    ChildProcess process;
    juce::File log;
};

//==============================================================================
/** A JACK client that plays a known signal on two outputs ("feed_1", "feed_2") and records its
    two inputs ("rec_1", "rec_2"), frame for frame: recorded frame i was captured in the same
    cycle in which fed frame i was played. Each channel plays its own stretch of noise, or a
    given signal. */
class JackLoop
{
public:
    using ClientPtr = std::shared_ptr<tezmo::platform::jack::Client>;
    using Use = tezmo::platform::jack::Client::Use;

    static constexpr int tableLength = 1 << 16;
    static constexpr size_t capacity = 44100 * 90;

    JackLoop (ClientPtr c, float amplitude)
        : JackLoop (std::move (c), [random = juce::Random (4242), amplitude] (int, int) mutable
                       { return (random.nextFloat() * 2.0f - 1.0f) * amplitude; })
    {
    }

    /** Plays signal (channel, frame) over frames 0..tableLength-1, repeated. */
    JackLoop (ClientPtr c, std::function<float (int, int)> signal) : client (std::move (c))
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& table = tables[(size_t) ch];
            table.resize (tableLength);
            for (int i = 0; i < tableLength; ++i)
                table[(size_t) i] = signal (ch, i);
        }
        for (auto& r : recorded)
            r.assign (capacity, 0.0f);

        cycleFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (client == nullptr)
            return;
        const Use use (*client);
        if (! use)
            return;
        feeds[0] = jack_port_register (use.get(), "feed_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        feeds[1] = jack_port_register (use.get(), "feed_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        inputs[0] = jack_port_register (use.get(), "rec_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        inputs[1] = jack_port_register (use.get(), "rec_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (use.get(), processCallback, this);
        jack_set_port_registration_callback (use.get(), registrationCallback, this);
        jack_set_port_connect_callback (use.get(), connectCallback, this);
        jack_set_graph_order_callback (use.get(), graphCallback, this);
        active = jack_activate (use.get()) == 0;
    }

    ~JackLoop()
    {
        // Ends the library's threads that call this before anything they reach goes.
        if (client != nullptr)
            client->close();
        if (cycleFd >= 0)
            ::close (cycleFd);
    }

    bool isActive() const noexcept { return active; }

    /** The client, for the test's own calls into the library (a Use of it is null once closed). */
    tezmo::platform::jack::Client& getClient() const noexcept { return *client; }

    std::string portName (int index, bool feed) const
    {
        const Use use (*client);
        return use ? jack_port_name (feed ? feeds[index] : inputs[index]) : std::string();
    }

    /** Waits on the server's graph notifications until the condition holds. */
    bool waitForGraph (const std::function<bool()>& condition, int timeoutMs, int alsoWakeOnFd = -1)
    {
        const auto deadline = nowMs() + (juce::uint32) timeoutMs;
        std::unique_lock<std::mutex> lock (graphMutex);
        for (;;)
        {
            lock.unlock();
            if (condition())
                return true;
            lock.lock();
            const int left = remainingMs (deadline);
            if (left == 0)
                return false;
            const auto seen = graphChanges;
            // The other wake-up (e.g. the program exiting) has no notification here: look again
            // at least every 100 ms.
            graphChanged.wait_for (lock, std::chrono::milliseconds (alsoWakeOnFd >= 0 ? juce::jmin (left, 100) : left),
                                   [&] { return graphChanges != seen; });
        }
    }

    /** The full name of the first port matching the pattern, or empty. */
    std::string findPort (const char* pattern, unsigned long flags) const
    {
        std::string found;
        const Use use (*client);
        if (! use)
            return found;
        if (const char** ports = jack_get_ports (use.get(), pattern, JACK_DEFAULT_AUDIO_TYPE, flags))
        {
            if (ports[0] != nullptr)
                found = ports[0];
            jack_free (ports);
        }
        return found;
    }

    bool areConnected (const std::string& from, const std::string& to) const
    {
        const Use use (*client);
        if (! use)
            return false;
        auto* port = jack_port_by_name (use.get(), from.c_str());
        return port != nullptr && jack_port_connected_to (port, to.c_str());
    }

    bool connect (const std::string& from, const std::string& to)
    {
        const Use use (*client);
        const int r = use ? jack_connect (use.get(), from.c_str(), to.c_str()) : -1;
        return r == 0 || r == EEXIST;
    }

    bool disconnect (const std::string& from, const std::string& to)
    {
        const Use use (*client);
        return use && jack_disconnect (use.get(), from.c_str(), to.c_str()) == 0;
    }

    /** Takes away every connection of one of its ports (a feed or a recording input). */
    bool disconnectPort (int index, bool feed)
    {
        const Use use (*client);
        return use && jack_port_disconnect (use.get(), feed ? feeds[index] : inputs[index]) == 0;
    }

    size_t framesRecorded() const noexcept { return recordedFrames.load (std::memory_order_acquire); }

    /** Waits until at least `frames` frames have been recorded; false on time-out or when the
        wake-up descriptor (e.g. a process ending) fires first. */
    bool waitForFrames (size_t frames, int timeoutMs, int alsoWakeOnFd = -1)
    {
        const auto deadline = nowMs() + (juce::uint32) timeoutMs;
        while (framesRecorded() < frames)
        {
            const int left = remainingMs (deadline);
            if (left == 0)
                return false;
            waitForAny ({ cycleFd, alsoWakeOnFd }, left);
            if (alsoWakeOnFd >= 0)
            {
                pollfd p { alsoWakeOnFd, POLLIN, 0 };
                if (::poll (&p, 1, 0) > 0)
                    return framesRecorded() >= frames;
            }
            eventfd_t ignored;
            ::eventfd_read (cycleFd, &ignored);
        }
        return true;
    }

    float fed (int channel, size_t frame) const noexcept { return tables[(size_t) channel][frame % tableLength]; }
    const float* recording (int channel) const noexcept { return recorded[(size_t) channel].data(); }

private:
    static int processCallback (jack_nframes_t n, void* arg)
    {
        const tezmo::platform::jack::LibraryThreadCall call;
        auto& self = *static_cast<JackLoop*> (arg);
        const size_t start = self.recordedFrames.load (std::memory_order_relaxed);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (self.feeds[ch], n));
            auto* in = static_cast<const float*> (jack_port_get_buffer (self.inputs[ch], n));
            for (jack_nframes_t i = 0; i < n; ++i)
            {
                out[i] = self.fed (ch, start + i);
                if (start + i < capacity)
                    self.recorded[(size_t) ch][start + i] = in[i];
            }
        }
        self.recordedFrames.store (juce::jmin (capacity, start + n), std::memory_order_release);
        ::eventfd_write (self.cycleFd, 1);
        return 0;
    }

    void notifyGraph()
    {
        {
            std::lock_guard<std::mutex> lock (graphMutex);
            ++graphChanges;
        }
        graphChanged.notify_all();
    }

    static void registrationCallback (jack_port_id_t, int, void* arg)
    {
        const tezmo::platform::jack::LibraryThreadCall call;
        static_cast<JackLoop*> (arg)->notifyGraph();
    }
    static void connectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)
    {
        const tezmo::platform::jack::LibraryThreadCall call;
        static_cast<JackLoop*> (arg)->notifyGraph();
    }
    static int graphCallback (void* arg)
    {
        const tezmo::platform::jack::LibraryThreadCall call;
        static_cast<JackLoop*> (arg)->notifyGraph();
        return 0;
    }

    ClientPtr client;
    bool active = false;
    jack_port_t* feeds[2] {};
    jack_port_t* inputs[2] {};
    std::vector<float> tables[2];
    std::vector<float> recorded[2];
    std::atomic<size_t> recordedFrames { 0 };
    int cycleFd = -1;

    std::mutex graphMutex;
    std::condition_variable graphChanged;
    juce::uint64 graphChanges = 0;

    JUCE_DECLARE_NON_COPYABLE (JackLoop)
};

/** How well a recording matches a fed signal delayed and scaled. */
struct DelayMatch
{
    int delay = -1;
    double gain = 0.0;
    double residual = 1.0; // energy of what the delayed, scaled signal leaves unexplained, relative to the recording's
};

/** The delay (0..maxDelay) at which the recording best matches the fed channel, over
    [start, start + length) of the recording, with the least-squares gain at that delay. The
    correlation at every delay comes from one cross-correlation through the FFT (a sum per delay
    would take seconds a window under the sanitizers); gain and residual are then summed at the
    delay found. */
inline DelayMatch matchDelayedSignal (const JackLoop& loop, int channel, size_t start, size_t length, int maxDelay)
{
    const float* rec = loop.recording (channel);
    DelayMatch best;
    if (maxDelay < 0 || length == 0)
        return best;

    // fed[k] is the fed frame start - delays + k: the window's signal at delay d starts at
    // k = delays - d.
    const size_t delays = std::min ((size_t) maxDelay, start);
    const size_t span = length + delays;
    int order = 1;
    while (((size_t) 1 << order) < span)
        ++order;
    const size_t n = (size_t) 1 << order;
    std::vector<float> recorded (2 * n, 0.0f), fed (2 * n, 0.0f);
    for (size_t i = 0; i < length; ++i)
        recorded[i] = rec[start + i];
    for (size_t k = 0; k < span; ++k)
        fed[k] = loop.fed (channel, start - delays + k);

    // The circular cross-correlation sum over i of recorded[i] * fed[i + m]: no index wraps, as
    // the window and the largest shift fit in n.
    const juce::dsp::FFT fft (order);
    fft.performRealOnlyForwardTransform (recorded.data());
    fft.performRealOnlyForwardTransform (fed.data());
    auto* r = reinterpret_cast<std::complex<float>*> (recorded.data());
    auto* f = reinterpret_cast<std::complex<float>*> (fed.data());
    for (size_t i = 0; i < n; ++i)
        f[i] = std::conj (r[i]) * f[i];
    fft.performRealOnlyInverseTransform (fed.data());

    float strongest = -1.0f;
    for (size_t d = 0; d <= delays; ++d)
    {
        if (std::abs (fed[delays - d]) > strongest)
        {
            strongest = std::abs (fed[delays - d]);
            best.delay = (int) d;
        }
    }

    double correlation = 0.0, energy = 0.0;
    for (size_t t = start; t < start + length; ++t)
    {
        const double x = loop.fed (channel, t - (size_t) best.delay);
        correlation += rec[t] * x;
        energy += x * x;
    }
    best.gain = correlation / juce::jmax (energy, 1.0e-12);
    double error = 0.0, total = 0.0;
    for (size_t t = start; t < start + length; ++t)
    {
        const double y = rec[t];
        const double e = y - best.gain * loop.fed (channel, t - (size_t) best.delay);
        error += e * e;
        total += y * y;
    }
    best.residual = total > 0.0 ? error / total : 1.0;
    return best;
}

//==============================================================================
/** An X11 connection of the test's own: lists the top-level windows (there is no window manager
    under Xvfb, so the program's windows are the root's children), waits on the server's window
    events, asks windows to close as a window manager would, and clicks through XTEST. */
class XSession
{
public:
    struct WindowInfo
    {
        Window id = 0;
        std::string name;
        int x = 0, y = 0, width = 0, height = 0;
        bool viewable = false;
    };

    explicit XSession (const std::string& displayName)
    {
        display = XOpenDisplay (displayName.c_str());
        if (display == nullptr)
            return;
        // Windows come and go while they are looked at; a request on a vanished one is not an error here.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        // The framework looks these up only if they exist when it starts; a window manager
        // would have created them long before, so create them before the program starts.
        wmProtocols = XInternAtom (display, "WM_PROTOCOLS", False);
        wmDeleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
        nudgeAtom = XInternAtom (display, "TEZMO_TEST_NUDGE", False);
        XSync (display, False);
    }

    ~XSession()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const noexcept { return display != nullptr; }

    std::vector<WindowInfo> topLevelWindows()
    {
        std::vector<WindowInfo> result;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return result;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) == 0)
                continue;
            WindowInfo info;
            info.id = children[i];
            info.x = attributes.x;
            info.y = attributes.y;
            info.width = attributes.width;
            info.height = attributes.height;
            info.viewable = attributes.map_state == IsViewable;
            // Read as raw bytes: the framework stores titles as UTF8_STRING, which XFetchName skips.
            XTextProperty title {};
            if (XGetTextProperty (display, children[i], &title, XA_WM_NAME) != 0 && title.value != nullptr)
            {
                info.name.assign (reinterpret_cast<const char*> (title.value), title.nitems);
                XFree (title.value);
            }
            result.push_back (info);
        }
        if (children != nullptr)
            XFree (children);
        return result;
    }

    std::optional<WindowInfo> findWindow (const std::string& name, bool mustBeViewable = true)
    {
        for (const auto& w : topLevelWindows())
            if (w.name == name && (w.viewable || ! mustBeViewable))
                return w;
        return std::nullopt;
    }

    /** The window of that name among those a window manager has put in frames of its own, where
        the display shows its content (on the root), once it is on screen. */
    std::optional<WindowInfo> findClientWindow (const std::string& name)
    {
        for (const auto& frame : topLevelWindows())
        {
            if (! frame.viewable)
                continue;
            if (frame.name == name)
                return frame;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, frame.id, &root, &parent, &children, &count) == 0)
                continue;
            std::optional<WindowInfo> found;
            for (unsigned int i = 0; i < count && ! found; ++i)
            {
                XTextProperty title {};
                XWindowAttributes attributes {};
                int x = 0, y = 0;
                Window child = 0;
                if (XGetTextProperty (display, children[i], &title, XA_WM_NAME) == 0 || title.value == nullptr)
                    continue;
                const std::string text (reinterpret_cast<const char*> (title.value), title.nitems);
                XFree (title.value);
                if (text == name && XGetWindowAttributes (display, children[i], &attributes) != 0
                    && attributes.map_state == IsViewable
                    && XTranslateCoordinates (display, children[i], root, 0, 0, &x, &y, &child))
                    found = WindowInfo { children[i], text, x, y, attributes.width, attributes.height, true };
            }
            if (children != nullptr)
                XFree (children);
            if (found)
                return found;
        }
        return std::nullopt;
    }

    /** The screen's size in pixels. */
    juce::Point<int> screenSize() const
    {
        return { DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) };
    }

    /** Handles the server's window events until the condition holds (checked after every batch),
        the time-out passes or the extra descriptor fires (e.g. the program exiting). */
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs, int alsoWakeOnFd = -1)
    {
        const auto deadline = nowMs() + (juce::uint32) timeoutMs;
        for (;;)
        {
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                if (event.type == CreateNotify)
                    XSelectInput (display, event.xcreatewindow.window, PropertyChangeMask | StructureNotifyMask);
            }
            if (condition())
                return true;
            const int left = remainingMs (deadline);
            if (left == 0)
                return false;
            if (alsoWakeOnFd >= 0)
            {
                pollfd p { alsoWakeOnFd, POLLIN, 0 };
                if (::poll (&p, 1, 0) > 0)
                    return condition();
            }
            waitForAny ({ ConnectionNumber (display), alsoWakeOnFd }, left);
        }
    }

    /** The number of different colours on screen in the window's content (0 when it can't be
        read): a window nothing was drawn into has one or two. */
    int countColours (const WindowInfo& window)
    {
        auto* image = XGetImage (display, window.id, 0, 0, (unsigned) window.width, (unsigned) window.height,
                                 AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < window.height; y += 2)
            for (int x = 0; x < window.width; x += 2)
                colours.insert (XGetPixel (image, x, y));
        XDestroyImage (image);
        return (int) colours.size();
    }

    /** The close request a window manager sends when the user clicks a window's close button. */
    void requestClose (Window window) { sendClientMessage (window, wmProtocols, (long) wmDeleteWindow); }

    /** A message the program ignores. The framework looks at its X connection only when the
        socket has data, so an event that one of its own round trips happened to read early waits
        in its queue for the next arrival; a desktop always has more traffic, an idle Xvfb has
        none. This stands in for it. */
    void nudge (Window window) { sendClientMessage (window, nudgeAtom, 0); }

    /** A left click at a point of the window's content. */
    void click (const WindowInfo& window, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, window.id, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

private:
    void sendClientMessage (Window window, Atom type, long data)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = data;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XSync (display, False);
    }

    Display* display = nullptr;
    Atom wmProtocols = 0, wmDeleteWindow = 0, nudgeAtom = 0;

    JUCE_DECLARE_NON_COPYABLE (XSession)
};

} // namespace tezmo::test::e2e
