#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo::platform
{

/** Called on the message thread when a started opener ends with a failure (it could not open
    the target, or it could not run at all). */
using OpenFailed = std::function<void()>;

/** Opens a folder or file with the desktop's default program: runs "xdg-open" with the full path
    as its one argument, never through a shell. False at once when it is not a file or folder or
    no opener is installed on the search path; otherwise the opener runs in the background and
    onFailed (may be empty) is called if it ends with a failure. Every started opener is reaped
    when it ends, so none is left behind as a zombie. */
bool openInSystem (const juce::File& fileOrFolder, OpenFailed onFailed = {});

/** Opens a web address in the default browser the same way. Only http and https addresses are
    opened; anything else (another scheme, an option-like text) is refused with false. */
bool openUrl (const juce::String& url, OpenFailed onFailed = {});

/** True when an executable "xdg-open" is on the search path. */
bool isOpenerInstalled();

/** Openers started and not yet seen to end. */
int getNumRunningOpeners();

} // namespace tezmo::platform
