#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

#include "Mods/AppModCanvasComponent.h"

namespace tezmo
{

class AppModHost;
class AudioModManager;
namespace ui
{
    class FxRackPage;
    class ModsPage;
}

/** The Mods page and the App Mods as the main window shows them: the page's buttons, the loaded
    DLL mods list with the FX Rack's audio-mod sections, the App Mods panel with the in-page
    canvases, the takeover canvases that replace the tab pages and the App Mod part of the UI
    tick. */
class ModsController
{
public:
    /** What it needs of the main window. */
    struct Window
    {
        juce::Component& component;           // holds the takeover view and its header buttons
        std::function<int()> currentTab;
        std::function<void (int)> selectTab;
        std::function<void()> hidePages;       // every tab page hidden and every tab button off
        std::function<void()> layout;          // the window lays itself out again
        std::function<void()> updatePresence;  // a mod switched on or off shows in the presence
    };

    /** A takeover canvas and its header button, built with the App Mods panel; the mod's file
        name and the canvas's place among its takeover canvases find it again after a rebuild. */
    struct TakeoverEntry
    {
        std::unique_ptr<ui::AppModCanvasComponent> canvas;
        std::unique_ptr<juce::TextButton> header;
        juce::String modFile;
        int position = 0;
    };

    ModsController (AppModHost& host, AudioModManager& audioMods, ui::ModsPage& page, ui::FxRackPage& fxRack, Window window);

    /** Builds the page once into its viewport (its Reload button runs reloadAllMods) and its
        lists from the live mods. */
    void buildModsPage (juce::Viewport& viewport, std::function<void()> reloadAllMods);

    /** Rebuilds the page's "Loaded DLL Mods" list and the FX Rack's audio-mod sections from the
        live audio mods, then lays both pages out. Call it after every change of the list. */
    void rebuildDllModsList();

    /** The App Mods panel is built again from the host's mods after every load and every
        set_toggle or set_slider. */
    void rebuildAppModsPanel();

    /** Shows a takeover canvas in place of the tab pages, until a tab is chosen. */
    void showTakeoverCanvas (ui::AppModCanvasComponent* canvas);

    /** Hides the takeover view, as choosing a tab does. */
    void hideTakeover();

    /** The UI tick's step: the mods' ticks, then every canvas shows its latest frame. */
    void tick();

    /** At the window's end: the canvas views go, then every mod shuts down. */
    void shutdown();

    std::vector<std::unique_ptr<ui::AppModCanvasComponent>> canvasComponents;  // in-page ones
    std::vector<TakeoverEntry> takeoverCanvases;
    ui::AppModCanvasComponent* activeTakeoverCanvas = nullptr;
    juce::Component takeoverView;   // over the tab pages while a takeover canvas is shown

private:
    int pageWidth (juce::Component& content) const;

    AppModHost& host;
    AudioModManager& audioMods;
    ui::ModsPage& page;
    ui::FxRackPage& fxRack;
    Window window;
    bool rebuildPosted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModsController)
};

} // namespace tezmo
