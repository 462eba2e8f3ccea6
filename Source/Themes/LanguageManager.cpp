/*
 * Keeps the texts of the main window's buttons by id: a built-in English table, user languages
 * read from "*.lang.json" files in a folder, and the table of the language chosen now. translate
 * looks an id up in the current table, then in English, and returns the id itself when neither has
 * it. Files that fail to read are recorded as refused and handed to onFilesRefused when the read
 * ends. A reload keeps the chosen language when a language of that name is still there, else falls
 * back to English. The choice is stored and read back under the "language" key through the
 * selection functions.
 */
#include "LanguageManager.h"

#include "App/JsonFiles.h"
#include "Platform/FileNames.h"
#include "Platform/FilePatterns.h"
#include "Themes/SelectionDocument.h"
#include "UI/ToastHost.h"

namespace tezmo
{

namespace
{
    // One row of the English table: a button's id and the text it shows in English.
    struct EnglishText
    {
        const char* id;
        const char* text;
    };

    // In the order the main window labels its buttons: the eight tabs, then the command buttons.
    const EnglishText englishTexts[] =
    {
        { "boardTab",             "Board" },
        { "fxRackTab",            "FX Rack" },
        { "settingsTab",          "Settings" },
        { "visualizerTab",        "Visualizer" },
        { "modsTab",              "Mods" },
        { "synthTab",             "Synth" },
        { "themeCreatorTab",      "Themes" },
        { "ttsTab",               "TTS" },
        { "importButton",         "Import" },
        { "stopAllSounds",        "Stop All Sounds" },
        { "stopSong",             "Stop Song" },
        { "support",              "Support / Discord" },
        { "reloadSongs",          "Reload Songs" },
        { "refreshDevices",       "Refresh Devices" },
        { "startEngine",          "Start Engine" },
        { "fxReset",              "Reset All FX to Defaults" },
        { "fxSavePreset",         "Save Preset..." },
        { "fxDeletePreset",       "Delete" },
        { "setRecordHotkey",      "Set Record Hotkey" },
        { "chooseStartupSound",   "Choose Startup Sound..." },
        { "loadBackground",       "Load Background Image/GIF" },
        { "clearBackground",      "Clear Background" },
        { "openRecordingsFolder", "Open Recordings Folder" },
        { "reloadAllMods",        "Reload All Mods" },
        { "openModsFolder",       "Open Mods Folder" },
        { "synthPlay",            "Play Song" },
        { "synthStop",            "Stop Song / Note" },
        { "speak",                "Speak" },
        { "stopTts",              "Stop TTS" },
    };

    const char* const englishName = "English";
    const char* const selectionKey = "language";
}

LanguageManager::LanguageManager()
    : onFilesRefused (ui::logAndShowShorter)
{
    // The English texts fill the fallback table every translation ends in.
    for (const auto& entry : englishTexts)
        english[entry.id] = entry.text;

    // English has no table of its own: every id falls back to the English texts.
    builtIn[englishName] = {};
}

const juce::StringArray& LanguageManager::getElementIds()
{
    // Built once, on the first call, from englishTexts, so the ids keep the table's order and
    // callers may hold the returned reference.
    static const juce::StringArray ids = []
    {
        juce::StringArray result;
        for (const auto& entry : englishTexts)
            result.add (entry.id);
        return result;
    }();

    return ids;
}

juce::String LanguageManager::refusedFilesMessage (const std::vector<RefusedFiles::Refused>& files)
{
    return RefusedFiles ("Language", "Languages", refusedListFileName).message (files);
}

void LanguageManager::loadUserLanguages (const juce::File& folder)
{
    for (const auto& file : platform::findFilesMatching (folder, "*.lang.json"))
    {
        // Texts of ids no button has are never shown: they are left out as the file is read.
        static const juce::StringArray keptNames = []
        {
            auto names = getElementIds();
            names.addArray ({ "name", "strings" });
            return names;
        }();
        auto refusal = JsonRefusal::none;
        const auto json = readJsonObjectFile (file, maxContentFileBytes, keptNames, &refusal);
        if (! json)
        {
            // Only a read that failed with a reason is recorded as refused; one that returned
            // nothing without a reason is skipped without a report.
            if (refusal != JsonRefusal::none)
                refusedFiles.refused (file, refusal);
            continue;
        }
        auto* object = json->getDynamicObject();

        // A name that is no text (an object or a list) leaves the whole file out.
        const auto nameText = jsonValueAsText (object->getProperty ("name"));
        if (! nameText)
            continue;
        auto name = *nameText;
        if (name.isEmpty())
        {
            // "Deutsch.lang.json" is called "Deutsch.lang"; ".json" keeps its whole name.
            name = platform::fileNameWithoutLastExtension (file.getFullPathName());
            if (name.isEmpty())
                name = platform::fileNameOf (file.getFullPathName());
        }

        TextTable table;
        // Only string values enter the table. A missing or non-object "strings" gives an empty
        // table, so every id falls back to English.
        if (auto* strings = object->getProperty ("strings").getDynamicObject())
            for (const auto& property : strings->getProperties())
                if (property.value.isString())
                    table[property.name.toString()] = property.value.toString();

        // A later file of the same name replaces the whole table; tables are never merged.
        loaded[name] = std::move (table);
    }

    // Reports the files refused during this read, if any, through onFilesRefused.
    refusedFiles.readEnded (onFilesRefused);
}

void LanguageManager::reloadUserLanguages (const juce::File& folder)
{
    const auto remembered = currentName;
    // Cleared first so languages whose files were removed disappear from the list.
    loaded.clear();
    loadUserLanguages (folder);

    // English is always in builtIn, so the fallback call always succeeds.
    if (! setLanguage (remembered))
        setLanguage (englishName);
}

juce::StringArray LanguageManager::getLanguageNames() const
{
    juce::StringArray names;

    for (const auto& language : builtIn)
        names.add (language.first);

    for (const auto& language : loaded)
        names.add (language.first);

    return names;
}

bool LanguageManager::setLanguage (const juce::String& name)
{
    // builtIn is searched first, so a user file named "English" never replaces the built-in one.
    for (const auto* languages : { &builtIn, &loaded })
    {
        const auto found = languages->find (name);
        if (found != languages->end())
        {
            current = found->second;
            currentName = name;
            return true;
        }
    }

    return false;
}

juce::String LanguageManager::translate (const juce::String& id) const
{
    const auto translated = current.find (id);
    // An empty translation counts as missing. For example, translate ("stopSong") with "stopSong":
    // "" in the current table gives "Stop Song", and an id English lacks, such as "foo", comes
    // back as "foo".
    if (translated != current.end() && translated->second.isNotEmpty())
        return translated->second;

    const auto fallback = english.find (id);
    if (fallback != english.end())
        return fallback->second;

    return id;
}

juce::String LanguageManager::readSelection (const juce::File& file)
{
    return selection::read (file, selectionKey);
}

bool LanguageManager::writeSelection (const juce::File& file, const juce::String& name)
{
    return selection::write (file, selectionKey, name);
}

void LanguageManager::restoreSelection (SaveStore& store)
{
    const auto name = selection::restore (store, selectionKey);
    // An empty saved name selects English; a saved name that is no longer loaded makes setLanguage
    // return false and leaves the current language as it was.
    setLanguage (name.isNotEmpty() ? name : juce::String (englishName));
}

bool LanguageManager::saveSelection (SaveStore& store) const
{
    return selection::save (store, selectionKey, currentName);
}

} // namespace tezmo
