#include "Platform/IpcSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tezmo::platform
{

juce::File chatClientSocketFolder()
{
    for (const char* name : { "XDG_RUNTIME_DIR", "TMPDIR" })
        if (const char* value = std::getenv (name); value != nullptr && *value != 0)
            return juce::File (juce::String::fromUTF8 (value));
    return juce::File ("/tmp");
}

IpcSocket::~IpcSocket()
{
    close();
}

bool IpcSocket::open (const juce::File& path)
{
    close();
    const auto utf8 = path.getFullPathName().toStdString();

    struct stat info {};
    if (::lstat (utf8.c_str(), &info) != 0 || ! S_ISSOCK (info.st_mode) || info.st_uid != ::getuid())
        return false;

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (utf8.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, utf8.c_str(), utf8.size() + 1);

    const int s = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    if (::connect (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (s);
        return false;
    }
    fd = s;
    return true;
}

void IpcSocket::close()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

bool IpcSocket::writeAll (const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (fd >= 0 && size > 0)
    {
        const auto written = ::send (fd, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= (size_t) written;
    }
    return fd >= 0;
}

int IpcSocket::bytesAvailable()
{
    if (! isAlive())
        return -1;
    int count = 0;
    if (::ioctl (fd, FIONREAD, &count) != 0)
        return -1;
    return count;
}

bool IpcSocket::readExactly (void* data, size_t size, int timeoutMs)
{
    auto* bytes = static_cast<char*> (data);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    while (fd >= 0 && size > 0)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return false;
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll (&p, 1, (int) (deadline - now));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const auto got = ::recv (fd, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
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
    if (::poll (&p, 1, 0) < 0)
        return errno == EINTR;
    if ((p.revents & (POLLERR | POLLNVAL)) != 0)
        return false;
    if ((p.revents & (POLLIN | POLLHUP)) != 0)
    {
        // Readable with nothing to read means the peer closed its end.
        char probe;
        const auto got = ::recv (fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got == 0)
            return false;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
    }
    return true;
}

} // namespace tezmo::platform
