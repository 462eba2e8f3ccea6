// The Themes tab as the main window builds it: the theme creator and the colour-cycling panel are
// their own components; the main component places them and persists what they change.

#include "App/MainComponent.h"

void MainComponent::buildThemesTab()
{
    // The page itself is only a holder; its panels take the clicks.
    themesContent.setInterceptsMouseClicks (false, true);
    themesViewport.setViewedComponent (&themesContent, false);

    themeCreator = std::make_unique<tezmo::ui::ThemeCreatorPanel> (themeManager, themesFolder);
    themesContent.addAndMakeVisible (*themeCreator);
    themeCreator->onThemeApplied = [this] { onThemeSaved(); };
    // The creator's cursor controls change its height: the page follows at once.
    themeCreator->onPreferredHeightChanged = [this] { layoutThemesPage (themesContent.getWidth()); };

    rgbPanel = std::make_unique<tezmo::ui::RgbControlPanel> (rgbEngine);
    themesContent.addAndMakeVisible (*rgbPanel);
    rgbPanel->onSettingsChanged = [this] { saveRgbPrefs(); };
    // Adding or removing a stop changes the panel's height: the page follows at once.
    rgbPanel->onPreferredHeightChanged = [this] { layoutThemesPage (themesContent.getWidth()); };

    layoutThemesPage (themesContent.getWidth() >= 1 ? themesContent.getWidth() : getWidth());
}

void MainComponent::layoutThemesPage (int width)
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

void MainComponent::onThemeSaved()
{
    // Only a saved theme is persisted; previews and reverts never get here. A failed write keeps
    // the previous choice on disk and the program goes on.
    if (themeManager.writeSelection (themeFile))
        saveStore.commitKey (tezmo::ThemeManager::selectionKey);
    updateRichPresence();
    rebuildSettingsPage();
    // Cycling goes on over the new theme's colours.
    rgbEngine.captureBasePalette();
}

void MainComponent::saveRgbPrefs()
{
    if (rgbEngine.getSettings().writeFile (rgbFile))
        saveStore.commitKey ("rgb");
}
