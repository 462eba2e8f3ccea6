// The Mods page as the main window wires it: its buttons, the App Mods panel with the in-page
// canvases, and the takeover canvases that replace the tab pages. The page itself lives in
// Source/Mods.

#include "App/MainComponent.h"
#include "Platform/SystemOpener.h"

void MainComponent::buildModsPage()
{
    modsContent.onReloadAllMods = [this] { reloadAllMods(); };
    modsContent.onOpenModsFolder = [this]
    {
        tezmo::platform::openInSystem (juce::File::getCurrentWorkingDirectory().getChildFile ("mods"));
    };
    modsContent.buildModsPage();
    modsViewport.setViewedComponent (&modsContent, false);

    addChildComponent (takeoverView);

    rebuildDllModsList();
    rebuildAppModsPanel();

    // set_toggle and set_slider come from inside a mod's call, often the on_action of one of the
    // panel's own controls: that rebuild is posted (once for any number of asks) so the control
    // outlives its click. The rebuild at the end of a load is made at once, before any action
    // could reach a mod that is gone.
    appModHost.onUiChanged = [this]
    {
        if (tezmo::currentAppMod == nullptr)
        {
            rebuildAppModsPanel();
            return;
        }
        if (appModsRebuildPosted)
            return;
        appModsRebuildPosted = true;
        juce::MessageManager::callAsync ([self = juce::Component::SafePointer<MainComponent> (this)]
        {
            if (auto* main = self.getComponent())
            {
                main->appModsRebuildPosted = false;
                main->rebuildAppModsPanel();
            }
        });
    };
}

void MainComponent::rebuildAppModsPanel()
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

    modsContent.clearAppModsPanel();
    appModCanvasComponents.clear();
    takeoverCanvases.clear();

    modsContent.buildAppModsPanel (appModHost, [this] (tezmo::AppMod&, tezmo::AppModCanvas& canvas) -> juce::Component&
    {
        appModCanvasComponents.push_back (std::make_unique<tezmo::ui::AppModCanvasComponent> (appModHost, canvas));
        return *appModCanvasComponents.back();
    });

    for (auto& mod : appModHost.mods)
    {
        int position = 0;
        for (auto& canvas : mod->canvases)
        {
            if (! canvas.takesOverMainView)
                continue;

            AppModTakeoverEntry entry;
            entry.canvas = std::make_unique<tezmo::ui::AppModCanvasComponent> (appModHost, canvas);
            entry.header = std::make_unique<juce::TextButton> (canvas.title);
            entry.modFile = mod->fileName;
            entry.position = position++;
            takeoverView.addChildComponent (*entry.canvas);
            addAndMakeVisible (*entry.header);
            entry.header->onClick = [this, component = entry.canvas.get()] { showTakeoverCanvas (component); };
            takeoverCanvases.push_back (std::move (entry));
        }
    }

    layoutModsPage (modsContent.getWidth() >= 1 ? modsContent.getWidth() : getWidth() - 336);
    resized();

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
        selectTab (currentTab);
    }
}

void MainComponent::showTakeoverCanvas (tezmo::ui::AppModCanvasComponent* canvas)
{
    const auto viewports = getPageViewports();
    const auto buttons = getTabButtons();
    for (size_t i = 0; i < viewports.size(); ++i)
    {
        viewports[i]->setVisible (false);
        buttons[i]->setToggleState (false, juce::dontSendNotification);
    }
    boardPage->setVisible (false);
    if (tabEchoPanel != nullptr)
        tabEchoPanel->setVisible (false);
    importButton.setVisible (false);

    for (auto& entry : takeoverCanvases)
    {
        entry.canvas->setVisible (entry.canvas.get() == canvas);
        entry.header->setToggleState (entry.canvas.get() == canvas, juce::dontSendNotification);
    }

    activeTakeoverCanvas = canvas;
    takeoverView.setVisible (true);
    resized();
}
