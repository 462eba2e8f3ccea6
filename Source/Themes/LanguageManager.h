#pragma once

#include <JuceHeader.h>
#include <functional>
#include <map>

#include "App/JsonFiles.h"
#include "Themes/RefusedFiles.h"

namespace tezmo
{

class SaveStore;

// Texts of the main window's translatable buttons. English is built in; further languages come
// from "*.lang.json" files, each of which may translate any subset of the element ids. Message
// thread only.
class LanguageManager
{
public:
    // Element id -> text.
    using TextTable = std::map<juce::String, juce::String>;

    LanguageManager();

    // The element ids in the order the main window labels its buttons.
    static const juce::StringArray& getElementIds();

    // Reads every "*.lang.json" file directly in the folder. Adds languages and replaces those of
    // the same name; never removes one. Unreadable or non-object files are skipped silently, but
    // those skipped for their size or the JSON limits are told together through onFilesRefused,
    // each once: a later read that finds one refused for the same reason says nothing of it again.
    void loadUserLanguages (const juce::File& folder);

    // Tells the user of the language files a read found too large or past the JSON limits to be read,
    // every one in the message for the log, the first few in the shorter one for the notice on the
    // main window (which waits until the window shows, and names the file that lists them all when
    // they are many); by default both are told so.
    std::function<void (const juce::String& logged, const juce::String& shown)> onFilesRefused;

    // What onFilesRefused tells the log about the files.
    static juce::String refusedFilesMessage (const std::vector<RefusedFiles::Refused>& files);

    // The file in the working folder that lists every language file a read refused, when they are more
    // than a notice names.
    static constexpr const char* refusedListFileName = "tezmo_refused_languages.txt";

    // Forgets the languages read from files, reads the folder again and keeps the current
    // language when it still exists, else falls back to English.
    void reloadUserLanguages (const juce::File& folder);

    // "English" first, then the languages read from files, each group in name order. A file that
    // names itself "English" is listed twice.
    juce::StringArray getLanguageNames() const;

    // Makes the named language current (built-in names win over file names of the same text).
    // False, with nothing changed, for a name that matches no language exactly.
    bool setLanguage (const juce::String& name);

    const juce::String& getCurrentLanguageName() const noexcept   { return currentName; }

    // The current language's text for the id when it has a non-empty one, else the English text,
    // else (for an unknown id) the id itself.
    juce::String translate (const juce::String& id) const;

    // The "language" selection document: {"language": name}. Reading gives an empty name when the
    // file is missing, unreadable, not a JSON object or lacks the key, or the name is an object
    // or an array.
    static juce::String readSelection (const juce::File& file);
    static bool writeSelection (const juce::File& file, const juce::String& name);

    // Start-up: makes the saved language current, or English when none (or an unknown one) is
    // saved.
    void restoreSelection (SaveStore& store);

    // After a choice: stages and commits {"language": current name}.
    bool saveSelection (SaveStore& store) const;

private:
    TextTable english;
    std::map<juce::String, TextTable> builtIn, loaded;
    TextTable current;
    juce::String currentName { "English" };
    RefusedFiles refusedFiles { "Language", "Languages", refusedListFileName };

    JUCE_DECLARE_NON_COPYABLE (LanguageManager)
};

} // namespace tezmo
