/*
 * Keeps the rich-presence switch and the background picture in step with their saved keys in
 * SaveStore and with the Settings page. load() reads each key's staged copy once, start() hands
 * the saved picture to the layer, and attach() connects the page's rows. After that, every change
 * from the page is applied at once and saved again through storeKey. Background decodes report
 * back through callbacks that hold a weak reference, so a decode that ends after these settings
 * are gone does nothing.
 */
#include "App/PresenceAndBackgroundSettings.h"

#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "App/SettingsPage.h"
#include "Services/DiscordRichPresence.h"
#include "Themes/BackgroundLayer.h"
#include "UI/DialogHost.h"

#include <utility>

namespace tezmo
{

namespace
{
    // Keys of SaveStore, whose routes send discordRpc to the behaviour prefs file and background
    // to the UI prefs file.
    const char* const discordRpcKey = "discordRpc";
    const char* const backgroundKey = "background";

    const char* const noBackgroundText = "No background set - any static image or an animated GIF works.";
    const char* const loadingBackgroundText = "Loading background...";

    // The staged document when it is a JSON object, else nothing (defaults stay).
    juce::DynamicObject* stagedObject (const juce::File& staged, juce::var& holder)
    {
        // The pointer returned below stays valid only while holder keeps the object, so callers
        // pass a var that outlives its use.
        holder = staged.existsAsFile() ? loadJsonObject (staged) : juce::var();
        return holder.getDynamicObject();
    }

    juce::File workingFile (const juce::String& path)
    {
        // A relative saved path such as "bg/a.png" resolves to that file under the current working
        // directory.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // One existing file from the window's chooser; nothing happens on a cancel or a result that
    // is no file.
    void chooseOneFile (ui::DialogHost& dialogs, const juce::String& title, const juce::String& patterns,
                        std::function<void (const juce::File&)> onChosen)
    {
        // No starting folder is given, and only files can be picked, not folders.
        dialogs.chooseFile (title, {}, patterns,
                            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [onChosen = std::move (onChosen)] (const juce::Array<juce::File>& chosen)
                            {
                                // Only the first pick is used.
                                if (! chosen.isEmpty() && chosen.getFirst().existsAsFile())
                                    onChosen (chosen.getFirst());
                            });
    }
}

PresenceAndBackgroundSettings::PresenceAndBackgroundSettings (SaveStore& storeToUse, ui::BackgroundLayer& backgroundToUse,
                                                              ui::DialogHost& dialogsToUse, DiscordRichPresence& richPresenceToUse)
    : store (storeToUse), background (backgroundToUse), dialogs (dialogsToUse), richPresence (richPresenceToUse)
{
}

void PresenceAndBackgroundSettings::load()
{
    // Handed to the presence client at the window's start.
    juce::var json;
    richPresenceFile = store.exportKey (discordRpcKey);
    // Presence is on by default: with no staged file, a non-object document or no "enabled"
    // property.
    richPresenceEnabled = true;
    if (auto* o = stagedObject (richPresenceFile, json))
        richPresenceEnabled = o->hasProperty ("enabled") ? (bool) o->getProperty ("enabled") : true;

    backgroundFile = store.exportKey (backgroundKey);
    // Reusing json releases the presence document, which is no longer read here.
    auto* o = stagedObject (backgroundFile, json);
    if (o == nullptr)
        return;

    const auto path = o->getProperty ("path").toString();
    // A background object with no opacity property gets 0.5.
    background.setOpacity (o->hasProperty ("opacity") ? (float) (double) o->getProperty ("opacity") : 0.5f);

    // A path whose file has gone is dropped at the next save.
    const auto file = workingFile (path);
    if (path.isNotEmpty() && file.existsAsFile())
    {
        savedBackground = file.getFullPathName();
        backgroundPath = savedBackground;
    }
}

void PresenceAndBackgroundSettings::start()
{
    if (savedBackground.isEmpty())
        return;
    // std::exchange empties savedBackground, so a second start() loads nothing.
    background.load (std::exchange (savedBackground, {}),
                     [self = juce::WeakReference<PresenceAndBackgroundSettings> (this)] (const juce::String&)
                     {
                         if (auto* settings = self.get())
                             settings->showStatus();
                     });
    // Called now as well, so the label shows the loading text until the callback replaces it.
    showStatus();
}

void PresenceAndBackgroundSettings::attach (ui::SettingsPage& settingsPage)
{
    page = &settingsPage;
    // Returns the opacity converted the same way saveBackground writes it.
    settingsPage.backgroundOpacity = [this] { return jsonDoubleOfFloat (background.getOpacity()); };
    settingsPage.onBackgroundOpacityChanged = [this] (double opacity) { setBackgroundOpacity (opacity); };
    settingsPage.onLoadBackground = [this] { chooseBackground(); };
    settingsPage.onClearBackground = [this] { clearBackground(); };

    settingsPage.richPresenceEnabled = [this] { return richPresenceEnabled; };
    // setRichPresenceEnabled leaves saving to its caller, so a toggle both applies the choice and
    // saves it.
    settingsPage.onRichPresenceToggled = [this] (bool on)
    {
        setRichPresenceEnabled (on);
        saveRichPresenceChoice();
    };
}

void PresenceAndBackgroundSettings::showStatus()
{
    if (page == nullptr)
        return;
    // Loading is checked first, so a picture still decoding shows the loading text even when the
    // layer has no frames yet.
    page->backgroundLabel.setText (background.isLoading()          ? juce::String (loadingBackgroundText)
                                   : background.getFrames().empty() ? juce::String (noBackgroundText)
                                                                    : "Background: " + background.getFileName(),
                                   juce::dontSendNotification);
}

//==============================================================================
void PresenceAndBackgroundSettings::setRichPresenceEnabled (bool on)
{
    richPresenceEnabled = on;
    richPresence.setEnabled (on);
}

void PresenceAndBackgroundSettings::saveRichPresenceChoice()
{
    // The whole key is replaced by a one-property object on each save.
    auto* o = new juce::DynamicObject();
    o->setProperty ("enabled", richPresenceEnabled);
    store.storeKey (discordRpcKey, juce::var (o));
}

//==============================================================================
void PresenceAndBackgroundSettings::saveBackground()
{
    // Path and opacity are saved together, so changing either one rewrites both. An empty path is
    // read back by load() as no background.
    auto* o = new juce::DynamicObject();
    o->setProperty ("path", backgroundPath);
    o->setProperty ("opacity", jsonDoubleOfFloat (background.getOpacity()));
    store.storeKey (backgroundKey, juce::var (o));
}

void PresenceAndBackgroundSettings::setBackgroundOpacity (double opacity)
{
    // Every opacity change from the page is applied, reported to listeners and saved, one save per
    // call.
    background.setOpacity ((float) opacity);
    if (onOpacityChanged)
        onOpacityChanged();
    saveBackground();
}

void PresenceAndBackgroundSettings::chooseBackground()
{
    chooseOneFile (dialogs, "Choose a background image or GIF", "*.png;*.jpg;*.jpeg;*.bmp;*.gif",
                   [this] (const juce::File& file) { backgroundChosen (file); });
}

void PresenceAndBackgroundSettings::backgroundChosen (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // Clearing it keeps a later start() from loading the older saved picture over this choice.
    savedBackground.clear();
    // The layer's message once the picture has arrived; the settings may have gone by then.
    background.load (path, [self = juce::WeakReference<PresenceAndBackgroundSettings> (this)] (const juce::String& error)
                     {
                         auto* settings = self.get();
                         if (settings == nullptr || settings->page == nullptr)
                             return;
                         // Unlike start()'s callback, this one shows the layer's error text.
                         settings->page->backgroundLabel.setText (error.isNotEmpty() ? error
                                                                                     : "Background: " + settings->background.getFileName(),
                                                                  juce::dontSendNotification);
                     });
    // Kept even when it does not decode: the next start tries it again.
    backgroundPath = path;
    showStatus();
    saveBackground();
}

void PresenceAndBackgroundSettings::clearBackground()
{
    // A decode still running is stopped and its picture never shown.
    background.clear();
    // Without this, a later start() would bring back the picture the user cleared.
    savedBackground.clear();
    backgroundPath.clear();
    if (page != nullptr)
        page->backgroundLabel.setText ("No background set.", juce::dontSendNotification);
    saveBackground();
}

} // namespace tezmo
