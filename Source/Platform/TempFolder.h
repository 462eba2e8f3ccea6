#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

// A temporary folder that only the current user can enter. The system temp folder is shared by
// every user, so anything with a fixed name goes in here instead: $XDG_RUNTIME_DIR when it is a
// private folder of ours, else a mode-0700 folder of ours in the system temp folder. Returns an
// empty File only when no such folder can be had at all.
juce::File getPrivateTempFolder();

// True when the folder is a real directory (not a symbolic link) owned by this user that no one
// else may read, write or enter.
bool isPrivateFolder (const juce::File& folder);

int getCurrentProcessId();

// True while a process with this id exists (also when it belongs to another user).
bool isProcessRunning (int processId);

} // namespace tezmo::platform
