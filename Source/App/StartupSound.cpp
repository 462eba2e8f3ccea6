/*
 * Reads the startup sound's settings, decodes the sound, lets it play and saves changes. load
 * reads the staged file for the "startupSound" key, starting from the default asset path and
 * enabled set to true, then decodes into the buffer the audio thread reads. attach connects the
 * settings page's callbacks to setEnabled and choose, and chosen replaces the path, decodes again
 * and saves. play only starts anything once decode has filled the buffer.
 */
#include "App/StartupSound.h"

#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "App/SettingsPage.h"
#include "Platform/FileNames.h"
#include "Soundboard/AudioFileLoader.h"
#include "UI/DialogHost.h"

namespace tezmo
{

namespace
{
    const char* const startupSoundKey = "startupSound";
    const char* const noStartupSoundText = "No startup sound file found, pick any audio file below.";

    // A relative path is resolved against the current working directory, not the application's
    // folder.
    juce::File workingFile (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    juce::String statusText (bool decoded, const juce::String& path)
    {
        return decoded ? "Startup sound: " + platform::fileNameOf (path) : juce::String (noStartupSoundText);
    }
}

StartupSound::StartupSound (SaveStore& storeToUse, ui::DialogHost& dialogsToUse)
    : store (storeToUse), dialogs (dialogsToUse)
{
}

void StartupSound::load()
{
    stagedFile = store.exportKey (startupSoundKey);
    // The default is set first, so a saved file without a usable path keeps it.
    path = workingFile ("assets").getChildFile ("windows_95.mp3").getFullPathName();
    // Missing, unreadable or not an object: the defaults stay.
    const auto json = stagedFile.existsAsFile() ? loadJsonObject (stagedFile) : juce::var();
    if (auto* o = json.getDynamicObject())
    {
        // A missing "enabled" gives true, the same as the member's default.
        enabled = o->hasProperty ("enabled") ? (bool) o->getProperty ("enabled") : true;
        const auto saved = o->getProperty ("path").toString();
        if (saved.isNotEmpty())
            path = workingFile (saved).getFullPathName();
    }
    decode();
}

void StartupSound::attach (ui::SettingsPage& settingsPage)
{
    page = &settingsPage;
    // These lambdas capture this, so this object must outlive the page's use of them.
    settingsPage.startupSoundEnabled = [this] { return enabled; };
    settingsPage.onStartupSoundToggled = [this] (bool on) { setEnabled (on); };
    settingsPage.onChooseStartupSound = [this] { choose(); };
}

void StartupSound::showStatus()
{
    // Before attach there is no page, and this does nothing.
    if (page != nullptr)
        page->startupSoundLabel.setText (statusText (buffer.get() != nullptr, path), juce::dontSendNotification);
}

void StartupSound::decode()
{
    // Formats are registered on the first decode only; later decodes reuse them.
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    workingFile ("assets").createDirectory();

    // A sound that cannot be read, or not held in memory, leaves nothing to play.
    const auto file = workingFile (path);
    // An empty path or a missing file stores nullptr, and play then does nothing.
    buffer.set (path.isNotEmpty() && file.existsAsFile() ? loadAudioFile44k (file, formats) : nullptr);
}

void StartupSound::play()
{
    // Position before the flag: the audio thread never starts the sound from a stale position.
    if (enabled && buffer.get() != nullptr)
    {
        // Playing again while the sound is already playing restarts it from sample 0.
        position.store (0);
        playing.store (true);
    }
}

void StartupSound::save()
{
    auto* o = new juce::DynamicObject();
    // The same property names load reads, so a saved group reads back as written.
    o->setProperty ("enabled", enabled);
    o->setProperty ("path", path);
    store.storeKey (startupSoundKey, juce::var (o));
}

void StartupSound::setEnabled (bool on)
{
    enabled = on;
    // Each toggle is saved and committed immediately.
    save();
}

void StartupSound::choose()
{
    // Nothing happens on a cancel or a result that is no file.
    dialogs.chooseFile ("Choose a startup sound", {}, "*.wav;*.aiff;*.flac;*.ogg;*.mp3",
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        [this] (const juce::Array<juce::File>& picked)
                        {
                            // Only the first picked file is used.
                            if (! picked.isEmpty() && picked.getFirst().existsAsFile())
                                chosen (picked.getFirst());
                        });
}

void StartupSound::chosen (const juce::File& file)
{
    // The path is replaced before decoding, so a file that fails to decode still becomes the saved
    // path.
    path = file.getFullPathName();
    decode();
    // The path is kept even when it does not decode: the next start tries it again.
    if (page != nullptr)
        page->startupSoundLabel.setText (buffer.get() != nullptr ? statusText (true, path)
                                                                 : juce::String ("Couldn't decode that file, try a different one."),
                                         juce::dontSendNotification);
    save();
}

} // namespace tezmo
