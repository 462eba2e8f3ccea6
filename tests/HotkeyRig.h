#pragma once

#include <JuceHeader.h>

#include "App/AppFolders.h"
#include "App/SaveStore.h"
#include "Soundboard/GlobalHotkeyWatcher.h"
#include "Soundboard/HotkeyDispatch.h"
#include "Soundboard/MicRecorder.h"
#include "Soundboard/SoundboardEngine.h"

namespace tezmo::test
{

/** The soundboard engine with the recorder and the hotkey dispatch over it, as the window builds
    them, saving into the working directory (build it once that is the test's own). The base of
    the rigs that build a tab's controllers without the window. */
struct HotkeyRig
{
    juce::File recordingsFolder = AppFolders::created ("saved_recordings");
    SoundboardEngine soundboard;
    SaveStore saveStore;
    MicRecorder recorder { soundboard, recordingsFolder };
    PlaybackDefaults playback;
    ui::GlobalHotkeyWatcher globalHotkeys;
    HotkeyDispatch hotkeys { soundboard, recorder, globalHotkeys, saveStore, playback };
};

} // namespace tezmo::test
