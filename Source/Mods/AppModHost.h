#pragma once

#include <JuceHeader.h>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "App/CappedLog.h"
#include "App/JsonMembers.h"
#include "Mods/ModLibrary.h"
#include "Mods/SDK/TezmoAppModAPI.h"

namespace tezmo
{

/** A button (isToggle false) or toggle a mod added to its card. */
struct AppModControl
{
    int id = 0;
    juce::String label, tooltip;
    bool isToggle = false;
    bool state = false;
};

/** A hotkey a mod registered; `key` is the hotkey text, trimmed and lower-case. */
struct AppModHotkey
{
    int id = 0;
    juce::String key, label;
};

/** A rectangle of pixels the mod draws itself, with the canvas exports found when it was added
    (each null when the mod lacks it). */
struct AppModCanvas
{
    int id = 0;
    juce::String title;
    int width = 32, height = 32;
    bool takesOverMainView = false;
    TezmoAppModCanvasPaintFn paint = nullptr;
    TezmoAppModCanvasResizedFn resized = nullptr;
    TezmoAppModCanvasMouseFn mouse = nullptr;
    TezmoAppModCanvasKeyFn key = nullptr;
};

struct AppModSlider
{
    int id = 0;
    juce::String label, tooltip;
    float min = 0.0f, max = 0.0f, step = 0.0f, value = 0.0f;
};

class AppModHost;

/** One loaded App Mod. Its element lists are deques, so a record a panel refers to stays where it
    is when the mod adds more. Destroying it releases the library without calling shutdown. */
struct AppMod
{
    juce::String fileName;                // the library's file name, extension included
    AppModInfo info {};
    ModLibrary module;
    TezmoAppModTickFn tick = nullptr;
    TezmoAppModOnActionFn onAction = nullptr;
    TezmoAppModOnSliderFn onSlider = nullptr; // looked up and kept; never called
    TezmoAppModShutdownFn shutdown = nullptr;
    bool initOk = false;

    std::deque<AppModControl> controls;
    std::deque<AppModHotkey> hotkeys;
    std::deque<AppModCanvas> canvases;
    std::deque<AppModSlider> sliders;

    // Null until loaded. The names stay strings: a mod may use any, and a dozen mods with files
    // full of names would otherwise fill the framework's pool of identifiers at start.
    JsonMembers::Ptr settings;
    bool settingsLoaded = false;
    juce::File settingsFile;
    juce::StringArray unsavedSettingKeys; // set here, not yet written to settingsFile
    juce::int64 settingsBytes = 0;        // size of `settings` written as the file is: one line of JSON
    bool settingsInMemoryOnly = false;    // the file could not be read nor moved aside: never written
    juce::String unreadableNotice;        // told when the settings file could not be read at load
    CappedLog refusalLog;                 // keys whose refused set_setting has been logged
    bool refusalTold = false;             // the user has been told on screen that a setting was not saved
    AppModHost* host = nullptr;           // the host that loaded it, which writes its settings

    juce::String getName() const { return readModText (info.name); }
    juce::String getAuthor() const { return readModText (info.author); }
    juce::String getVersion() const { return readModText (info.version); }
    juce::String getDescription() const { return readModText (info.description); }
};

/** The host whose table the mods hold (set before each init, cleared only when that host goes)
    and the mod whose init, tick or on_action is running (null at every other time). Message
    thread only. */
extern AppModHost* currentAppModHost;
extern AppMod* currentAppMod;

/** Loads, calls and unloads the App Mods and answers their host functions. Message thread only:
    a host function called from any other thread gives its failure result. */
class AppModHost
{
public:
    static constexpr int maxControls = 32, maxCanvases = 4, maxSliders = 16, minCanvasSize = 32;

    AppModHost();
    ~AppModHost();

    // Set by the owner; each may stay empty.
    std::function<juce::String()> getAppVersion, getCurrentTab;
    std::function<void()> checkForUpdates;
    std::function<void (const juce::String&)> switchTab, showMessage;
    std::function<void()> requestQuit;
    std::function<juce::String (const juce::String& method, const juce::String& args)> query;
    std::function<bool()> reservedFlag;   // never set
    std::function<void()> reloadAllMods;
    std::function<void()> onUiChanged;    // rebuilds the App Mods panel
    // What the user must see as well as the log (a settings file that could not be read, where
    // it is kept; a mod's first setting that could not be saved); a notice on the main window
    // (ui::showFailureToast) unless set otherwise.
    std::function<void (const juce::String&)> tellUser;

    std::vector<std::unique_ptr<AppMod>> mods;   // listed mods (init returned true), load order
    std::vector<juce::uint8> canvasPixels;       // one buffer for every canvas; only grows
    AppModHostApi api {};
    juce::File folder;

    /** Unloads every mod, then loads every mod library of the folder in listing order (creating the
        folder and its ".moddata" settings folder), telling progress (done, total) after each file
        whether or not it became a mod; ends with onUiChanged. */
    void loadAll (const juce::File& modsFolder, const ModScanProgress& progress);

    /** Loads one library: listed only when its exports, info and init all succeed. */
    void loadMod (const juce::File& library);

    /** Every listed mod's shutdown in load order, then every library released in load order. */
    void shutdownAll();

    /** Each mod's tick export, with the mod marked as calling. */
    void tickMods();

    /** A button (value 0), toggle (0 or 1) or other action of this mod: its on_action with the mod
        marked as calling. */
    void runAction (AppMod& mod, int id, int value);

    /** The App Mod hotkeys: the first listed hotkey with exactly this text runs its mod's
        on_action (id, 0). True when a hotkey had the text, also when its mod has no on_action. */
    bool handleHotkey (const juce::String& hotkeyText);

    /** Reads the mod's settings file the first time it is needed. A file that is there but cannot
        be read (larger than the cap, past the JSON limits, cut short, JSON that is not an object,
        not a regular file) is logged and told to the user, with why, and the mod starts without
        settings; what it sets is kept, and the first save moves the file aside (see saveSettings). */
    void loadSettings (AppMod& mod);

    /** set_setting: the key holds the value, unless the settings file would then be larger than
        the cap it is read with (maxSaveFileBytes) or the key is new and the mod has maxJsonNames
        settings already (a file of more names would take minutes to read back). A refused value
        leaves the settings as they were, so get_setting still gives what was there; the log says
        why (once per key), and so does tellUser, the first time for the mod. True when the value
        was taken. */
    bool setSetting (AppMod& mod, const juce::String& key, const juce::String& value);

    /** A setting of this mod changed in memory. It is written with the mod's other changes at
        most once per settingsWriteIntervalMs, so a mod that sets values on every tick costs a few
        writes a second, not one per call. */
    void settingChanged();

    /** Writes every mod's unsaved settings now, waiting up to lockWaitMs for each file's lock;
        true when none is left unsaved. Done at unload with the save store's bound; the periodic
        write never waits, and tries again later when another instance holds the lock. */
    bool writePendingSettings (int lockWaitMs);

    static constexpr int settingsWriteIntervalMs = 250;

    /** The canvas pixel buffer with room for at least this many bytes; bytes added are zero. */
    juce::uint8* pixelBufferFor (size_t bytes);

private:
    /** Writes the mod's settings as the save store writes its files: under the file's lock, keys
        another instance wrote meanwhile are taken over and the ones changed here put on top, then
        the file is replaced in one step. False, with the changes kept for the next write, when
        the lock stayed taken for lockWaitMs or the write failed.

        Nothing is written that the reader would refuse: when the other instance's keys take the
        merged settings past the cap, the changes made here give way, the latest first, and are
        logged (and told as setSetting tells a refusal). A file on disk that cannot be read is
        never written over: it is moved aside under a name of its own (".unreadable", never
        replacing an earlier one), the log and the user are told where, and the settings are
        written in its place; when it cannot be moved, the settings stay in memory only. */
    bool saveSettings (AppMod& mod, int lockWaitMs);

    /** Tells the user of a setting of the mod that is not saved, the first time only. */
    void tellRefusalOnce (AppMod& mod, const juce::String& line);

    struct SettingsWriter : juce::Timer
    {
        explicit SettingsWriter (AppModHost& h) : host (h) {}
        void timerCallback() override;
        AppModHost& host;
    };
    SettingsWriter settingsWriter { *this };

    JUCE_DECLARE_NON_COPYABLE (AppModHost)
};

} // namespace tezmo
