/* An App Mod for measuring the real program on a given page: at its first tick it shows the tab
   named by TEZMO_BENCH_PAGE ("Board", "FxRack", "Settings", "Visualizer", "Mods", "Synth",
   "ThemeCreator", "Tts"), hidden tabs included, and does nothing after that. Built and placed by
   bench/background-cost.sh; not part of the program. */

#include "TezmoAppModAPI.h"

#include <stdlib.h>
#include <string.h>

static const AppModHostApi* api;
static int switched;

TEZMO_MOD_EXPORT void tezmo_appmod_get_info (AppModInfo* info)
{
    strncpy (info->name, "Page Switch", sizeof info->name - 1);
    strncpy (info->author, "bench", sizeof info->author - 1);
    strncpy (info->version, "1.0", sizeof info->version - 1);
    info->sdk_version = TEZMO_APPMOD_SDK_VERSION;
}

TEZMO_MOD_EXPORT uint8_t tezmo_appmod_init (const AppModHostApi* hostApi)
{
    api = hostApi;
    return 1;
}

TEZMO_MOD_EXPORT void tezmo_appmod_shutdown (void)
{
}

TEZMO_MOD_EXPORT void tezmo_appmod_tick (void)
{
    const char* page = getenv ("TEZMO_BENCH_PAGE");
    if (switched || page == NULL || page[0] == '\0')
        return;
    switched = 1;
    api->switch_tab (page);
}
