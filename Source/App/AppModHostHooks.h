#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo
{

class AppModHost;
class AppModQueries;
class UpdateChecker;
namespace ui { class DialogHost; }

/** What the App Mods' host hooks need of the main window. */
struct AppModWindowHooks
{
    std::function<int()> currentTab;
    std::function<void (int)> selectTab;
    std::function<void()> reloadAllMods;
};

/** Installs the App Mod host's hooks that reach the program as a whole: the version, the tabs by
    name, a message box, the quit, text queries, the update check and "Reload All Mods". (The Mods
    page's own hook, the panel rebuild, is its controller's.) */
void installAppModHostHooks (AppModHost& host, ui::DialogHost& dialogs, AppModQueries& queries, UpdateChecker& updates,
                             AppModWindowHooks window);

} // namespace tezmo
