#include "Themes/ThemesController.h"

#include "App/SaveStore.h"
#include "Platform/SafeFiles.h"
#include "Themes/RgbEngine.h"
#include "Themes/SelectionDocument.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"
#include "UI/TextOverPicture.h"

namespace tezmo
{

ThemesController::ThemesController (ThemeManager& themeManager, ui::RgbEngine& rgbEngine, ui::LookAndFeel& laf,
                                    SaveStore& saveStore, const juce::File& folder, Hooks hooksToCall)
    : themes (themeManager), rgb (rgbEngine), lookAndFeel (laf), store (saveStore), themesFolder (folder),
      hooks (std::move (hooksToCall))
{
}

void ThemesController::loadThemes()
{
    platform::removeStaleTempFiles (themesFolder); // of theme saves cut short by a kill
    lookAndFeel.setCursorImageFolder (themesFolder.getFullPathName());
    themes.loadUserThemes (themesFolder);

    // A saved theme that no longer exists leaves the defaults in force.
    themeFile = store.exportKey (ThemeManager::selectionKey);
    const auto theme = ThemeManager::readSelection (themeFile);
    if (theme.isNotEmpty())
        themes.applyTheme (theme);
}

void ThemesController::loadColourCycling()
{
    rgbFile = store.exportKey ("rgb");
    rgb.onRepaint = [this]
    {
        if (rgb.onlyAccentMoved() && hooks.repaintAccent != nullptr)
            hooks.repaintAccent();
        else
            hooks.repaintWindow();
    };
    // Held at rate 0 until the performance settings set its rate, at the window's start.
    rgb.setFrameRate (0);
    rgb.loadFromFile (rgbFile);
}

void ThemesController::chooseTheme (const juce::String& name)
{
    themes.applyTheme (name);
    selection::save (store, ThemeManager::selectionKey, themes.getCurrentName());
    rgb.captureBasePalette();
    hooks.repaintPages();
}

void ThemesController::onThemeSaved()
{
    // Only a saved theme is persisted; previews and reverts never get here. A failed write keeps
    // the previous choice on disk, is told, and the program goes on.
    selection::save (store, ThemeManager::selectionKey, themes.getCurrentName());
    hooks.themeSaved();
    // Cycling goes on over the new theme's colours.
    rgb.captureBasePalette();
}

void ThemesController::saveRgbPrefs()
{
    if (rgb.getSettings().writeFile (rgbFile))
        store.commitKey ("rgb");
}

void ThemesController::reloadUserThemes()
{
    themes.reloadUserThemes (themesFolder);
    themes.applyTheme (themes.getCurrentName());
    rgb.captureBasePalette();
}

void ThemesController::buildThemesTab (juce::Viewport& viewport)
{
    // The page itself is only a holder; its panels take the clicks.
    themesContent.setInterceptsMouseClicks (false, true);
    tezmo::ui::markSeeThrough (themesContent);
    viewport.setViewedComponent (&themesContent, false);

    themeCreator = std::make_unique<ui::ThemeCreatorPanel> (themes, themesFolder);
    themesContent.addAndMakeVisible (*themeCreator);
    themeCreator->onThemeApplied = [this] { onThemeSaved(); };
    themes.onThemeApplied = [this] { themeCreator->followAppliedTheme(); };
    // The creator's cursor controls change its height: the page follows at once.
    themeCreator->onPreferredHeightChanged = [this] { layoutThemesPage (themesContent.getWidth()); };

    rgbPanel = std::make_unique<ui::RgbControlPanel> (rgb);
    themesContent.addAndMakeVisible (*rgbPanel);
    rgbPanel->onSettingsChanged = [this] { saveRgbPrefs(); };
    // Adding or removing a stop changes the panel's height: the page follows at once.
    rgbPanel->onPreferredHeightChanged = [this] { layoutThemesPage (themesContent.getWidth()); };

    layoutThemesPage (themesContent.getWidth() >= 1 ? themesContent.getWidth() : hooks.fallbackWidth());
}

void ThemesController::layoutThemesPage (int width)
{
    int y = 0;
    if (themeCreator != nullptr)
    {
        const int height = themeCreator->getPreferredHeight();
        themeCreator->setBounds (0, 0, width, height);
        y = height + 20;
    }

    if (rgbPanel != nullptr)
    {
        const int height = rgbPanel->getPreferredHeight();
        rgbPanel->setBounds (0, y, width, height);
        y += height;
    }

    themesContent.setSize (width, juce::jmax (200, y));
}

void ThemesController::shutdown()
{
    rgb.onRepaint = nullptr;
}

} // namespace tezmo
