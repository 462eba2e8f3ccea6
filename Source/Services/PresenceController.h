#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

namespace tezmo
{

class AudioModManager;
class DiscordRichPresence;
class SongManager;
class SoundboardEngine;
class SynthEngine;
struct SynthSettings;
class ThemeManager;

/** Keeps the chat-service presence in step with what the user does: a text per tab, the sound
    playing on the Board, and only what changed is sent to the client. */
class PresenceController
{
public:
    /** What the texts are made from. The window's parts (tab, sidebar preset, visualizer mode)
        are read through functions, the engines directly. */
    struct Sources
    {
        SoundboardEngine& soundboard;
        AudioModManager& audioMods;
        SynthEngine& synthEngine;
        SynthSettings& synthSettings;
        const std::unique_ptr<SongManager>& songs;
        ThemeManager& themes;
        std::function<int()> currentTab;
        std::function<juce::String()> quickPresetText, visualizerModeText;
    };

    PresenceController (DiscordRichPresence& client, Sources sources);

    /** Refreshes the presence text for the current tab; sends only what changed. */
    void update();

    /** The UI tick's step: Board and TTS show live activity, refreshed every 750 ms; other tabs
        refresh when they are selected. */
    void tick();

    /** The state text of a tab (0 Board ... 7 TTS). */
    juce::String getPresenceState (int tab);
    juce::String getModsPresenceState();

    /** When the tick last refreshed the presence (millisecond counter); replaceable for tests. */
    juce::uint32 lastUpdateMs = 0;
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

private:
    DiscordRichPresence& client;
    Sources sources;

    int lastTab = 0;
    juce::String lastState;
    int lastSlot = -1;
};

} // namespace tezmo
