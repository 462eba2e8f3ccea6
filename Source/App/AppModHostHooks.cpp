#include "App/AppModHostHooks.h"

#include "App/TezmoApplication.h"
#include "Mods/AppModHost.h"
#include "Mods/AppModQueries.h"
#include "Services/UpdateChecker.h"
#include "UI/DesktopOpener.h"
#include "UI/DialogHost.h"

namespace tezmo
{

namespace
{
    // Tab names as App Mods use them, by tab index.
    const char* const appModTabNames[] = { "Board", "FxRack", "Settings", "Visualizer", "Mods", "Synth", "ThemeCreator", "Tts" };
}

void installAppModHostHooks (AppModHost& host, ui::DialogHost& dialogs, AppModQueries& queries, UpdateChecker& updates,
                             AppModWindowHooks window)
{
    host.getAppVersion = [] { return juce::String (appVersion); };
    host.getCurrentTab = [window]
    {
        const int tab = window.currentTab();
        return juce::String (juce::isPositiveAndBelow (tab, 8) ? appModTabNames[tab] : appModTabNames[0]);
    };
    host.switchTab = [window] (const juce::String& name)
    {
        for (int i = 0; i < 8; ++i)
        {
            if (name.equalsIgnoreCase (appModTabNames[i]))
            {
                window.selectTab (i);
                return;
            }
        }
    };
    host.showMessage = [&dialogs] (const juce::String& text)
    {
        dialogs.showMessage (juce::MessageBoxIconType::InfoIcon, "tezmo", text, "OK");
    };
    host.requestQuit = []
    {
        // As closing the main window does; the quit runs after the mod's call has returned.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };
    host.query = [&queries] (const juce::String& method, const juce::String& args)
    {
        return queries.handle (method, args);
    };
    host.checkForUpdates = [&updates]
    {
        // A newer version is offered in a dialog, which needs nothing of the window.
        updates.requestCheck (juce::JUCEApplicationBase::getInstance() != nullptr
                                  ? juce::JUCEApplicationBase::getInstance()->getApplicationVersion()
                                  : juce::String (JUCE_APPLICATION_VERSION_STRING),
                              [] (const UpdateInfo& info)
                              {
                                  // The download page opens like every other page: a failure is told.
                                  UpdatePrompt::show (info, [] (const juce::String& url) { ui::openWebPage (url); });
                              });
    };
    host.reloadAllMods = window.reloadAllMods;
}

} // namespace tezmo
