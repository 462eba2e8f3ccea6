/*
 * Turns the app's current tab and Board playback into presence texts and passes them to the
 * rich-presence client only when they change. tick() throttles polling to the Board and TTS tabs,
 * and update() picks between a tab text and the playing sound. lastTab, lastState and lastSlot
 * remember what was last sent.
 */
#include "Services/PresenceController.h"

#include "Mods/AudioMods.h"
#include "Services/DiscordRichPresence.h"
#include "Services/PresenceTexts.h"
#include "Soundboard/SoundboardEngine.h"
#include "Synth/SongLibrary.h"
#include "Synth/SynthEngine.h"
#include "Synth/SynthSettings.h"
#include "Themes/ThemeManager.h"

namespace tezmo
{

PresenceController::PresenceController (DiscordRichPresence& clientToUse, Sources sourcesToUse)
    : client (clientToUse), sources (std::move (sourcesToUse))
{
}

void PresenceController::tick()
{
    const int tab = sources.currentTab();
    // Other tabs are not polled here; their text changes only through update().
    if (tab != 0 && tab != 7)
        return;

    const auto now = millisecondCounter();
    // Unsigned subtraction survives the counter's wrap: a last value of 4294967000 and now 300
    // give 596, still under 750.
    if ((juce::uint32) (now - lastUpdateMs) >= 750)
    {
        lastUpdateMs = now;
        update();
    }
}

void PresenceController::update()
{
    const int tab = sources.currentTab();
    if (tab != 0)
    {
        // Forgetting the slot makes a return to the Board resend whatever is playing.
        lastSlot = -1;
        const auto s = getPresenceState (tab);
        if (tab != lastTab || s != lastState)
        {
            lastTab = tab;
            lastState = s;
            client.setPresence ("Using tezmo", s, 1);
        }
        return;
    }

    auto& soundboard = sources.soundboard;
    NowPlaying playing;
    if (soundboard.getNowPlaying (playing))
    {
        // A sound already reported is not sent again while it plays.
        if (playing.slotIndex == lastSlot)
            return;
        lastSlot = playing.slotIndex;
        juce::String board;
        {
            // The board list is read under the soundboard's mutex; an out-of-range activeBoard
            // leaves the name empty.
            const std::lock_guard<std::mutex> lock (soundboard.mutex);
            if (juce::isPositiveAndBelow (soundboard.activeBoard, (int) soundboard.boards.size()))
                board = soundboard.boards[(size_t) soundboard.activeBoard].name;
        }
        const auto a = nowPlayingPresence (playing, board, juce::Time::currentTimeMillis() / 1000);
        // Only timed activities carry start and end, so they need setTimedPresence; looping ones
        // go out as mode 0.
        if (a.mode == 2)
            client.setTimedPresence (a.details, a.state, a.start, a.end);
        else
            client.setPresence (a.details, a.state, (juce::uint8) a.mode);
    }
    else if (lastSlot != -1)
    {
        lastSlot = -1;
        client.setPresence ("Using tezmo", getPresenceState (0), 1);
    }
}

juce::String PresenceController::getPresenceState (int tab)
{
    switch (tab)
    {
        case 0: return "Browsing the Soundboard";
        case 1:
        {
            const auto preset = sources.quickPresetText();
            return preset.isNotEmpty() ? "FX preset: " + preset : juce::String ("Tweaking the FX Rack");
        }
        case 2: return "In Settings";
        case 3:
        {
            const auto mode = sources.visualizerModeText();
            return mode.isNotEmpty() ? "Watching: " + mode : juce::String ("Watching the Visualizer");
        }
        case 4: return getModsPresenceState();
        case 5:
        {
            const bool arpOn = sources.synthSettings.arpOn.load();
            // Without a song manager the text falls back to the arpeggiator or the synth.
            if (sources.songs == nullptr)
                return synthPresenceState ({}, false, arpOn);
            const bool sequencePlaying = sources.synthEngine.edit ([] (SynthEngine& e) { return e.sequencePlaying; });
            return synthPresenceState (sources.songs->currentSong, sequencePlaying, arpOn);
        }
        case 6:
        {
            const auto& theme = sources.themes.getCurrentName();
            return theme.isNotEmpty() ? "Editing theme: " + theme : juce::String ("Creating a Theme");
        }
        case 7: return sources.soundboard.isSpeaking() ? "Speaking..." : "In Live TTS";
        default: return "Using tezmo";
    }
}

juce::String PresenceController::getModsPresenceState()
{
    juce::StringArray names;
    // Null entries and disabled mods are skipped; the rest keep the list's order.
    for (const auto& mod : sources.audioMods.getMods())
        if (mod != nullptr && mod->enabled.load())
            names.add (mod->getName());
    return modsPresenceState (names);
}

} // namespace tezmo
