#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <functional>
#include <vector>

#include "Audio/GlitchRegistry.h"
#include "Soundboard/HotkeyDispatch.h"
#include "Soundboard/SoundboardEngine.h"

namespace tezmo
{

/** The App Mods' text queries: a method name and an argument text in, a result text out ("" for a
    method it does not know). Each method reads or changes the live part it names through the
    members below, which the owner sets; an empty one makes its methods read as off or do nothing.
    Message thread. */
class AppModQueries
{
public:
    AppModQueries (SoundboardEngine& soundboard, const PlaybackDefaults& playback);

    std::function<std::vector<GlitchEffectEntry>()> glitchEffects;
    std::function<void()> fxParamsChanged;             // the FX rack's controls follow

    std::atomic<float>* monitorVolume = nullptr;        // the monitor output's one volume
    std::function<void (float)> showMonitorVolume;      // on the sidebar slider, without notifying

    std::function<bool()> richPresenceEnabled;
    std::function<void (bool)> setRichPresenceEnabled; // stores, tells the client and saves

    std::function<void (int board)> switchBoard;
    std::function<void (bool on, float frequency)> holdSynthTone;
    std::function<void()> resetSynthPatch;

    static constexpr float maxMonitorVolume = 1.5f;

    juce::String handle (const juce::String& method, const juce::String& args);

private:
    juce::String nowPlaying();
    juce::String listBoards();
    juce::String listSlots();
    juce::String playSlot (const juce::String& args);
    juce::String switchBoardNamed (const juce::String& name);
    juce::String listGlitchEffects();
    juce::String glitchEnabled (const juce::String& args);
    juce::String setGlitch (const juce::String& args, bool mix);
    juce::String getMonitorVolume();
    juce::String setMonitorVolume (const juce::String& args);
    juce::String holdTone (const juce::String& args);

    SoundboardEngine& soundboard;
    const PlaybackDefaults& playback;
};

} // namespace tezmo
