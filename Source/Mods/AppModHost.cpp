#include "Mods/AppModHost.h"

#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "Platform/RegularFiles.h"
#include "Platform/SafeFiles.h"
#include "UI/ToastHost.h"

#include <cstring>
#include <unordered_set>

namespace tezmo
{

AppModHost* currentAppModHost = nullptr;
AppMod* currentAppMod = nullptr;

namespace
{
    /** Marks the mod as calling for the length of one call into it. */
    struct CallingMod
    {
        explicit CallingMod (AppMod& mod) noexcept { currentAppMod = &mod; }
        ~CallingMod() { currentAppMod = nullptr; }
    };

    // Mods are meant to call the host only from inside their own calls. A call from a thread of
    // their own would otherwise touch the interface (and the unlocked mod lists) off the message
    // thread.
    bool onMessageThread()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr && mm->isThisTheMessageThread();
    }

    AppModHost* callableHost()
    {
        return onMessageThread() ? currentAppModHost : nullptr;
    }

    AppMod* callingMod()
    {
        return onMessageThread() && currentAppModHost != nullptr ? currentAppMod : nullptr;
    }

    // Texts from a mod are taken byte by byte (ISO-8859-1); null reads as empty.
    juce::String textFromMod (const char* text)
    {
        return text == nullptr ? juce::String() : readModText (text, std::strlen (text));
    }

    // Texts to a mod are UTF-8, cut to dstLen - 1 bytes and always ended by a NUL.
    void copyOut (const juce::String& text, char* dst, int32_t dstLen)
    {
        if (dst == nullptr || dstLen <= 0)
            return;
        const auto* utf8 = text.toRawUTF8();
        const size_t n = juce::jmin (std::strlen (utf8), (size_t) dstLen - 1);
        std::memcpy (dst, utf8, n);
        dst[n] = 0;
    }

    void copyFromMember (const std::function<juce::String()> AppModHost::* member, char* dst, int32_t dstLen)
    {
        juce::String text;
        if (auto* host = callableHost(); host != nullptr && host->*member)
            text = (host->*member)();
        copyOut (text, dst, dstLen);
    }

    template <typename Member, typename... Args>
    void callMember (Member AppModHost::* member, Args&&... args)
    {
        if (auto* host = callableHost(); host != nullptr && host->*member)
            (host->*member) (std::forward<Args> (args)...);
    }

    //==============================================================================
    // The host functions, in table order.
    void hostGetAppVersion (char* dst, int32_t dstLen) { copyFromMember (&AppModHost::getAppVersion, dst, dstLen); }
    void hostGetCurrentTab (char* dst, int32_t dstLen) { copyFromMember (&AppModHost::getCurrentTab, dst, dstLen); }
    void hostCheckForUpdates() { callMember (&AppModHost::checkForUpdates); }
    void hostSwitchTab (const char* tabName) { callMember (&AppModHost::switchTab, textFromMod (tabName)); }
    void hostShowMessage (const char* text) { callMember (&AppModHost::showMessage, textFromMod (text)); }
    void hostRequestQuit() { callMember (&AppModHost::requestQuit); }

    uint8_t hostQuery (const char* method, const char* args, char* dst, int32_t dstLen)
    {
        auto* host = callableHost();
        if (host == nullptr || ! host->query)
            return 0;
        const auto result = host->query (textFromMod (method), textFromMod (args));
        if (result.isEmpty())
            return 0;
        copyOut (result, dst, dstLen);
        return 1;
    }

    uint8_t addControl (int32_t id, const char* label, const char* tooltip, bool isToggle, bool state)
    {
        auto* mod = callingMod();
        if (mod == nullptr || (int) mod->controls.size() >= AppModHost::maxControls)
            return 0;
        mod->controls.push_back ({ id, textFromMod (label), textFromMod (tooltip), isToggle, state });
        return 1;
    }

    uint8_t hostAddButton (int32_t id, const char* label, const char* tooltip)
    {
        return addControl (id, label, tooltip, false, false);
    }

    uint8_t hostAddToggle (int32_t id, const char* label, const char* tooltip, uint8_t initialState)
    {
        return addControl (id, label, tooltip, true, initialState != 0);
    }

    uint8_t hostRegisterHotkey (int32_t id, const char* key, const char* label)
    {
        auto* mod = callingMod();
        if (mod == nullptr)
            return 0;
        const auto keyText = textFromMod (key).trim().toLowerCase();
        if (keyText.isEmpty())
            return 0;
        for (const auto& listed : currentAppModHost->mods)
            for (const auto& hotkey : listed->hotkeys)
                if (hotkey.key == keyText)
                    return 0;
        mod->hotkeys.push_back ({ id, keyText, textFromMod (label) });
        return 1;
    }

    void uiChanged()
    {
        if (currentAppModHost->onUiChanged)
            currentAppModHost->onUiChanged();
    }

    void hostSetToggle (int32_t id, uint8_t state)
    {
        auto* mod = callingMod();
        if (mod == nullptr)
            return;
        for (auto& control : mod->controls)
        {
            if (control.isToggle && control.id == id)
            {
                control.state = state != 0;
                uiChanged();
                return;
            }
        }
    }

    uint8_t hostAddCanvas (int32_t id, const char* title, int32_t width, int32_t height, uint8_t takesOverMainView)
    {
        auto* mod = callingMod();
        if (mod == nullptr || (int) mod->canvases.size() >= AppModHost::maxCanvases)
            return 0;
        const bool takesOver = takesOverMainView != 0;
        if (takesOver)
            for (const auto& canvas : mod->canvases)
                if (canvas.takesOverMainView)
                    return 0;

        AppModCanvas canvas;
        canvas.id = id;
        canvas.title = textFromMod (title);
        if (canvas.title.isEmpty())
            canvas.title = "Canvas " + juce::String (id);
        canvas.width = juce::jmax ((int) width, AppModHost::minCanvasSize);
        canvas.height = juce::jmax ((int) height, AppModHost::minCanvasSize);
        canvas.takesOverMainView = takesOver;
        canvas.paint = mod->module.find<TezmoAppModCanvasPaintFn> ("tezmo_appmod_canvas_paint");
        canvas.resized = mod->module.find<TezmoAppModCanvasResizedFn> ("tezmo_appmod_canvas_resized");
        canvas.mouse = mod->module.find<TezmoAppModCanvasMouseFn> ("tezmo_appmod_canvas_mouse");
        canvas.key = mod->module.find<TezmoAppModCanvasKeyFn> ("tezmo_appmod_canvas_key");
        mod->canvases.push_back (canvas);
        return 1;
    }

    float clampToSlider (const AppModSlider& slider, float value)
    {
        return value < slider.min ? slider.min : juce::jmin (slider.max, value);
    }

    uint8_t hostAddSlider (int32_t id, const char* label, const char* tooltip, float minValue, float maxValue,
                           float step, float initial)
    {
        auto* mod = callingMod();
        if (mod == nullptr || (int) mod->sliders.size() >= AppModHost::maxSliders)
            return 0;
        AppModSlider slider;
        slider.id = id;
        slider.label = textFromMod (label);
        slider.tooltip = textFromMod (tooltip);
        slider.min = minValue;
        slider.max = juce::jmax (maxValue, minValue);
        slider.step = juce::jmax (step, 0.0f);
        slider.value = clampToSlider (slider, initial);
        mod->sliders.push_back (slider);
        return 1;
    }

    void hostSetSlider (int32_t id, float value)
    {
        auto* mod = callingMod();
        if (mod == nullptr)
            return;
        for (auto& slider : mod->sliders)
        {
            if (slider.id == id)
            {
                slider.value = clampToSlider (slider, value);
                uiChanged();
                return;
            }
        }
    }

    // A setting key as the mod gave it; the empty key names nothing.
    bool settingKey (const char* key, juce::String& out)
    {
        out = textFromMod (key);
        return out.isNotEmpty();
    }

    uint8_t hostGetSetting (const char* key, char* dst, int32_t dstLen)
    {
        auto* mod = callingMod();
        juce::String name;
        if (mod == nullptr || key == nullptr || ! settingKey (key, name))
            return 0;
        currentAppModHost->loadSettings (*mod);
        const auto* value = mod->settings != nullptr ? mod->settings->find (name) : nullptr;
        if (value == nullptr)
            return 0;
        copyOut (value->toString(), dst, dstLen);
        return 1;
    }

    void hostSetSetting (const char* key, const char* value)
    {
        auto* mod = callingMod();
        juce::String name;
        if (mod == nullptr || key == nullptr || ! settingKey (key, name))
            return;
        currentAppModHost->loadSettings (*mod);
        currentAppModHost->setSetting (*mod, name, textFromMod (value));
    }

    uint8_t hostReserved()
    {
        auto* host = callableHost();
        return host != nullptr && host->reservedFlag && host->reservedFlag() ? 1 : 0;
    }

    void hostReloadAllMods() { callMember (&AppModHost::reloadAllMods); }
}

//==============================================================================
namespace
{
    juce::String capText()
    {
        return juce::String (maxSaveFileBytes / (1024 * 1024)) + " MB";
    }

    juce::String forMod (const AppMod& mod, const juce::String& text)
    {
        return "App Mod \"" + mod.getName() + "\" (" + mod.fileName + "): " + text;
    }

    juce::String listOfKeys (const juce::StringArray& keys)
    {
        constexpr int shown = 5;
        juce::StringArray quoted;
        for (int i = 0; i < juce::jmin (shown, keys.size()); ++i)
            quoted.add ("\"" + keys[i] + "\"");
        auto text = quoted.joinIntoString (", ");
        if (keys.size() > shown)
            text << " and " << (keys.size() - shown) << " more";
        return text;
    }

    // What a mod's settings file holds. A file that is there but cannot be read is reported, never
    // read as empty: written over, every setting in it would be lost. It is moved aside instead
    // (see AppModHost::saveSettings).
    struct SettingsOnDisk
    {
        JsonMembers::Ptr object; // an empty one for a missing file; null when unreadable
        juce::String problem;   // why it cannot be read, as the end of a sentence naming the file
    };

    SettingsOnDisk readSettingsFile (const juce::File& file)
    {
        auto problem = platform::FileReadProblem::none;
        const auto bytes = platform::readRegularFile (file, maxSaveFileBytes, &problem);
        if (! bytes.has_value())
        {
            if (problem == platform::FileReadProblem::missing && ! file.exists())
                return { new JsonMembers(), {} };
            if (problem == platform::FileReadProblem::tooLarge)
                return { {}, "is larger than " + capText() + ", more than tezmo reads" };
            if (problem == platform::FileReadProblem::notRegularFile)
                return { {}, "is not a regular file" };
            return { {}, "cannot be read" };
        }

        const auto text = decodeText (*bytes);
        if (text.trim().isEmpty())
            return { new JsonMembers(), {} };

        // JSON of another kind (an array, a number) holds no settings the host can read, but it is
        // still what the user had.
        auto parsed = parseJsonMembers (text);
        if (parsed == nullptr)
            return { {}, whyNotAJsonObject (text) };
        return { std::move (parsed), {} };
    }

    // The settings' size on one line, as the file is written.
    juce::int64 jsonBytesOf (const JsonMembers::Ptr& settings)
    {
        return jsonBytes (juce::var (settings.get()));
    }

    // The bytes of one member, "name":value, on one line.
    juce::int64 memberBytes (const juce::String& name, const juce::var& value)
    {
        return jsonBytes (name) + 1 + jsonBytes (value);
    }

    // The one-line size of an object of `bytes` bytes once name holds value. Only the member that
    // changes is measured, so a mod that sets a value on every tick does not pay for the others.
    juce::int64 bytesWith (const JsonMembers& object, juce::int64 bytes, const juce::String& name, const juce::var& value)
    {
        if (const auto* old = object.find (name))
            return bytes - jsonBytes (*old) + jsonBytes (value);
        // A member after the first follows a comma.
        return bytes + memberBytes (name, value) + (object.isEmpty() ? 0 : 1);
    }

    juce::int64 bytesWithout (const JsonMembers& object, juce::int64 bytes, const juce::String& name)
    {
        const auto* old = object.find (name);
        if (old == nullptr)
            return bytes;
        return bytes - memberBytes (name, *old) - (object.size() > 1 ? 1 : 0);
    }
}

//==============================================================================
AppModHost::AppModHost()
    : tellUser ([] (const juce::String& text) { ui::showFailureToast (text); })
{
    api.get_app_version = hostGetAppVersion;
    api.get_current_tab = hostGetCurrentTab;
    api.check_for_updates = hostCheckForUpdates;
    api.switch_tab = hostSwitchTab;
    api.show_message = hostShowMessage;
    api.request_quit = hostRequestQuit;
    api.query = hostQuery;
    api.add_button = hostAddButton;
    api.add_toggle = hostAddToggle;
    api.register_hotkey = hostRegisterHotkey;
    api.set_toggle = hostSetToggle;
    api.add_canvas = hostAddCanvas;
    api.add_slider = hostAddSlider;
    api.set_slider = hostSetSlider;
    api.get_setting = hostGetSetting;
    api.set_setting = hostSetSetting;
    api.reserved = hostReserved;
    api.reload_all_mods = hostReloadAllMods;
    api.end = nullptr;
}

AppModHost::~AppModHost()
{
    shutdownAll();
    // The mods are gone, but a marker left pointing here would send a late call into freed memory.
    if (currentAppModHost == this)
        currentAppModHost = nullptr;
}

void AppModHost::loadAll (const juce::File& modsFolder, const ModScanProgress& progress)
{
    shutdownAll();

    folder = modsFolder;
    folder.createDirectory();
    const auto settingsFolder = folder.getChildFile (".moddata");
    settingsFolder.createDirectory();
    platform::removeStaleTempFiles (settingsFolder); // of settings writes cut short by a kill

    // Each mod is listed as soon as it loads, so the next one's hotkeys are checked against it.
    scanModFolder<AppMod> (folder, progress, 0, [this] (const juce::File& file)
    {
        loadMod (file);
        return std::unique_ptr<AppMod>();
    });

    if (onUiChanged)
        onUiChanged();
}

void AppModHost::loadMod (const juce::File& library)
{
    auto mod = std::make_unique<AppMod>();
    if (! mod->module.open (library))
        return;

    auto getInfo = mod->module.find<TezmoAppModGetInfoFn> ("tezmo_appmod_get_info");
    auto init = mod->module.find<TezmoAppModInitFn> ("tezmo_appmod_init");
    mod->tick = mod->module.find<TezmoAppModTickFn> ("tezmo_appmod_tick");
    mod->onAction = mod->module.find<TezmoAppModOnActionFn> ("tezmo_appmod_on_action");
    mod->onSlider = mod->module.find<TezmoAppModOnSliderFn> ("tezmo_appmod_on_slider");
    mod->shutdown = mod->module.find<TezmoAppModShutdownFn> ("tezmo_appmod_shutdown");
    if (getInfo == nullptr || init == nullptr || mod->shutdown == nullptr)
        return;

    std::memset (&mod->info, 0, sizeof (mod->info));
    getInfo (&mod->info);
    if (mod->info.sdk_version != TEZMO_APPMOD_SDK_VERSION)
        return;

    mod->fileName = modFileName (library);
    mod->host = this;

    currentAppModHost = this;
    {
        const CallingMod calling (*mod);
        mod->initOk = init (&api) != 0;
    }

    // A rejected mod goes at once, without its shutdown, and with whatever it registered; what
    // it set is kept.
    if (mod->initOk)
        mods.push_back (std::move (mod));
    else if (! mod->unsavedSettingKeys.isEmpty())
        saveSettings (*mod, SaveStore::lockTimeoutMs);
}

void AppModHost::shutdownAll()
{
    for (auto& mod : mods)
        mod->shutdown();
    // Settings not yet written (set since the last periodic write, or whose write missed the
    // lock) are written now, before the mod and its settings go: waiting for the lock, within
    // the save store's bound.
    settingsWriter.stopTimer();
    writePendingSettings (SaveStore::lockTimeoutMs);
    for (auto& mod : mods)
        mod.reset();
    mods.clear();
}

void AppModHost::tickMods()
{
    // By index: a mod's call may append to nothing here, but the list is re-read every step.
    for (size_t i = 0; i < mods.size(); ++i)
    {
        auto& mod = *mods[i];
        if (mod.tick != nullptr)
        {
            const CallingMod calling (mod);
            mod.tick();
        }
    }
}

void AppModHost::runAction (AppMod& mod, int id, int value)
{
    if (mod.onAction == nullptr)
        return;
    const CallingMod calling (mod);
    mod.onAction (id, value);
}

bool AppModHost::handleHotkey (const juce::String& hotkeyText)
{
    for (auto& mod : mods)
    {
        for (const auto& hotkey : mod->hotkeys)
        {
            if (hotkey.key == hotkeyText)
            {
                runAction (*mod, hotkey.id, 0);
                return true;
            }
        }
    }
    return false;
}

void AppModHost::loadSettings (AppMod& mod)
{
    if (mod.settingsLoaded)
        return;

    mod.settings = new JsonMembers();
    // Without a folder (a mod loaded on its own) the settings live in memory only.
    if (folder != juce::File())
    {
        mod.settingsFile = folder.getChildFile (".moddata").getChildFile (mod.fileName + ".json");
        auto onDisk = readSettingsFile (mod.settingsFile);
        if (onDisk.problem.isEmpty())
        {
            mod.settings = onDisk.object;
        }
        else
        {
            mod.unreadableNotice = forMod (mod, "the settings file " + mod.settingsFile.getFullPathName() + " " + onDisk.problem
                                                    + "; the mod starts without the settings in it. The file is kept under "
                                                      "another name when the mod's settings are next saved.");
            juce::Logger::writeToLog (mod.unreadableNotice);
            if (tellUser)
                tellUser (mod.unreadableNotice);
        }
    }

    mod.settingsBytes = jsonBytesOf (mod.settings);
    mod.settingsLoaded = true;
}

bool AppModHost::setSetting (AppMod& mod, const juce::String& key, const juce::String& value)
{
    auto* object = mod.settings.get();
    if (object == nullptr)
        return false;

    const auto bytes = bytesWith (*object, mod.settingsBytes, key, value);
    const auto settingsName = mod.settingsFile != juce::File() ? "its settings file " + mod.settingsFile.getFullPathName()
                                                               : juce::String ("its settings");
    juce::String refusal;
    if (bytes > maxSaveFileBytes)
        refusal = settingsName + " would be larger than " + capText() + ", more than tezmo reads";
    else if (! object->contains (key) && object->size() >= maxJsonNames)
        refusal = settingsName + " holds " + juce::String (maxJsonNames) + " settings already, as many as tezmo reads back";

    if (refusal.isNotEmpty())
    {
        // A mod that sets a new key on every tick past the cap would otherwise fill the log.
        const auto line = forMod (mod, "setting \"" + key + "\" not saved: " + refusal + "; the settings saved before stay.");
        mod.refusalLog.write (key, line);
        tellRefusalOnce (mod, line);
        return false;
    }

    object->set (key, value);
    mod.settingsBytes = bytes;
    mod.unsavedSettingKeys.addIfNotAlreadyThere (key);
    if (mod.host != nullptr)
        mod.host->settingChanged();
    return true;
}

void AppModHost::tellRefusalOnce (AppMod& mod, const juce::String& line)
{
    // The mod's option simply stops being saved: the user hears of it once, the rest goes to the log.
    if (std::exchange (mod.refusalTold, true) || ! tellUser)
        return;
    tellUser (line + " Further settings of this mod that cannot be saved are told only in the log.");
}

void AppModHost::settingChanged()
{
    // Started once per batch, not restarted by each change, so a steady stream of changes is
    // written at the timer's pace.
    if (! settingsWriter.isTimerRunning())
        settingsWriter.startTimer (settingsWriteIntervalMs);
}

void AppModHost::SettingsWriter::timerCallback()
{
    // The message thread never waits for another instance's lock: a taken lock is tried again
    // at the next beat.
    if (host.writePendingSettings (0))
        stopTimer();
}

bool AppModHost::writePendingSettings (int lockWaitMs)
{
    bool allWritten = true;
    for (auto& mod : mods)
        if (! mod->unsavedSettingKeys.isEmpty())
            allWritten = saveSettings (*mod, lockWaitMs) && allWritten;
    return allWritten;
}

bool AppModHost::saveSettings (AppMod& mod, int lockWaitMs)
{
    auto* ours = mod.settings.get();
    if (mod.settingsFile == juce::File() || ours == nullptr || mod.settingsInMemoryOnly)
    {
        // Settings without a file live in memory only.
        mod.unsavedSettingKeys.clear();
        return true;
    }

    // Another instance in the same folder may run the same mod: without the lock and the merge,
    // each write would put back the whole object it read at load and drop the other's keys.
    const platform::InterProcessLock lock (SaveStore::lockFileFor (mod.settingsFile), lockWaitMs);
    if (! lock.isLocked())
        return false;

    // A file that cannot be read (cut short by a hand edit, or made unreadable since the load) is
    // moved aside, never written over: the user keeps what it held, and the mod's settings are
    // saved in its place.
    auto onDisk = readSettingsFile (mod.settingsFile);
    if (onDisk.problem.isNotEmpty())
    {
        const auto keptAs = platform::moveAsideWithoutReplacing (mod.settingsFile, ".unreadable");
        const auto what = "the settings file " + mod.settingsFile.getFullPathName() + " " + onDisk.problem;
        if (keptAs == juce::File())
        {
            const auto notSaved = forMod (mod, what + " and cannot be moved aside; it is left as it is, and this mod's "
                                                      "settings are kept only until it is unloaded.");
            juce::Logger::writeToLog (notSaved);
            if (tellUser)
                tellUser (notSaved);
            mod.settingsInMemoryOnly = true;
            mod.unsavedSettingKeys.clear();
            return true;
        }
        const auto kept = forMod (mod, what + "; it is kept as " + keptAs.getFullPathName() + ", and the mod's settings are saved anew.");
        juce::Logger::writeToLog (kept);
        // Said once, where it is now, in place of the word from the load when that still waits.
        ui::withdrawFailureToast (std::exchange (mod.unreadableNotice, {}));
        if (tellUser)
            tellUser (kept);
        onDisk = { new JsonMembers(), {} };
    }

    // The file's keys keep their places; keys known only here follow; changes made here win.
    const auto* disk = onDisk.object.get();
    JsonMembers::Ptr merged (new JsonMembers (*disk));
    const std::unordered_set<juce::String> unsaved (mod.unsavedSettingKeys.begin(), mod.unsavedSettingKeys.end());
    for (int i = 0; i < ours->size(); ++i)
        if (const auto& name = ours->getName (i); unsaved.count (name) > 0 || ! merged->contains (name))
            merged->set (name, ours->getValue (i));

    const auto tooMany = [&merged] { return merged->size() > maxJsonNames; };
    auto text = jsonFileText (juce::var (merged.get()), maxSaveFileBytes, {}, JsonLayout::oneLine);
    if (! text.has_value() || tooMany())
    {
        // The keys another instance wrote meanwhile take the settings past the cap (or past the
        // number of names tezmo reads): the changes made here give way, the latest first, until
        // they fit.
        auto bytes = jsonBytes (juce::var (merged.get()));
        juce::StringArray refused;
        for (int i = mod.unsavedSettingKeys.size(); --i >= 0 && (bytes > maxSaveFileBytes || tooMany());)
        {
            const auto& name = mod.unsavedSettingKeys[i];
            if (const auto* saved = disk->find (name))
            {
                bytes = bytesWith (*merged, bytes, name, *saved);
                merged->set (name, *saved);
            }
            else
            {
                bytes = bytesWithout (*merged, bytes, name);
                merged->remove (name);
            }
            refused.insert (0, name);
        }

        const auto line = forMod (mod, "settings " + listOfKeys (refused) + " not saved: with the settings another tezmo saved "
                                       "meanwhile, " + mod.settingsFile.getFullPathName() + " would be larger than " + capText()
                                       + " or hold more than " + juce::String (maxJsonNames) + " settings, more than tezmo reads.");
        juce::Logger::writeToLog (line);
        tellRefusalOnce (mod, line);
        text = jsonFileText (juce::var (merged.get()), maxSaveFileBytes, {}, JsonLayout::oneLine);
        if (! text.has_value() || tooMany())
        {
            // Only keys this instance read before and the file no longer has are left: the file
            // stays as it is, and so do the settings read from it.
            mod.settings = onDisk.object;
            mod.settingsBytes = jsonBytesOf (mod.settings);
            mod.unsavedSettingKeys.clear();
            return true;
        }
    }

    mod.settings = merged;
    mod.settingsBytes = (juce::int64) text->getNumBytesAsUTF8();
    // A failed write leaves the old file; the changed values stay in memory for the next write.
    if (! replaceFileWithText (mod.settingsFile, *text))
        return false;
    mod.unsavedSettingKeys.clear();
    return true;
}

juce::uint8* AppModHost::pixelBufferFor (size_t bytes)
{
    if (canvasPixels.size() < bytes)
        canvasPixels.resize (bytes, 0);
    return canvasPixels.data();
}

} // namespace tezmo
