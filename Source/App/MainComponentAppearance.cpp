// The startup sound, the rich-presence choice and the background picture: their settings keys
// and their rows on the Settings page.

#include "App/MainComponent.h"

#include "App/JsonFiles.h"
#include "Platform/FileNames.h"
#include "Soundboard/AudioFileLoader.h"

namespace
{
    // Loads, saves and shows three appearance settings: the startup sound, the rich-presence
    // switch and the background picture. Each load reads a staged JSON file through stagedObject
    // and keeps its defaults when that file is missing or is not an object. Each save writes a new
    // object with all of that setting's fields under one key of saveStore. The chooser callbacks
    // set the member, try to load the file, update the Settings label and then save, in that
    // order, so the label reports the load. wireAppearanceSettings gives the Settings page getters
    // and callbacks that read and change these members live, and showAppearanceStatus writes both
    // labels from the current state.
    const char* const startupSoundKey = "startupSound";
    const char* const discordRpcKey = "discordRpc";
    const char* const backgroundKey = "background";

    // These texts go on the Settings labels when nothing is loaded; startupSoundText and
    // showAppearanceStatus use them.
    const char* const noStartupSoundText = "No startup sound file found, pick any audio file below.";
    const char* const noBackgroundText = "No background set - any static image or an animated GIF works.";

    // The staged document when it is a JSON object, else nothing (defaults stay).
    juce::DynamicObject* stagedObject (const juce::File& staged, juce::var& holder)
    {
        // The holder owns the parsed var, so the returned object pointer is valid only while the
        // caller's holder lives; a missing file or a document that is not an object gives null.
        holder = staged.existsAsFile() ? tezmo::loadJsonObject (staged) : juce::var();
        return holder.getDynamicObject();
    }

    juce::File workingFile (const juce::String& path)
    {
        // Relative paths resolve against the current working directory, while JUCE returns an
        // absolute path unchanged, so stored full paths pass through as they are.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // One existing file from the main component's chooser; nothing happens on a cancel or a
    // result that is no file.
    void chooseOneFile (tezmo::ui::DialogHost& dialogs, const juce::String& title, const juce::String& patterns,
                        std::function<void (const juce::File&)> onChosen)
    {
        dialogs.chooseFile (title, {}, patterns,
                            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [onChosen = std::move (onChosen)] (const juce::Array<juce::File>& chosen)
                            {
                                // Only the first chosen file is ever used.
                                if (! chosen.isEmpty() && chosen.getFirst().existsAsFile())
                                    onChosen (chosen.getFirst());
                            });
    }

    juce::String startupSoundText (bool decoded, const juce::String& path)
    {
        return decoded ? "Startup sound: " + tezmo::platform::fileNameOf (path) : juce::String (noStartupSoundText);
    }
}

//==============================================================================
void MainComponent::loadStartupSoundPrefs()
{
    // The default is set before the prefs are read, and a stored empty path keeps it.
    startupSoundPath = workingFile ("assets").getChildFile ("windows_95.mp3").getFullPathName();

    juce::var json;
    if (auto* o = stagedObject (startupSoundFile, json))
    {
        // A missing "enabled" key means on; when there is no staged object at all, the member
        // keeps whatever value it had before.
        startupSoundEnabled = o->hasProperty ("enabled") ? (bool) o->getProperty ("enabled") : true;
        const auto path = o->getProperty ("path").toString();
        if (path.isNotEmpty())
            startupSoundPath = workingFile (path).getFullPathName();
    }
}

void MainComponent::decodeStartupSound()
{
    // Formats are registered only on the first decode.
    if (startupSoundFormats.getNumKnownFormats() == 0)
        startupSoundFormats.registerBasicFormats();

    // Makes sure the assets folder, where the default sound's path points, exists.
    workingFile ("assets").createDirectory();

    // A sound that cannot be read, or not held in memory, leaves nothing to play.
    const auto file = workingFile (startupSoundPath);
    // An empty path or a missing file clears the buffer, so a sound decoded earlier is not played
    // instead.
    startupSoundBuffer.set (startupSoundPath.isNotEmpty() && file.existsAsFile()
                                ? tezmo::loadAudioFile44k (file, startupSoundFormats)
                                : nullptr);
}

void MainComponent::saveStartupSoundPrefs()
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("enabled", startupSoundEnabled);
    o->setProperty ("path", startupSoundPath);
    // Both fields are written on every save, so the stored path always matches the member, even
    // one that did not decode.
    saveStore.storeKey (startupSoundKey, juce::var (o));
}

void MainComponent::setStartupSoundEnabled (bool on)
{
    startupSoundEnabled = on;
    saveStartupSoundPrefs();
}

void MainComponent::chooseStartupSound()
{
    chooseOneFile (dialogs, "Choose a startup sound", "*.wav;*.aiff;*.flac;*.ogg;*.mp3",
                   [this] (const juce::File& file) { startupSoundChosen (file); });
}

void MainComponent::startupSoundChosen (const juce::File& file)
{
    startupSoundPath = file.getFullPathName();
    // Decoding before the label is set lets the label report whether this file loaded.
    decodeStartupSound();
    // The path is kept even when it does not decode: the next start tries it again.
    settingsContent->startupSoundLabel.setText (startupSoundBuffer.get() != nullptr
                                                    ? startupSoundText (true, startupSoundPath)
                                                    : juce::String ("Couldn't decode that file, try a different one."),
                                                juce::dontSendNotification);
    saveStartupSoundPrefs();
}

//==============================================================================
void MainComponent::loadDiscordRpcPrefs()
{
    // Rich presence defaults to on, including when no staged file exists.
    richPresenceEnabled = true;
    juce::var json;
    if (auto* o = stagedObject (discordRpcFile, json))
        richPresenceEnabled = o->hasProperty ("enabled") ? (bool) o->getProperty ("enabled") : true;
}

void MainComponent::saveDiscordRpcPrefs()
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("enabled", richPresenceEnabled);
    saveStore.storeKey (discordRpcKey, juce::var (o));
}

//==============================================================================
void MainComponent::loadBackgroundPrefs()
{
    juce::var json;
    auto* o = stagedObject (backgroundFile, json);
    if (o == nullptr)
        return;

    const auto path = o->getProperty ("path").toString();
    // A missing opacity gives 0.5; the var is read as a double and then narrowed to float.
    backgroundLayer.setOpacity (o->hasProperty ("opacity") ? (float) (double) o->getProperty ("opacity") : 0.5f);

    // A path whose file has gone is dropped at the next save.
    const auto file = workingFile (path);
    // When the file is gone, backgroundPath is left as it was and the layer loads nothing.
    if (path.isNotEmpty() && file.existsAsFile())
    {
        backgroundLayer.loadFromFile (file.getFullPathName());
        backgroundPath = file.getFullPathName();
    }
}

void MainComponent::saveBackgroundPrefs()
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("path", backgroundPath);
    o->setProperty ("opacity", (double) backgroundLayer.getOpacity());
    saveStore.storeKey (backgroundKey, juce::var (o));
}

void MainComponent::setBackgroundOpacity (double opacity)
{
    // Each change is saved at once, together with the current path.
    backgroundLayer.setOpacity ((float) opacity);
    saveBackgroundPrefs();
}

void MainComponent::chooseBackground()
{
    chooseOneFile (dialogs, "Choose a background image or GIF", "*.png;*.jpg;*.jpeg;*.bmp;*.gif",
                   [this] (const juce::File& file) { backgroundChosen (file); });
}

void MainComponent::backgroundChosen (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // loadFromFile returns an error text, empty on success, and that text decides what the label
    // shows.
    const auto error = backgroundLayer.loadFromFile (path);
    // Kept even when it does not decode: the next start tries it again.
    backgroundPath = path;
    settingsContent->backgroundLabel.setText (error.isNotEmpty() ? error : "Background: " + backgroundLayer.getFileName(),
                                              juce::dontSendNotification);
    saveBackgroundPrefs();
}

void MainComponent::clearBackground()
{
    // Clearing the layer and the path before saving makes the save store an empty path.
    backgroundLayer.clear();
    backgroundPath.clear();
    settingsContent->backgroundLabel.setText ("No background set.", juce::dontSendNotification);
    saveBackgroundPrefs();
}

//==============================================================================
void MainComponent::wireAppearanceSettings()
{
    auto& page = *settingsContent;
    // The page reads state through these getters, so each call sees the current value rather than
    // a copy.
    page.startupSoundEnabled = [this] { return startupSoundEnabled; };
    page.onStartupSoundToggled = [this] (bool on) { setStartupSoundEnabled (on); };
    page.onChooseStartupSound = [this] { chooseStartupSound(); };

    page.backgroundOpacity = [this] { return (double) backgroundLayer.getOpacity(); };
    page.onBackgroundOpacityChanged = [this] (double opacity) { setBackgroundOpacity (opacity); };
    page.onLoadBackground = [this] { chooseBackground(); };
    page.onClearBackground = [this] { clearBackground(); };

    page.richPresenceEnabled = [this] { return richPresenceEnabled; };
    // As with the App Mod setter, the toggle saves the prefs straight after applying the change.
    page.onRichPresenceToggled = [this] (bool on)
    {
        setRichPresenceEnabled (on);
        saveDiscordRpcPrefs();
    };
}

void MainComponent::showAppearanceStatus()
{
    auto& page = *settingsContent;
    page.startupSoundLabel.setText (startupSoundText (startupSoundBuffer.get() != nullptr, startupSoundPath),
                                    juce::dontSendNotification);
    // The background counts as shown only when the layer holds frames, so a stored path that
    // failed to decode shows the no-background text.
    page.backgroundLabel.setText (backgroundLayer.getFrames().empty()
                                      ? juce::String (noBackgroundText)
                                      : "Background: " + backgroundLayer.getFileName(),
                                  juce::dontSendNotification);
}
