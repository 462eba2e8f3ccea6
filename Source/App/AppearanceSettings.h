#pragma once

#include <JuceHeader.h>
#include <atomic>

#include "Audio/AudioThreadShared.h"

namespace tezmo
{

class DiscordRichPresence;
class SaveStore;
namespace ui
{
    class BackgroundLayer;
    class DialogHost;
    class SettingsPage;
}

/** Three settings groups of the Settings page: the startup sound ("startupSound"), the
    rich-presence choice ("discordRpc") and the background picture ("background"). Each is read
    once at start from its staged file and saved (staged file written, key committed) on every
    change; a startup sound picked or switched on after start plays at the next start. */
class AppearanceSettings
{
public:
    AppearanceSettings (SaveStore& store, ui::BackgroundLayer& background, ui::DialogHost& dialogs,
                        DiscordRichPresence& richPresence);

    /** Reads the three groups and decodes the startup sound. */
    void load();

    /** Wires the page's rows of the three groups to this. */
    void attach (ui::SettingsPage& page);

    /** The page's status lines of the startup sound and the background, as they are now. */
    void showStatus();

    /** Lets the audio thread play the decoded startup sound from its start, when it is on. */
    void playStartupSound();

    void setStartupSoundEnabled (bool on);
    void chooseStartupSound();
    void startupSoundChosen (const juce::File& file);

    /** Switches the chat-service presence on or off (the client clears it when switched off);
        saving is the caller's. */
    void setRichPresenceEnabled (bool on);
    void saveRichPresenceChoice();

    void setBackgroundOpacity (double opacity);
    void chooseBackground();
    void backgroundChosen (const juce::File& file);
    void clearBackground();

    // Read by the audio thread.
    AudioThreadShared<juce::AudioBuffer<float>> startupSoundBuffer;
    std::atomic<int> startupSoundPosition { 0 };
    std::atomic<bool> startupSoundPlaying { false };

    bool startupSoundEnabled = true;
    juce::String startupSoundPath;
    bool richPresenceEnabled = true;
    juce::String backgroundPath;

private:
    void decodeStartupSound();
    void saveStartupSound();
    void saveBackground();

    SaveStore& store;
    ui::BackgroundLayer& background;
    ui::DialogHost& dialogs;
    DiscordRichPresence& richPresence;
    ui::SettingsPage* page = nullptr;

    juce::File startupSoundFile, richPresenceFile, backgroundFile;
    juce::AudioFormatManager startupSoundFormats;
};

} // namespace tezmo
