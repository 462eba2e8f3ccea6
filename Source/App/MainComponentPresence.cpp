/*
 * Sends the rich-presence status for the current tab and starts the update check.
 * updateRichPresence has two paths. On tabs other than the Board it sends the text from
 * getPresenceState. On the Board it describes the sound now playing. Three fields remember what
 * was last sent: lastPresenceTab, lastPresenceState and lastPresenceSlot. They let repeated calls
 * skip sends that would change nothing. checkForUpdates hands the running version to the update
 * checker, and the checker's result goes to showUpdatePrompt.
 */
#include "App/MainComponent.h"

#include "Services/PresenceTexts.h"

// The rich-presence texts and the update prompt of the main component.

void MainComponent::setRichPresenceEnabled (bool on)
{
    richPresenceEnabled = on;
    richPresence.setEnabled (on);
}

void MainComponent::updateRichPresence()
{
    const int tab = currentTab;
    if (tab != 0)
    {
        // Forgetting the slot means that a sound still playing on the same slot is sent again once
        // the Board tab comes back.
        lastPresenceSlot = -1;
        const auto s = getPresenceState (tab);
        // Sends only on a change. For example, many calls while on Settings send "In Settings"
        // once.
        if (tab != lastPresenceTab || s != lastPresenceState)
        {
            lastPresenceTab = tab;
            lastPresenceState = s;
            richPresence.setPresence ("Using tezmo", s, 1);
        }
        return;
    }

    tezmo::NowPlaying playing;
    if (soundboard.getNowPlaying (playing))
    {
        // While one slot keeps playing, each later call returns here without sending.
        if (playing.slotIndex == lastPresenceSlot)
            return;
        lastPresenceSlot = playing.slotIndex;
        juce::String board;
        {
            // activeBoard and boards are read under the soundboard's mutex. An index outside the
            // list leaves the board name empty.
            const std::lock_guard<std::mutex> lock (soundboard.mutex);
            if (juce::isPositiveAndBelow (soundboard.activeBoard, (int) soundboard.boards.size()))
                board = soundboard.boards[(size_t) soundboard.activeBoard].name;
        }
        // The current time is passed in whole seconds.
        const auto a = tezmo::nowPlayingPresence (playing, board, juce::Time::currentTimeMillis() / 1000);
        // Mode 2 carries a start and an end, so it goes to the timed call. Any other mode is
        // passed on as the presence mode byte.
        if (a.mode == 2)
            richPresence.setTimedPresence (a.details, a.state, a.start, a.end);
        else
            richPresence.setPresence (a.details, a.state, (juce::uint8) a.mode);
    }
    else if (lastPresenceSlot != -1)
    {
        // Runs once when playback stops. After this, lastPresenceSlot is -1, so further idle calls
        // send nothing.
        lastPresenceSlot = -1;
        richPresence.setPresence ("Using tezmo", getPresenceState (0), 1);
    }
}

juce::String MainComponent::getPresenceState (int tab)
{
    switch (tab)
    {
        case 0: return "Browsing the Soundboard";
        case 1:
        {
            const auto preset = quickPresetCombo.getText();
            return preset.isNotEmpty() ? "FX preset: " + preset : juce::String ("Tweaking the FX Rack");
        }
        case 2: return "In Settings";
        case 3:
        {
            const auto mode = getVisualizerModeText();
            return mode.isNotEmpty() ? "Watching: " + mode : juce::String ("Watching the Visualizer");
        }
        case 4: return getModsPresenceState();
        case 5:
        {
            // With no song manager, the text is built from an empty song with no sequence playing.
            if (songManager == nullptr)
                return tezmo::synthPresenceState ({}, false, synthSettings.arpOn.load());
            const bool sequencePlaying = synthEngine.edit ([] (tezmo::SynthEngine& e) { return e.sequencePlaying; });
            return tezmo::synthPresenceState (songManager->currentSong, sequencePlaying, synthSettings.arpOn.load());
        }
        case 6:
        {
            const auto& theme = themeManager.getCurrentName();
            return theme.isNotEmpty() ? "Editing theme: " + theme : juce::String ("Creating a Theme");
        }
        case 7: return soundboard.isSpeaking() ? "Speaking..." : "In Live TTS";
        default: return "Using tezmo";
    }
}

juce::String MainComponent::getModsPresenceState()
{
    juce::StringArray names;
    // Only mods that are non-null and enabled are named.
    for (const auto& mod : audioMods.getMods())
        if (mod != nullptr && mod->enabled.load())
            names.add (mod->getName());
    return tezmo::modsPresenceState (names);
}

void MainComponent::checkForUpdates()
{
    // Uses the running application's version when an application object exists, and otherwise the
    // compile-time version string.
    updateChecker.requestCheck (juce::JUCEApplicationBase::getInstance() != nullptr
                                    ? juce::JUCEApplicationBase::getInstance()->getApplicationVersion()
                                    : juce::String (JUCE_APPLICATION_VERSION_STRING),
                                [] (const tezmo::UpdateInfo& info) { showUpdatePrompt (info); });
}

void MainComponent::showUpdatePrompt (const tezmo::UpdateInfo& info)
{
    tezmo::UpdatePrompt::show (info);
}
