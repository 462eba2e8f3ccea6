#pragma once

// A real window manager (openbox) on a test's own display, for tests whose fault only shows when
// windows are reparented, placed and focused by a window manager as on a desktop. It is stopped
// when the object goes. The log goes to "openbox.log" in the working directory.
//
//     XvfbDisplay display;                        // or OwnDisplay::ensure()
//     OwnWindowManager wm (display.getName());
//     ASSERT_TRUE (wm.isRunning());

#include <JuceHeader.h>

#include "EndChild.h"
#include "ExitWatchdog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tezmo::test
{

class OwnWindowManager
{
public:
    /** Starts openbox on the display and blocks until it manages windows, or for at most
        timeoutMs; isRunning() tells which. */
    explicit OwnWindowManager (const std::string& displayName, int timeoutMs = 20000)
    {
        display = XOpenDisplay (displayName.c_str());
        if (display == nullptr)
            return;

        const auto root = DefaultRootWindow (display);
        // Watch the root before starting, so the property that announces the manager can't be
        // set unseen between a look and a wait.
        XSelectInput (display, root, PropertyChangeMask);
        XSync (display, False);

        if (! spawn (displayName))
            return;

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // openbox sets the check window once it has taken the screen: from then on every map
        // request goes to it.
        const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
        if (! waitForEvents (deadline, [&] { return readWindowProperty (root, check) != 0; }))
        {
            stop();
            return;
        }

        // Its loop runs once it answers a request: ask for the frame sizes of a window that is
        // never shown (nothing is mapped, no focus moves) and wait for the answer. What openbox
        // reads from the server while it is still starting waits in its queue until the next
        // event arrives for it, so the request is repeated until one is answered: each new one
        // wakes it.
        const auto requestExtents = XInternAtom (display, "_NET_REQUEST_FRAME_EXTENTS", False);
        const auto extents = XInternAtom (display, "_NET_FRAME_EXTENTS", False);
        std::vector<Window> probes;
        bool answered = false;

        while (! answered && ! hasEnded() && juce::Time::getMillisecondCounter() < deadline)
        {
            XSetWindowAttributes attributes {};
            attributes.event_mask = PropertyChangeMask;
            probes.push_back (XCreateWindow (display, root, 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                             CopyFromParent, CWEventMask, &attributes));
            XEvent request {};
            request.xclient.type = ClientMessage;
            request.xclient.window = probes.back();
            request.xclient.message_type = requestExtents;
            request.xclient.format = 32;
            XSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
            XFlush (display);

            const auto nudgeAt = juce::jmin (deadline, juce::Time::getMillisecondCounter() + 20);
            answered = waitForEvents (nudgeAt, [&]
            {
                return std::any_of (probes.begin(), probes.end(), [&] (Window w) { return hasProperty (w, extents); });
            });
        }

        for (auto w : probes)
            XDestroyWindow (display, w);
        XSync (display, False);

        if (! answered)
        {
            stop();
            return;
        }

        running = true;
    }

    ~OwnWindowManager()
    {
        stop();
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isRunning() const noexcept { return running; }

    /** The test's own connection to the display (kept open while the manager runs). */
    Display* getDisplay() const noexcept { return display; }

    /** Handles this connection's events until the condition holds, the time-out passes or the
        manager ends. Events on windows the caller selected input on wake it. */
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        return waitForEvents (juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs, condition);
    }

    /** The window holding the keyboard focus as the X server sees it (None or PointerRoot when
        none does). */
    Window focusedWindow() const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus;
    }

private:
    bool spawn (const std::string& displayName)
    {
        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "DISPLAY=", 8) != 0)
                envText.emplace_back (*e);
        envText.push_back ("DISPLAY=" + displayName);

        std::vector<char*> envp;
        for (auto& s : envText)
            envp.push_back (s.data());
        envp.push_back (nullptr);

        // The system-wide configuration, never the user's own, so every run places and focuses
        // windows alike.
        // Ended with the test process, also one that crashed or that ctest killed.
        std::vector<std::string> args { "setpriv", "--pdeathsig", "KILL", "--", "openbox", "--sm-disable" };
        if (juce::File ("/etc/xdg/openbox/rc.xml").existsAsFile())
            args.insert (args.end(), { "--config-file", "/etc/xdg/openbox/rc.xml" });
        std::vector<char*> argv;
        for (auto& s : args)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, "openbox.log", O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        const auto spawned = ::posix_spawnp (&pid, "setpriv", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);
        if (spawned != 0)
        {
            pid = -1;
            return false;
        }
        exitWatchdog::childStarted (pid);
        pidFd = (int) ::syscall (SYS_pidfd_open, pid, 0);
        return true;
    }

    void stop()
    {
        running = false;
        if (pid > 0)
            endChild (pid);   // killed when it does not go on SIGTERM
        pid = -1;
        if (pidFd >= 0)
            ::close (pidFd);
        pidFd = -1;
    }

    bool hasEnded() const
    {
        pollfd p { pidFd, POLLIN, 0 };
        return pidFd >= 0 && ::poll (&p, 1, 0) > 0;
    }

    bool waitForEvents (juce::uint32 deadline, const std::function<bool()>& condition)
    {
        for (;;)
        {
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
            if (condition())
                return true;
            if (hasEnded())
                return false;

            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                return false;

            pollfd polls[] = { { ConnectionNumber (display), POLLIN, 0 }, { pidFd, POLLIN, 0 } };
            ::poll (polls, pidFd >= 0 ? 2 : 1, (int) (deadline - now));
        }
    }

    Window readWindowProperty (Window window, Atom property) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window result = 0;
        if (XGetWindowProperty (display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                &data) == Success
            && data != nullptr)
        {
            if (type == XA_WINDOW && format == 32 && count == 1)
                result = (Window) *reinterpret_cast<unsigned long*> (data);
            XFree (data);
        }
        return result;
    }

    bool hasProperty (Window window, Atom property) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const auto found = XGetWindowProperty (display, window, property, 0, 4, False, AnyPropertyType, &type,
                                               &format, &count, &after, &data) == Success
                           && type != None;
        if (data != nullptr)
            XFree (data);
        return found;
    }

    Display* display = nullptr;
    pid_t pid = -1;
    int pidFd = -1;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE (OwnWindowManager)
};

} // namespace tezmo::test
