#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>

#include "Themes/RgbControlPanel.h"
#include "Themes/ThemeCreatorPanel.h"

namespace tezmo
{

class SaveStore;
class ThemeManager;
namespace ui
{
    class LookAndFeel;
    class RgbEngine;
}

/** The theme choice and the colour cycling as the program keeps them: the user themes and the
    saved "theme" selection read at start, a chosen or saved theme persisted, the "rgb" document
    written on every cycling change, and the Themes tab (theme creator above the colour-cycling
    panel) built and laid out. */
class ThemesController
{
public:
    struct Hooks
    {
        std::function<void()> repaintPages;    // after the palette changed
        std::function<void()> themeSaved;      // the pages that list or name themes follow
        std::function<int()> fallbackWidth;    // the page's width before it was first laid out
        // A colour-cycling frame: only accent, panel and stroke colours moved, which every
        // control reads when it paints, so a repaint is enough (no walk over the controls).
        std::function<void()> repaintWindow;
        // A colour-cycling frame that moved the accent colours alone: only what is drawn in
        // them needs repainting.
        std::function<void()> repaintAccent;
    };

    ThemesController (ThemeManager& themes, ui::RgbEngine& rgb, ui::LookAndFeel& lookAndFeel, SaveStore& store,
                      const juce::File& themesFolder, Hooks hooks);

    /** Loads the user themes and applies the saved theme; a saved theme that no longer exists
        leaves the defaults in force. */
    void loadThemes();

    /** Reads the saved colour cycling. It holds still until the performance settings set its
        rate (applyRgbFrameRate), which starts a saved cycling mode. */
    void loadColourCycling();

    /** The Settings page's theme choice: applies the theme (an unknown name changes nothing),
        saves the "theme" selection, lets the colour cycling continue over the new theme and
        repaints the pages. */
    void chooseTheme (const juce::String& name);

    /** After the theme creator saved and applied a theme: saves the choice, lets the pages follow
        and the colour cycling go on over it. */
    void onThemeSaved();

    /** Writes the colour-cycling settings to the "rgb" document and commits it. */
    void saveRgbPrefs();

    /** Reads the user themes again and applies the current one again ("Reload All Mods"). */
    void reloadUserThemes();

    /** Builds the Themes tab into its viewport, wired to persist a saved theme and every cycling
        change. */
    void buildThemesTab (juce::Viewport& viewport);

    /** Lays out the Themes page's content at the given width. */
    void layoutThemesPage (int width);

    /** At the window's end: the cycling no longer repaints it. */
    void shutdown();

    juce::Component themesContent;
    std::unique_ptr<ui::ThemeCreatorPanel> themeCreator;
    std::unique_ptr<ui::RgbControlPanel> rgbPanel;
    juce::File themeFile, rgbFile;

private:
    ThemeManager& themes;
    ui::RgbEngine& rgb;
    ui::LookAndFeel& lookAndFeel;
    SaveStore& store;
    const juce::File& themesFolder;
    Hooks hooks;
};

} // namespace tezmo
