#pragma once

#include <JuceHeader.h>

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

/** Two settings groups of the Settings page: the rich-presence choice ("discordRpc") and the
    background picture ("background"). Each is read once at start from its staged file and saved
    (staged file written, key committed) on every change. */
class PresenceAndBackgroundSettings
{
public:
    PresenceAndBackgroundSettings (SaveStore& store, ui::BackgroundLayer& background, ui::DialogHost& dialogs,
                                   DiscordRichPresence& richPresence);

    /** Reads both groups; the saved background is decoded from start() on. */
    void load();

    /** The start step: the saved background decodes on the layer's worker, and the status line
        follows it when it arrives (without a message, as the next start retries a failed file). */
    void start();

    /** Wires the page's rows of both groups to this. */
    void attach (ui::SettingsPage& page);

    /** The page's status line of the background, as it is now. */
    void showStatus();

    /** Switches the chat-service presence on or off (the client clears it when switched off);
        saving is the caller's. */
    void setRichPresenceEnabled (bool on);
    void saveRichPresenceChoice();

    void setBackgroundOpacity (double opacity);
    void chooseBackground();
    void backgroundChosen (const juce::File& file);
    void clearBackground();

    bool richPresenceEnabled = true;
    juce::String backgroundPath;

    /** After the user changed the picture's opacity (texts over the picture follow it). */
    std::function<void()> onOpacityChanged;

private:
    void saveBackground();

    SaveStore& store;
    ui::BackgroundLayer& background;
    ui::DialogHost& dialogs;
    DiscordRichPresence& richPresence;
    ui::SettingsPage* page = nullptr;

    juce::File richPresenceFile, backgroundFile;
    juce::String savedBackground; // read by load(), decoded by start() unless replaced before

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresenceAndBackgroundSettings)
};

} // namespace tezmo
