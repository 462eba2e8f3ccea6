/*
 * Implements the local-socket client with a non-blocking descriptor paired with an eventfd. Every
 * wait polls both, so a write to the eventfd by interrupt() ends it. open() checks the socket's
 * owner with lstat before a non-blocking connect. writeAll and readExactly loop over partial
 * transfers against one deadline computed at entry. isAlive peeks at the socket to tell a closed
 * peer from an idle one. The eventfd is made once in the constructor and outlives every open and
 * close; its counter stays non-zero until clearInterrupt() reads it.
 */
#include "Platform/IpcSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tezmo::platform
{
namespace
{
    /** A peer that takes the connection into its queue answers at once; this bounds one that
        reports the connection as still in progress. */
    constexpr int connectTimeoutMs = 1000;

    juce::uint32 deadlineAfter (int timeoutMs)
    {
        // Negative timeouts count as zero, so the deadline is now and the first wait fails at
        // once.
        return juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    }
}

juce::File chatClientSocketFolder()
{
    // An empty variable counts as unset and falls through to the next one.
    for (const char* name : { "XDG_RUNTIME_DIR", "TMPDIR" })
        if (const char* value = std::getenv (name); value != nullptr && *value != 0)
            return juce::File (juce::String::fromUTF8 (value));
    return juce::File ("/tmp");
}

// If eventfd fails, wakeFd stays -1 and waitUntilReady always returns false, so every wait fails.
IpcSocket::IpcSocket()
    : wakeFd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

IpcSocket::~IpcSocket()
{
    close();
    if (wakeFd >= 0)
        ::close (wakeFd);
}

void IpcSocket::interrupt()
{
    if (wakeFd >= 0)
    {
        const uint64_t one = 1;
        // Makes the counter non-zero so wakeFd polls readable until clearInterrupt() drains it;
        // repeated calls just add up.
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
    }
}

void IpcSocket::clearInterrupt()
{
    if (wakeFd >= 0)
    {
        uint64_t count = 0;
        // One read resets the whole counter to zero however many interrupts were made; with none
        // pending it fails with EAGAIN and nothing changes.
        [[maybe_unused]] const auto read = ::read (wakeFd, &count, sizeof (count)); // non-blocking
    }
}

bool IpcSocket::waitUntilReady (short events, juce::uint32 deadline)
{
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // The remaining time is recomputed on each pass, so a retry after EINTR waits only what is
        // left: with deadline 5000 and now 4800, poll waits 200 ms.
        if (fd < 0 || wakeFd < 0 || now >= deadline)
            return false;

        pollfd p[2] = { { fd, events, 0 }, { wakeFd, POLLIN, 0 } };
        const int ready = ::poll (p, 2, (int) (deadline - now));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero ready means the time ran out. Any event on wakeFd is an interrupt and wins over a
        // ready socket.
        if (ready <= 0 || p[1].revents != 0)
            return false;
        // A hang-up or error still lets the next call say what went wrong.
        if (p[0].revents != 0)
            return true;
    }
}

bool IpcSocket::open (const juce::File& path)
{
    close();
    const auto utf8 = path.getFullPathName().toStdString();

    struct stat info {};
    // lstat is used so a symbolic link to another user's socket is not followed; the socket itself
    // must belong to the real user id.
    if (::lstat (utf8.c_str(), &info) != 0 || ! S_ISSOCK (info.st_mode) || info.st_uid != ::getuid())
        return false;

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL, so a path whose length equals its size is
    // refused.
    if (utf8.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, utf8.c_str(), utf8.size() + 1);

    const int s = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return false;
    // Stored before connecting so waitUntilReady can poll it and close() releases it on any
    // failure below.
    fd = s;

    // Non-blocking: a peer that never accepts fills its queue, and a blocking connect would then
    // wait for it forever. Such a peer (EAGAIN) is skipped like an absent one.
    int result;
    do
        result = ::connect (s, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    while (result != 0 && errno == EINTR);

    // EINPROGRESS means the outcome comes later: writability within a second followed by an
    // SO_ERROR of 0 counts as connected. Any other errno, EAGAIN included, leaves result non-zero.
    if (result != 0 && errno == EINPROGRESS && waitUntilReady (POLLOUT, deadlineAfter (connectTimeoutMs)))
    {
        int error = 0;
        socklen_t length = sizeof (error);
        if (::getsockopt (s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            result = 0;
    }

    if (result != 0)
    {
        close();
        return false;
    }
    return true;
}

void IpcSocket::close()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

bool IpcSocket::writeAll (const void* data, size_t size, int timeoutMs)
{
    auto* bytes = static_cast<const char*> (data);
    const auto deadline = deadlineAfter (timeoutMs);
    while (fd >= 0 && size > 0)
    {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of SIGPIPE, and
        // MSG_DONTWAIT leaves all waiting to the bounded poll.
        const auto written = ::send (fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // A peer that stopped reading: wait for room, but not past the deadline.
            if (! waitUntilReady (POLLOUT, deadline))
                return false;
            continue;
        }
        // Any other error ends the write, and so does a send of zero bytes, which would make no
        // progress.
        if (written <= 0)
            return false;
        bytes += written;
        size -= (size_t) written;
    }
    // A request of zero bytes writes nothing and succeeds as long as the socket is open.
    return fd >= 0;
}

int IpcSocket::bytesAvailable()
{
    if (! isAlive())
        return -1;
    int count = 0;
    // FIONREAD gives the count already queued, for example 12 while a 20-byte message has partly
    // arrived.
    if (::ioctl (fd, FIONREAD, &count) != 0)
        return -1;
    return count;
}

bool IpcSocket::readExactly (void* data, size_t size, int timeoutMs)
{
    auto* bytes = static_cast<char*> (data);
    const auto deadline = deadlineAfter (timeoutMs);
    while (fd >= 0 && size > 0)
    {
        // Each recv follows a wait on the one shared deadline, so the whole read is bounded, not
        // each piece.
        if (! waitUntilReady (POLLIN, deadline))
            return false;
        const auto got = ::recv (fd, bytes, size, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // Zero from recv is an orderly shutdown by the peer.
        if (got <= 0)
            return false;
        bytes += got;
        size -= (size_t) got;
    }
    return fd >= 0;
}

bool IpcSocket::isAlive()
{
    if (fd < 0)
        return false;
    pollfd p { fd, POLLIN, 0 };
    // A zero timeout only samples the current state and never waits.
    if (::poll (&p, 1, 0) < 0)
        return errno == EINTR;
    if ((p.revents & (POLLERR | POLLNVAL)) != 0)
        return false;
    if ((p.revents & (POLLIN | POLLHUP)) != 0)
    {
        // Readable with nothing to read means the peer closed its end.
        char probe;
        // Peeking leaves the byte in place for a later readExactly.
        const auto got = ::recv (fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got == 0)
            return false;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
    }
    return true;
}

} // namespace tezmo::platform
