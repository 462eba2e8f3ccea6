#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

/** Opens a folder or file with the desktop's default program: runs "xdg-open" with the full path
    as its one argument, never through a shell. False when it is not a file or folder or the
    launcher could not be started. */
bool openInSystem (const juce::File& fileOrFolder);

/** Opens a web address in the default browser the same way. Only http and https addresses are
    opened; anything else (another scheme, an option-like text) is refused with false. */
bool openUrl (const juce::String& url);

} // namespace tezmo::platform
