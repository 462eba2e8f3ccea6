// A theme file in the themes folder: read with the other user themes, then each theme's palette
// taken out and written back the way the theme creator saves one.

#include "FuzzInput.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = tezmo::fuzz::writeInput ("themes/fuzz.theme.json", data, size);
    tezmo::ui::LookAndFeel lookAndFeel;
    tezmo::ThemeManager themes (lookAndFeel);
    themes.loadUserThemes (file.getParentDirectory());

    for (const auto& name : themes.getThemeNames())
    {
        tezmo::ThemePalette palette;
        if (themes.getTheme (name, palette))
            tezmo::ui::resolveCursorImageFile (palette, file.getParentDirectory().getFullPathName());
    }
    tezmo::ThemeManager::readSelection (file);
    return 0;
}
