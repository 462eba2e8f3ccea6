#pragma once

#include <memory>
#include <string>

namespace tezmo::test
{

/** Under a bare Xvfb no window manager has created the atoms the framework looks up only "if
    they exist" when it first opens the display; it then sets window properties with atom 0 and
    the X error ends the process. This creates them before the framework connects, and keeps its
    connection open so that the server does not reset (and forget them) when the last other
    client goes. Windows can then be put on screen inside the test process. */
class WindowManagerAtoms
{
public:
    explicit WindowManagerAtoms (const std::string& displayName);
    ~WindowManagerAtoms();

    bool isConnected() const noexcept { return display != nullptr; }

private:
    void* display = nullptr;
};

} // namespace tezmo::test
