/*
 * Loads, shows and saves three Settings groups (the startup sound, the rich-presence choice and
 * the background), each as a JSON object under its own store key. load reads each group's staged
 * file once and falls back to defaults when a file is missing or is not an object. It also decodes
 * the startup sound into the buffer the audio thread reads. Each setter changes its state and then
 * rewrites its whole group, so a saved object always holds every field of that group. Every write
 * to the page's labels is skipped until attach has set the page.
 */
#include "App/AppearanceSettings.h"

#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "App/SettingsPage.h"
#include "Platform/FileNames.h"
#include "Services/DiscordRichPresence.h"
#include "Soundboard/AudioFileLoader.h"
#include "Themes/BackgroundLayer.h"
#include "UI/DialogHost.h"

namespace tezmo
{

namespace
{
    // One store key per group: exportKey gives the group's staged file to read, and storeKey
    // commits a new object.
    const char* const startupSoundKey = "startupSound";
    const char* const discordRpcKey = "discordRpc";
    const char* const backgroundKey = "background";

    const char* const noStartupSoundText = "No startup sound file found, pick any audio file below.";
    const char* const noBackgroundText = "No background set - any static image or an animated GIF works.";

    // The staged document when it is a JSON object, else nothing (defaults stay).
    juce::DynamicObject* stagedObject (const juce::File& staged, juce::var& holder)
    {
        // The returned pointer lives inside holder, so it is valid only until holder is
        // reassigned; load reuses one var for all three groups and finishes with each object
        // before reading the next.
        holder = staged.existsAsFile() ? loadJsonObject (staged) : juce::var();
        return holder.getDynamicObject();
    }

    juce::File workingFile (const juce::String& path)
    {
        // JUCE's getChildFile returns an absolute path unchanged, so saved full paths and relative
        // paths both resolve here.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // One existing file from the window's chooser; nothing happens on a cancel or a result that
    // is no file.
    void chooseOneFile (ui::DialogHost& dialogs, const juce::String& title, const juce::String& patterns,
                        std::function<void (const juce::File&)> onChosen)
    {
        dialogs.chooseFile (title, {}, patterns,
                            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [onChosen = std::move (onChosen)] (const juce::Array<juce::File>& chosen)
                            {
                                // A cancelled chooser gives an empty array; the existence check
                                // also drops a chosen path that is not a regular file.
                                if (! chosen.isEmpty() && chosen.getFirst().existsAsFile())
                                    onChosen (chosen.getFirst());
                            });
    }

    juce::String startupSoundText (bool decoded, const juce::String& path)
    {
        return decoded ? "Startup sound: " + platform::fileNameOf (path) : juce::String (noStartupSoundText);
    }
}

AppearanceSettings::AppearanceSettings (SaveStore& storeToUse, ui::BackgroundLayer& backgroundToUse,
                                        ui::DialogHost& dialogsToUse, DiscordRichPresence& richPresenceToUse)
    : store (storeToUse), background (backgroundToUse), dialogs (dialogsToUse), richPresence (richPresenceToUse)
{
}

void AppearanceSettings::load()
{
    startupSoundFile = store.exportKey (startupSoundKey);
    // Default before reading: assets/windows_95.mp3 under the working folder, replaced only by a
    // non-empty path in the staged object.
    startupSoundPath = workingFile ("assets").getChildFile ("windows_95.mp3").getFullPathName();
    juce::var json;
    if (auto* o = stagedObject (startupSoundFile, json))
    {
        // A missing "enabled" means on, and so does a staged file that is not a JSON object, since
        // the default above stays.
        startupSoundEnabled = o->hasProperty ("enabled") ? (bool) o->getProperty ("enabled") : true;
        const auto path = o->getProperty ("path").toString();
        if (path.isNotEmpty())
            startupSoundPath = workingFile (path).getFullPathName();
    }
    // Decoded whether or not the sound is enabled; playStartupSound is the one that checks the
    // flag.
    decodeStartupSound();

    // Handed to the presence client once the window is built.
    richPresenceFile = store.exportKey (discordRpcKey);
    // Reset to on before reading, so a missing or malformed file leaves presence enabled.
    richPresenceEnabled = true;
    if (auto* o = stagedObject (richPresenceFile, json))
        richPresenceEnabled = o->hasProperty ("enabled") ? (bool) o->getProperty ("enabled") : true;

    backgroundFile = store.exportKey (backgroundKey);
    auto* o = stagedObject (backgroundFile, json);
    // Without a staged object the background keeps its current opacity and loads no picture.
    if (o == nullptr)
        return;

    const auto path = o->getProperty ("path").toString();
    // The var is read as a double and then narrowed to float; a missing opacity gives 0.5. The
    // opacity applies even when the path below is empty or its file is gone.
    background.setOpacity (o->hasProperty ("opacity") ? (float) (double) o->getProperty ("opacity") : 0.5f);

    // A path whose file has gone is dropped at the next save.
    const auto file = workingFile (path);
    if (path.isNotEmpty() && file.existsAsFile())
    {
        background.loadFromFile (file.getFullPathName());
        backgroundPath = file.getFullPathName();
    }
}

void AppearanceSettings::attach (ui::SettingsPage& settingsPage)
{
    // Until this is set, showStatus and the pick and clear handlers leave the labels untouched.
    page = &settingsPage;
    settingsPage.startupSoundEnabled = [this] { return startupSoundEnabled; };
    settingsPage.onStartupSoundToggled = [this] (bool on) { setStartupSoundEnabled (on); };
    settingsPage.onChooseStartupSound = [this] { chooseStartupSound(); };

    settingsPage.backgroundOpacity = [this] { return (double) background.getOpacity(); };
    settingsPage.onBackgroundOpacityChanged = [this] (double opacity) { setBackgroundOpacity (opacity); };
    settingsPage.onLoadBackground = [this] { chooseBackground(); };
    settingsPage.onClearBackground = [this] { clearBackground(); };

    settingsPage.richPresenceEnabled = [this] { return richPresenceEnabled; };
    settingsPage.onRichPresenceToggled = [this] (bool on)
    {
        // setRichPresenceEnabled leaves saving to its caller, so this row saves here; the other
        // rows' setters save by themselves.
        setRichPresenceEnabled (on);
        saveRichPresenceChoice();
    };
}

void AppearanceSettings::showStatus()
{
    if (page == nullptr)
        return;
    // The sound counts as found only when a buffer was decoded, so an unreadable path also shows
    // the not-found text.
    page->startupSoundLabel.setText (startupSoundText (startupSoundBuffer.get() != nullptr, startupSoundPath),
                                     juce::dontSendNotification);
    // The status follows the layer's frames, not backgroundPath: a kept path whose file failed to
    // load shows no background.
    page->backgroundLabel.setText (background.getFrames().empty() ? juce::String (noBackgroundText)
                                                                  : "Background: " + background.getFileName(),
                                   juce::dontSendNotification);
}

//==============================================================================
void AppearanceSettings::decodeStartupSound()
{
    // Formats are registered on the first decode only; later picks reuse them.
    if (startupSoundFormats.getNumKnownFormats() == 0)
        startupSoundFormats.registerBasicFormats();

    workingFile ("assets").createDirectory();

    // A sound that cannot be read, or not held in memory, leaves nothing to play.
    const auto file = workingFile (startupSoundPath);
    // The buffer is always replaced: an empty or missing path sets nullptr, so a sound decoded
    // earlier does not stay playable.
    startupSoundBuffer.set (startupSoundPath.isNotEmpty() && file.existsAsFile()
                                ? loadAudioFile44k (file, startupSoundFormats)
                                : nullptr);
}

void AppearanceSettings::playStartupSound()
{
    // Position before the flag: the audio thread never starts the sound from a stale position.
    if (startupSoundEnabled && startupSoundBuffer.get() != nullptr)
    {
        startupSoundPosition.store (0);
        startupSoundPlaying.store (true);
    }
}

void AppearanceSettings::saveStartupSound()
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("enabled", startupSoundEnabled);
    o->setProperty ("path", startupSoundPath);
    // The var holds the reference-counted DynamicObject and owns it from here; the path is written
    // as the full path held in memory.
    store.storeKey (startupSoundKey, juce::var (o));
}

void AppearanceSettings::setStartupSoundEnabled (bool on)
{
    startupSoundEnabled = on;
    saveStartupSound();
}

void AppearanceSettings::chooseStartupSound()
{
    chooseOneFile (dialogs, "Choose a startup sound", "*.wav;*.aiff;*.flac;*.ogg;*.mp3",
                   [this] (const juce::File& file) { startupSoundChosen (file); });
}

void AppearanceSettings::startupSoundChosen (const juce::File& file)
{
    startupSoundPath = file.getFullPathName();
    decodeStartupSound();
    // The path is kept even when it does not decode: the next start tries it again.
    if (page != nullptr)
        page->startupSoundLabel.setText (startupSoundBuffer.get() != nullptr
                                             ? startupSoundText (true, startupSoundPath)
                                             : juce::String ("Couldn't decode that file, try a different one."),
                                         juce::dontSendNotification);
    saveStartupSound();
}

//==============================================================================
void AppearanceSettings::setRichPresenceEnabled (bool on)
{
    richPresenceEnabled = on;
    richPresence.setEnabled (on);
}

void AppearanceSettings::saveRichPresenceChoice()
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("enabled", richPresenceEnabled);
    // Only "enabled" is written; load treats a missing one as on.
    store.storeKey (discordRpcKey, juce::var (o));
}

//==============================================================================
void AppearanceSettings::saveBackground()
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("path", backgroundPath);
    // The opacity is read back from the layer, so the value saved is the one the layer holds after
    // its own set.
    o->setProperty ("opacity", (double) background.getOpacity());
    store.storeKey (backgroundKey, juce::var (o));
}

void AppearanceSettings::setBackgroundOpacity (double opacity)
{
    background.setOpacity ((float) opacity);
    saveBackground();
}

void AppearanceSettings::chooseBackground()
{
    chooseOneFile (dialogs, "Choose a background image or GIF", "*.png;*.jpg;*.jpeg;*.bmp;*.gif",
                   [this] (const juce::File& file) { backgroundChosen (file); });
}

void AppearanceSettings::backgroundChosen (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // An empty error string means the file loaded; otherwise the error text replaces the status
    // line.
    const auto error = background.loadFromFile (path);
    // Kept even when it does not decode: the next start tries it again.
    backgroundPath = path;
    if (page != nullptr)
        page->backgroundLabel.setText (error.isNotEmpty() ? error : "Background: " + background.getFileName(),
                                       juce::dontSendNotification);
    saveBackground();
}

void AppearanceSettings::clearBackground()
{
    background.clear();
    backgroundPath.clear();
    if (page != nullptr)
        page->backgroundLabel.setText ("No background set.", juce::dontSendNotification);
    // An empty path is saved together with the current opacity; at load this restores the opacity
    // and loads no picture.
    saveBackground();
}

} // namespace tezmo
