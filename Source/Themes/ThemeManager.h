#pragma once

#include <JuceHeader.h>
#include <functional>
#include <map>
#include <string>

#include "App/JsonFiles.h"
#include "Themes/RefusedFiles.h"
#include "UI/ThemePalette.h"

namespace tezmo
{

namespace ui { class LookAndFeel; }

// The registry of colour themes: fourteen built-in palettes and the user themes of the themes
// folder ("*.theme.json" files in mods/themes), with the "theme" selection document that keeps
// the chosen theme over a restart. One instance, owned by the main component; message thread only.
//
// Callers:
//  - start-up: loadUserThemes (themes folder), then applyTheme (readSelection (staged "theme"
//    file)) when that name is not empty; an unknown name leaves the defaults in place;
//  - the Settings page's "Theme" row: applyTheme (name), writeSelection (staged "theme" file),
//    commit "theme", then RgbEngine::captureBasePalette and a repaint (ThemesController::chooseTheme
//    does all of this);
//  - the theme creator: getThemeNames, getTheme (starting palette), saveTheme (its save button);
//  - the RGB engine: getTheme (getCurrentName()) for the palette it cycles over;
//  - "Reload All Mods": reloadUserThemes.
class ThemeManager
{
public:
    static constexpr const char* selectionKey = "theme";
    static constexpr const char* defaultThemeName = "Default Green";

    // Registers the built-in themes; the current name is "Default Green". Applies nothing: until
    // a theme is applied the current palette stays the ThemePalette defaults (= "Default Green").
    explicit ThemeManager (ui::LookAndFeel& lookAndFeel);

    // Reads every "*.theme.json" directly in the folder (matched ignoring case) into the user
    // themes, replacing a user theme of the same name; files that are not JSON objects are
    // skipped. A file without "name" is named after its file name less its last extension
    // ("Neon.theme.json" -> "Neon.theme"). After each theme onFileRead is called (a splash shows
    // that loading goes on).
    //
    // Files skipped for their size or the JSON limits are told together through onFilesRefused,
    // each once: a later read that finds one refused for the same reason says nothing of it again.
    void loadUserThemes (const juce::File& folder);

    // Forgets the user themes, reads the folder again and re-applies the current theme, or
    // "Default Green" when it is gone.
    void reloadUserThemes (const juce::File& folder);

    // Built-in names, then user names, each group in byte order of the UTF-8 name. A user theme
    // named like a built-in one is listed twice (but only the built-in one can be applied).
    juce::StringArray getThemeNames() const;

    // Looks the name up (exact, case-sensitive) among the built-in themes, then the user themes.
    // Found: copies the palette into ThemePalette::getCurrent(), pushes it into the look-and-feel
    // (which rebuilds the cursor), makes it the current name and returns true. Not found: changes
    // nothing and returns false. Neither repaints nor saves: callers do both.
    bool applyTheme (const juce::String& name);

    // Called after every successful applyTheme (the theme creator follows the applied theme).
    std::function<void()> onThemeApplied;

    // Same look-up; copies the palette into `out` when found (else leaves it alone).
    bool getTheme (const juce::String& name, ThemePalette& out) const;

    // Writes "<legal name>.theme.json" into the folder (created when missing) and registers the
    // palette as a user theme under the untrimmed name. A custom cursor picture named by an
    // absolute path is copied beside it as "<legal name>_cursor<ext>" (only when it decodes as
    // an image), and the file names that copy; the registered palette keeps the given path.
    // Returns the file's full path, or "" when the name is blank, the file would be larger than a
    // theme file that is read (maxContentFileBytes) or could not be written (then nothing is
    // registered).
    juce::String saveTheme (const juce::String& name, const ThemePalette& palette, const juce::File& folder);

    // Writes {"theme": current name} as multi-line JSON with CR LF line ends, replacing the file.
    // False when it could not be written. The caller then commits the "theme" key.
    bool writeSelection (const juce::File& file) const;

    // The "theme" value of a selection document; "" when the path is empty, the file is missing
    // or a folder, the text is not a JSON object or the key is absent.
    static juce::String readSelection (const juce::File& file);

    const juce::String& getCurrentName() const noexcept { return currentName; }

    // The look-and-feel themes are pushed into (the theme creator's live preview uses it too).
    ui::LookAndFeel& getLookAndFeel() const noexcept { return lookAndFeel; }

    // Called after each theme file read; empty by default.
    std::function<void()> onFileRead;

    // Tells the user of the theme files a read found too large or past the JSON limits to be read,
    // every one in the message for the log, the first few in the shorter one for the notice on the
    // main window (which waits until the window shows, and names the file that lists them all when
    // they are many); by default both are told so.
    std::function<void (const juce::String& logged, const juce::String& shown)> onFilesRefused;

    // What onFilesRefused tells the log about the files.
    static juce::String refusedFilesMessage (const std::vector<RefusedFiles::Refused>& files);

    // The file in the working folder that lists every theme file a read refused, when they are more
    // than a notice names.
    static constexpr const char* refusedListFileName = "tezmo_refused_themes.txt";

    // Reads one colour of a theme file: a string, trimmed, one optional leading "#", six hex
    // digits (opaque) or eight (ARGB; non-hex characters among the eight are skipped). Anything
    // else gives the fall-back.
    static juce::uint32 readColour (const juce::var& object, const juce::Identifier& key, juce::uint32 fallback);

    // The palette a theme file's JSON object describes (see loadUserThemes for the rules).
    static ThemePalette paletteFromJson (const juce::var& object);

    // The theme file's JSON object for a palette, with the given "cursorImage" text.
    static juce::var paletteToJson (const juce::String& name, const ThemePalette& palette,
                                    const juce::String& cursorImageText);

private:
    using Registry = std::map<std::string, ThemePalette>; // byte order of the UTF-8 names

    const ThemePalette* find (const juce::String& name) const;

    ui::LookAndFeel& lookAndFeel;
    Registry builtIn, user;
    juce::String currentName { defaultThemeName };
    RefusedFiles refusedFiles { "Theme", "Themes", refusedListFileName };

    JUCE_DECLARE_NON_COPYABLE (ThemeManager)
};

} // namespace tezmo
