#pragma once

#include <optional>
#include <string>

namespace tezmo::platform
{

// Whether the desktop session's display can be opened. The framework opens it when it starts and
// neither says nor stops when it can't: the first window then takes the process down, or it runs
// on with no window at all. Called before the framework starts; needs nothing of it.
// Nothing when the display opens; otherwise the sentence to tell the user.
std::optional<std::string> displayProblem();

} // namespace tezmo::platform
