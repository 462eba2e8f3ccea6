/*
 * Holds the colour-theme registry: fixed built-in palettes, user palettes read from JSON files in
 * a folder, and the paths that apply and save them. Two key tables tie each theme-file key to a
 * ThemePalette field, and paletteFromJson, paletteToJson and the reader's allowed-key list all
 * walk those same tables, so reading and writing stay in step. loadUserThemes fills the user map,
 * and find searches the built-in map before it. applyTheme copies a found palette into the current
 * one before pushing it into the look-and-feel. saveTheme writes the file first, may copy a cursor
 * picture beside it, and registers the palette only once the write has worked.
 */
#include "ThemeManager.h"

#include "App/JsonFiles.h"
#include "UI/Pictures/PictureReader.h"
#include "Platform/FileNames.h"
#include "Platform/FilePatterns.h"
#include "Platform/SafeFiles.h"
#include "Themes/SelectionDocument.h"
#include "UI/LookAndFeel.h"
#include "UI/ToastHost.h"

#include <cmath>
#include <limits>

namespace tezmo
{

namespace
{
    // One row of the built-in table; the initialiser values follow the field order below, so
    // reordering the fields silently swaps colours.
    struct BuiltInTheme
    {
        const char* name;
        juce::uint32 bg, panel, panelAlt, stroke, accent, accentDim, accentGlow, text, textDim, danger;
    };

    // accent2, the role colours and the cursor settings stay at the ThemePalette defaults in
    // every built-in theme.
    const BuiltInTheme builtInThemes[] =
    {
        { "Default Green", 0xff0a0a0a, 0xff121212, 0xff181818, 0xff2a2a2a, 0xff2ee66b, 0xff1d8a45, 0x552ee66b, 0xffe8f5ec, 0xff8fa398, 0xffe6543f },
        { "Ocean Blue", 0xff050a14, 0xff0d1526, 0xff111c33, 0xff1c2c4a, 0xff3fa6ff, 0xff1d5a99, 0x553fa6ff, 0xffe8f0ff, 0xff7d92b8, 0xffff5c5c },
        { "Amethyst", 0xff0e0a16, 0xff17101f, 0xff1e1428, 0xff33243f, 0xffb478ff, 0xff6d3fa3, 0x55b478ff, 0xfff0e8ff, 0xff9c8ab8, 0xffff5c7a },
        { "Crimson", 0xff140a0a, 0xff1f1010, 0xff281414, 0xff3f2020, 0xffff5c5c, 0xffa33f3f, 0x55ff5c5c, 0xffffe8e8, 0xffb88a8a, 0xffff8f3f },
        { "Monochrome", 0xff0a0a0a, 0xff141414, 0xff1c1c1c, 0xff333333, 0xffe0e0e0, 0xff8a8a8a, 0x55e0e0e0, 0xfff5f5f5, 0xff8f8f8f, 0xffff6b6b },
        { "Sunset Orange", 0xff160c08, 0xff231208, 0xff2f180a, 0xff4a2810, 0xffff8f3f, 0xffa35a20, 0x55ff8f3f, 0xfffff0e0, 0xffcaa080, 0xffff4f4f },
        { "Cyberpunk Magenta", 0xff0a0510, 0xff150a20, 0xff1e0f2c, 0xff3a1f52, 0xffff2ea6, 0xff991a66, 0x55ff2ea6, 0xfff5e0ff, 0xffb08ac4, 0xff3ffff0 },
        { "Forest", 0xff0a120a, 0xff121f12, 0xff182818, 0xff2a4028, 0xff6fcf5a, 0xff3f8a32, 0x556fcf5a, 0xffe8f5e0, 0xff9cb894, 0xffe0a83f },
        { "Gold", 0xff120f08, 0xff1d1810, 0xff272016, 0xff443826, 0xffe8c04a, 0xff9c7f28, 0x55e8c04a, 0xfffff8e0, 0xffbfae82, 0xffe0603f },
        { "Teal", 0xff071414, 0xff0d2020, 0xff122c2c, 0xff1f4747, 0xff3fe0d0, 0xff238f85, 0x553fe0d0, 0xffe0fffa, 0xff86bcb5, 0xffff6a6a },
        { "Matrix", 0xff000500, 0xff030f03, 0xff061a06, 0xff0f3a0f, 0xff33ff33, 0xff1a991a, 0x5533ff33, 0xffd0ffd0, 0xff5fa85f, 0xffff4444 },
        { "Daylight (Light)", 0xfff2f2f2, 0xffffffff, 0xffe8e8e8, 0xffcfcfcf, 0xff1d8a45, 0xff8fd0a8, 0x551d8a45, 0xff141414, 0xff5f5f5f, 0xffc0392b },
        { "Bubblegum", 0xff100a12, 0xff1c1220, 0xff261a2c, 0xff3f2c48, 0xffff9fd0, 0xffb0568c, 0x55ff9fd0, 0xfffff0f8, 0xffc79cb8, 0xffff5c5c },
        { "Zavaza'v", 0xff050e1c, 0xff0a1c33, 0xff0f2540, 0xff1c3a5c, 0xffe31837, 0xff8a0f21, 0x66e31837, 0xfff5f8ff, 0xff8fa8c4, 0xffffcc00 },
    };

    // The eleven base colours and the ten role colours in the order theme files hold them.
    struct ColourKey
    {
        const char* key;
        // A pointer to a palette member, so a single loop can read or write any colour field by
        // its file key.
        juce::uint32 ThemePalette::* field;
    };

    // accent must stay before accent2: paletteFromJson uses the accent already read from the file
    // as accent2's fall-back.
    const ColourKey baseColourKeys[] =
    {
        { "bg", &ThemePalette::bg }, { "panel", &ThemePalette::panel }, { "panelAlt", &ThemePalette::panelAlt },
        { "stroke", &ThemePalette::stroke }, { "accent", &ThemePalette::accent },
        { "accentDim", &ThemePalette::accentDim }, { "accentGlow", &ThemePalette::accentGlow },
        { "text", &ThemePalette::text }, { "textDim", &ThemePalette::textDim }, { "danger", &ThemePalette::danger },
        { "accent2", &ThemePalette::accent2 },
    };

    // Role colours have no built-in value; a missing one reads as 0, which marks it unset.
    const ColourKey roleColourKeys[] =
    {
        { "textHover", &ThemePalette::textHover }, { "buttonHover", &ThemePalette::buttonHover },
        { "sliderTrack", &ThemePalette::sliderTrack }, { "sliderThumb", &ThemePalette::sliderThumb },
        { "scrollbarThumb", &ThemePalette::scrollbarThumb }, { "tooltipBg", &ThemePalette::tooltipBg },
        { "tooltipText", &ThemePalette::tooltipText }, { "selectionBg", &ThemePalette::selectionBg },
        { "linkColour", &ThemePalette::linkColour }, { "focusRing", &ThemePalette::focusRing },
    };

    // Every key a theme file has; the reader leaves any other member out (see parseJson).
    const juce::StringArray& themeFileKeys()
    {
        // Built once, on the first call: the six non-colour keys, then the 11 base and 10 role
        // colour keys, giving 27 names in all.
        static const juce::StringArray keys = []
        {
            juce::StringArray result { "name", "cursorStyle", "cursorImage", "cursorHotspotX", "cursorHotspotY", "cursorSize" };
            for (const auto& entry : baseColourKeys)
                result.add (entry.key);
            for (const auto& entry : roleColourKeys)
                result.add (entry.key);
            return result;
        }();
        return keys;
    }

    // Registry keys are the UTF-8 bytes of the name, which is why std::map orders names by byte.
    std::string keyOf (const juce::String& name) { return name.toStdString(); }

    // A number of a theme file as an int, the framework's way, but without the undefined cast of
    // a value beyond the int range (a string "1e999" reads as infinity).
    int readInt (const juce::var& value, int fallback)
    {
        // A missing member gives the fall-back, for example 32 for cursorSize.
        if (value.isVoid())
            return fallback;

        // A string is parsed as text, so "40.7" reads as 40.7; any other var goes through its
        // double conversion.
        const double d = value.isString() ? value.toString().getDoubleValue() : (double) value;
        // NaN gives 0, not the fall-back.
        if (std::isnan (d))
            return 0;
        // Truncates toward zero and then clamps, so -3.9 gives -3 and infinity gives INT_MAX.
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                   (double) std::numeric_limits<int>::max(), std::trunc (d));
    }

    float readFloat (const juce::var& value, float fallback)
    {
        // Only a missing member gives the fall-back; there is no range check or NaN handling here.
        return value.isVoid() ? fallback : (float) (double) value;
    }

    // Copies the picture of a custom cursor next to the theme file, replacing an older copy of
    // that name whole or not at all; a failed copy is left for the theme to live without.
    void copyCursorPicture (const juce::File& source, const juce::File& target)
    {
        // When the picture is already at the target, there is nothing to copy and the theme names
        // it as it stands.
        if (platform::isSameFile (source, target))
            return;

        platform::OwnedTempFile temporary (target);
        // When no temporary file could be made, or the copy into it fails, the existing target is
        // left untouched.
        if (temporary.getFile() != juce::File() && source.copyFileTo (temporary.getFile()))
            temporary.replaceTarget();
    }
}

// Notices about refused files go to logAndShowShorter by default, and owners may replace it.
ThemeManager::ThemeManager (ui::LookAndFeel& lf)
    : onFilesRefused (ui::logAndShowShorter), lookAndFeel (lf)
{
    for (const auto& theme : builtInThemes)
    {
        // Only the ten listed base colours are copied; accent2, the role colours and the cursor
        // fields keep the ThemePalette defaults.
        ThemePalette palette;
        palette.bg = theme.bg;
        palette.panel = theme.panel;
        palette.panelAlt = theme.panelAlt;
        palette.stroke = theme.stroke;
        palette.accent = theme.accent;
        palette.accentDim = theme.accentDim;
        palette.accentGlow = theme.accentGlow;
        palette.text = theme.text;
        palette.textDim = theme.textDim;
        palette.danger = theme.danger;
        builtIn[theme.name] = palette;
    }
}

// Traced example: "#3fa6ff" becomes "3fa6ff", then "ff3fa6ff", then 0xff3fa6ff. Five or seven
// digits, or a number rather than a string, give the fall-back.
juce::uint32 ThemeManager::readColour (const juce::var& object, const juce::Identifier& key, juce::uint32 fallback)
{
    const auto* dynamicObject = object.getDynamicObject();
    if (dynamicObject == nullptr || ! dynamicObject->hasProperty (key))
        return fallback;

    const auto& value = dynamicObject->getProperty (key);
    if (! value.isString())
        return fallback;

    auto text = value.toString().trim();
    if (text.startsWithChar ('#'))
        text = text.substring (1);
    if (text.length() == 6)
        text = "ff" + text;
    if (text.length() != 8)
        return fallback;

    return (juce::uint32) text.getHexValue32();
}

ThemePalette ThemeManager::paletteFromJson (const juce::var& object)
{
    ThemePalette palette; // role colours unset, cursor "default", no image, hot spot 0, 0, size 32

    for (const auto& entry : baseColourKeys)
    {
        // A file without "accent2" has no accent gradient: accent2 follows the accent just read.
        const auto fallback = entry.field == &ThemePalette::accent2 ? palette.accent : palette.*entry.field;
        palette.*entry.field = readColour (object, entry.key, fallback);
    }

    // 0 is the unset value, and paletteToJson writes a role colour back only when it is set, so
    // unset role colours survive a round trip.
    for (const auto& entry : roleColourKeys)
        palette.*entry.field = readColour (object, entry.key, 0);

    const auto get = [&object] (const char* key) { return object.getProperty (key, {}); };
    // A present value that jsonValueAsText cannot turn into text leaves the style at "default".
    if (! get ("cursorStyle").isVoid())
        palette.cursorStyle = jsonValueAsText (get ("cursorStyle")).value_or (palette.cursorStyle);
    // A missing or non-text cursorImage becomes the empty string.
    palette.cursorImage = jsonValueAsText (get ("cursorImage")).value_or (juce::String());
    palette.cursorHotspotX = readFloat (get ("cursorHotspotX"), 0.0f);
    palette.cursorHotspotY = readFloat (get ("cursorHotspotY"), 0.0f);
    // The size is not clamped here; any int the file holds is kept.
    palette.cursorSize = readInt (get ("cursorSize"), 32);
    return palette;
}

juce::var ThemeManager::paletteToJson (const juce::String& name, const ThemePalette& palette,
                                       const juce::String& cursorImageText)
{
    // The var takes reference-counted ownership of the object, so nothing frees it here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", name);

    // Every base colour is always written, accent2 included, so a saved file never relies on the
    // accent2 fall-back.
    for (const auto& entry : baseColourKeys)
        object->setProperty (entry.key, ThemePalette::toColourText (palette.*entry.field));

    for (const auto& entry : roleColourKeys)
        if (ThemePalette::isSet (palette.*entry.field))
            object->setProperty (entry.key, ThemePalette::toColourText (palette.*entry.field));

    // "default" is left out because the reader starts from it.
    if (palette.cursorStyle != "default")
        object->setProperty ("cursorStyle", palette.cursorStyle);

    // The cursor fields are written only for "custom", so a theme with another style reloads with
    // an empty image, hot spot 0, 0 and size 32.
    if (palette.cursorStyle == "custom")
    {
        object->setProperty ("cursorImage", cursorImageText);
        object->setProperty ("cursorHotspotX", jsonDoubleOfFloat (palette.cursorHotspotX));
        object->setProperty ("cursorHotspotY", jsonDoubleOfFloat (palette.cursorHotspotY));
        object->setProperty ("cursorSize", palette.cursorSize);
    }

    return juce::var (object);
}

void ThemeManager::loadUserThemes (const juce::File& folder)
{
    for (const auto& file : platform::findFilesMatching (folder, "*.theme.json"))
    {
        auto refusal = JsonRefusal::none;
        // The size cap and the allowed key list are applied by the reader; refusal is set only
        // when a file is turned away for size or JSON limits.
        const auto json = readJsonObjectFile (file, maxContentFileBytes, themeFileKeys(), &refusal);
        if (! json)
        {
            // Any other failure, such as a file that is not a JSON object, is skipped without a
            // notice.
            if (refusal != JsonRefusal::none)
                refusedFiles.refused (file, refusal);
            continue;
        }
        auto* object = json->getDynamicObject();

        // An empty "name" is a name too; only a missing key falls back to the file name. A name
        // that is no text (an object or a list) leaves the whole file out.
        const auto name = object->hasProperty ("name")
                              ? jsonValueAsText (object->getProperty ("name"))
                              : platform::fileNameWithoutLastExtension (file.getFullPathName());
        if (! name)
            continue;

        // Two files giving the same name leave the one read last.
        user[keyOf (*name)] = paletteFromJson (*json);

        if (onFileRead)
            onFileRead();
    }

    // Reports the refusals gathered during this read in one go, through the current
    // onFilesRefused.
    refusedFiles.readEnded (onFilesRefused);
}

juce::String ThemeManager::refusedFilesMessage (const std::vector<RefusedFiles::Refused>& files)
{
    // Static, so it formats with a fresh RefusedFiles built with the same labels rather than the
    // member.
    return RefusedFiles ("Theme", "Themes", refusedListFileName).message (files);
}

void ThemeManager::reloadUserThemes (const juce::File& folder)
{
    // Copied before the user map is cleared; when the current theme was a user one whose file has
    // gone, applyTheme fails and the default is applied instead.
    const auto remembered = currentName;
    user.clear();
    loadUserThemes (folder);

    if (! applyTheme (remembered))
        applyTheme (defaultThemeName);
}

juce::StringArray ThemeManager::getThemeNames() const
{
    juce::StringArray names;
    // Built-in names come first, then user names; std::map iteration yields each group sorted.
    for (const auto* registry : { &builtIn, &user })
        for (const auto& entry : *registry)
            names.add (juce::String::fromUTF8 (entry.first.data(), (int) entry.first.size()));
    return names;
}

const ThemePalette* ThemeManager::find (const juce::String& name) const
{
    // The built-in map is searched first, so a user theme with a built-in name is never returned.
    for (const auto* registry : { &builtIn, &user })
    {
        const auto found = registry->find (keyOf (name));
        if (found != registry->end())
            return &found->second;
    }
    return nullptr;
}

bool ThemeManager::applyTheme (const juce::String& name)
{
    const auto* palette = find (name);
    if (palette == nullptr)
        return false;

    // The current palette must be set before applyPalette reads it, and currentName before the
    // callback, so listeners see the new name.
    ThemePalette::getCurrent() = *palette;
    lookAndFeel.applyPalette();
    currentName = name;
    if (onThemeApplied)
        onThemeApplied();
    return true;
}

bool ThemeManager::getTheme (const juce::String& name, ThemePalette& out) const
{
    const auto* palette = find (name);
    if (palette == nullptr)
        return false;

    out = *palette;
    return true;
}

juce::String ThemeManager::saveTheme (const juce::String& name, const ThemePalette& palette, const juce::File& folder)
{
    // Only the blank test trims; the file name and the registry key use the name as given.
    if (name.trim().isEmpty())
        return {};

    folder.createDirectory();

    // createLegalFileName removes characters a file name cannot hold, so names differing only in
    // those characters share one file.
    const auto legalName = juce::File::createLegalFileName (name);
    const auto file = folder.getChildFile (legalName + ".theme.json");

    // Only an absolute path names a picture to copy; a bare name is kept as it stands. Only
    // pictures are copied: a theme may name any file, and the themes folder is shared.
    auto cursorImageText = palette.cursorImage;
    if (palette.cursorStyle == "custom" && juce::File::isAbsolutePath (palette.cursorImage))
    {
        const juce::File source (palette.cursorImage);
        // Only a file that decodes as a picture within the cursor limits is copied; otherwise the
        // path is written unchanged.
        if (readPictureFile (source, pictureLimits::cursor).isValid())
        {
            // Example: name "Neon" and source "/x/arrow.png" give "Neon_cursor.png", and that bare
            // file name is what the theme file stores.
            const auto target = folder.getChildFile (legalName + "_cursor" + source.getFileExtension());
            copyCursorPicture (source, target);
            cursorImageText = target.getFileName();
        }
    }

    // Written with the cap it is read with: a theme too large to load again is refused here.
    if (! saveJsonFile (file, paletteToJson (name, palette, cursorImageText), maxContentFileBytes))
        return {};

    // Reached only after the write succeeded; the registered palette keeps the absolute picture
    // path.
    user[keyOf (name)] = palette;
    return file.getFullPathName();
}

bool ThemeManager::writeSelection (const juce::File& file) const
{
    // Stores the current name under the "theme" key; committing that key is the caller's task.
    return selection::write (file, selectionKey, currentName);
}

juce::String ThemeManager::readSelection (const juce::File& file)
{
    return selection::read (file, selectionKey);
}

} // namespace tezmo
