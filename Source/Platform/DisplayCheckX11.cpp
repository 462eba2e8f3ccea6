#include "Platform/DisplayCheck.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace tezmo::platform
{

std::optional<std::string> displayProblem()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
        return std::string ("tezmo: no display could be opened: DISPLAY is not set (tezmo needs an X11 desktop session)");

    // A local display that does not exist fails at once; the connection is closed again so the
    // framework opens its own.
    if (auto* display = XOpenDisplay (name))
    {
        XCloseDisplay (display);
        return std::nullopt;
    }
    return "tezmo: no display could be opened: cannot connect to the X server of DISPLAY \"" + std::string (name) + "\"";
}

} // namespace tezmo::platform
