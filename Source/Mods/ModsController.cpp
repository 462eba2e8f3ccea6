#include "Mods/ModsController.h"

#include "Audio/FxRackPage.h"
#include "Mods/AppModHost.h"
#include "Mods/AudioMods.h"
#include "Mods/LoadedDllModsList.h"
#include "Mods/ModsPage.h"
#include "UI/DesktopOpener.h"

namespace tezmo
{

ModsController::ModsController (AppModHost& hostToUse, AudioModManager& audioModsToShow, ui::ModsPage& pageToFill,
                                ui::FxRackPage& fxRackToFill, Window windowToUse)
    : host (hostToUse), audioMods (audioModsToShow), page (pageToFill), fxRack (fxRackToFill), window (std::move (windowToUse))
{
}

void ModsController::buildModsPage (juce::Viewport& viewport, std::function<void()> reloadAllMods)
{
    page.onReloadAllMods = std::move (reloadAllMods);
    page.onOpenModsFolder = [&page = page]
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("mods");
        folder.createDirectory();
        page.showFolderStatus ({});
        // The opener may report after the page has gone.
        ui::openFolder (folder, [safePage = juce::Component::SafePointer<ui::ModsPage> (&page)] (const juce::String& message)
        {
            if (auto* shown = safePage.getComponent())
                shown->showFolderStatus (message);
        });
    };
    page.buildModsPage();
    viewport.setViewedComponent (&page, false);

    window.component.addChildComponent (takeoverView);

    rebuildDllModsList();
    rebuildAppModsPanel();

    // set_toggle and set_slider come from inside a mod's call, often the on_action of one of the
    // panel's own controls: that rebuild is posted (once for any number of asks) so the control
    // outlives its click. The rebuild at the end of a load is made at once, before any action
    // could reach a mod that is gone.
    host.onUiChanged = [this]
    {
        if (currentAppMod == nullptr)
        {
            rebuildAppModsPanel();
            return;
        }
        if (rebuildPosted)
            return;
        rebuildPosted = true;
        juce::MessageManager::callAsync ([self = juce::WeakReference<ModsController> (this)]
        {
            if (auto* mods = self.get())
            {
                mods->rebuildPosted = false;
                mods->rebuildAppModsPanel();
            }
        });
    };
}

int ModsController::pageWidth (juce::Component& content) const
{
    return content.getWidth() >= 1 ? content.getWidth() : juce::jmax (0, window.component.getWidth() - 336);
}

void ModsController::rebuildDllModsList()
{
    const auto& mods = audioMods.getMods();

    // Whether a mod is on shows in the rich-presence text.
    const auto onEnabledChanged = [this] { window.updatePresence(); };

    page.dllModsList.rebuild (mods, onEnabledChanged);
    page.layoutModsPage (pageWidth (page));

    ui::rebuildAudioModRackSections (fxRack, mods, onEnabledChanged);
    fxRack.layoutFxRackPage (pageWidth (fxRack));
}

void ModsController::rebuildAppModsPanel()
{
    // A takeover canvas on show is shown again once rebuilt, found by its mod and place.
    juce::String shownModFile;
    int shownPosition = -1;
    for (const auto& entry : takeoverCanvases)
    {
        if (entry.canvas.get() == activeTakeoverCanvas)
        {
            shownModFile = entry.modFile;
            shownPosition = entry.position;
        }
    }
    activeTakeoverCanvas = nullptr;

    page.clearAppModsPanel();
    canvasComponents.clear();
    takeoverCanvases.clear();

    page.buildAppModsPanel (host, [this] (AppMod&, AppModCanvas& canvas) -> juce::Component&
    {
        canvasComponents.push_back (std::make_unique<ui::AppModCanvasComponent> (host, canvas));
        return *canvasComponents.back();
    });

    for (auto& mod : host.mods)
    {
        int position = 0;
        for (auto& canvas : mod->canvases)
        {
            if (! canvas.takesOverMainView)
                continue;

            TakeoverEntry entry;
            entry.canvas = std::make_unique<ui::AppModCanvasComponent> (host, canvas);
            entry.header = std::make_unique<juce::TextButton> (canvas.title);
            entry.modFile = mod->fileName;
            entry.position = position++;
            takeoverView.addChildComponent (*entry.canvas);
            window.component.addAndMakeVisible (*entry.header);
            entry.header->onClick = [this, component = entry.canvas.get()] { showTakeoverCanvas (component); };
            takeoverCanvases.push_back (std::move (entry));
        }
    }

    page.layoutModsPage (pageWidth (page));
    window.layout();

    if (shownPosition >= 0)
    {
        for (auto& entry : takeoverCanvases)
        {
            if (entry.modFile == shownModFile && entry.position == shownPosition)
            {
                showTakeoverCanvas (entry.canvas.get());
                return;
            }
        }
        // The canvas is gone: the tab it covered comes back rather than an empty view.
        window.selectTab (window.currentTab());
    }
}

void ModsController::showTakeoverCanvas (ui::AppModCanvasComponent* canvas)
{
    window.hidePages();

    for (auto& entry : takeoverCanvases)
    {
        entry.canvas->setVisible (entry.canvas.get() == canvas);
        entry.header->setToggleState (entry.canvas.get() == canvas, juce::dontSendNotification);
    }

    activeTakeoverCanvas = canvas;
    takeoverView.setVisible (true);
    window.layout();
}

void ModsController::hideTakeover()
{
    activeTakeoverCanvas = nullptr;
    takeoverView.setVisible (false);
    for (auto& entry : takeoverCanvases)
    {
        entry.canvas->setVisible (false);
        entry.header->setToggleState (false, juce::dontSendNotification);
    }
}

void ModsController::tick()
{
    host.tickMods();
    for (auto& canvas : canvasComponents)
        canvas->refreshFrame();
    for (auto& entry : takeoverCanvases)
        if (entry.canvas != nullptr)
            entry.canvas->refreshFrame();
}

void ModsController::shutdown()
{
    // The canvas views refer to the mods' canvas records, so they go first.
    host.onUiChanged = nullptr;
    page.clearAppModsPanel();
    canvasComponents.clear();
    takeoverCanvases.clear();
    host.shutdownAll();
}

} // namespace tezmo
