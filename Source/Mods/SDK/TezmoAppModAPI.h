/*
    TezmoAppModAPI.h - the interface of a tezmo App Mod (SDK version 1).

    An App Mod is a shared library placed in mods/appmods. Instead of processing audio it extends
    the program's interface: it adds buttons, toggles, hotkeys and canvases to its card on the
    Mods tab, keeps small text settings between launches and reads or changes parts of the
    program through text queries. Every call into an App Mod, and every host function, runs on
    the user interface thread; call host functions only from inside init, tick, on_action or a
    canvas call, never from threads of your own.

    Texts a mod hands to tezmo are read byte by byte (ISO-8859-1); texts tezmo hands to a mod
    are UTF-8. Booleans are one byte: 0 is false, anything else true. See SDK.md, section 5.
*/

#ifndef TEZMO_APPMOD_API_H
#define TEZMO_APPMOD_API_H

#include "TezmoModAPI.h" /* export macros and the compile-time check */

#define TEZMO_APPMOD_SDK_VERSION 1

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by tezmo_appmod_get_info, zero-filled by the host first. 276 bytes. */
typedef struct AppModInfo
{
    char name[64];
    char author[64];
    char version[16];
    char description[128];  /* one line; empty for none */
    int32_t sdk_version;    /* must be TEZMO_APPMOD_SDK_VERSION */
} AppModInfo;

/* The host functions, handed to tezmo_appmod_init. The table stays valid until the program
   ends, so a mod may keep the pointer. 19 pointer-sized slots (152 bytes), the last one null. */
typedef struct AppModHostApi
{
    void    (*get_app_version)   (char* dst, int32_t dstLen);
    void    (*get_current_tab)   (char* dst, int32_t dstLen);
    void    (*check_for_updates) (void);
    void    (*switch_tab)        (const char* tabName);
    void    (*show_message)      (const char* text);
    void    (*request_quit)      (void);
    uint8_t (*query)             (const char* method, const char* args, char* dst, int32_t dstLen);
    uint8_t (*add_button)        (int32_t id, const char* label, const char* tooltip);
    uint8_t (*add_toggle)        (int32_t id, const char* label, const char* tooltip, uint8_t initialState);
    uint8_t (*register_hotkey)   (int32_t id, const char* key, const char* label);
    void    (*set_toggle)        (int32_t id, uint8_t state);
    uint8_t (*add_canvas)        (int32_t id, const char* title, int32_t width, int32_t height, uint8_t takesOverMainView);
    uint8_t (*add_slider)        (int32_t id, const char* label, const char* tooltip,
                                  float minValue, float maxValue, float step, float initial);
    void    (*set_slider)        (int32_t id, float value);
    uint8_t (*get_setting)       (const char* key, char* dst, int32_t dstLen);
    void    (*set_setting)       (const char* key, const char* value);  /* not kept past 32 MB of settings, see SDK.md */
    uint8_t (*reserved)          (void);
    void    (*reload_all_mods)   (void);
    void*   end;                 /* always null */
} AppModHostApi;

TEZMO_SDK_STATIC_ASSERT (sizeof (AppModInfo) == 276, "AppModInfo must be 276 bytes");
TEZMO_SDK_STATIC_ASSERT (offsetof (AppModInfo, author) == 64, "AppModInfo.author at 64");
TEZMO_SDK_STATIC_ASSERT (offsetof (AppModInfo, version) == 128, "AppModInfo.version at 128");
TEZMO_SDK_STATIC_ASSERT (offsetof (AppModInfo, description) == 144, "AppModInfo.description at 144");
TEZMO_SDK_STATIC_ASSERT (offsetof (AppModInfo, sdk_version) == 272, "AppModInfo.sdk_version at 272");
TEZMO_SDK_STATIC_ASSERT (sizeof (void*) == 8, "mods are 64-bit");
TEZMO_SDK_STATIC_ASSERT (sizeof (AppModHostApi) == 152, "AppModHostApi must be 19 slots");
TEZMO_SDK_STATIC_ASSERT (offsetof (AppModHostApi, query) == 6 * 8, "query is slot 6");
TEZMO_SDK_STATIC_ASSERT (offsetof (AppModHostApi, add_canvas) == 11 * 8, "add_canvas is slot 11");
TEZMO_SDK_STATIC_ASSERT (offsetof (AppModHostApi, get_setting) == 14 * 8, "get_setting is slot 14");
TEZMO_SDK_STATIC_ASSERT (offsetof (AppModHostApi, reload_all_mods) == 17 * 8, "reload_all_mods is slot 17");
TEZMO_SDK_STATIC_ASSERT (offsetof (AppModHostApi, end) == 18 * 8, "the null end is slot 18");

/* Mouse events of tezmo_appmod_canvas_mouse; buttons: bit 0 left, bit 1 right, bit 2 middle. */
enum
{
    TEZMO_CANVAS_MOUSE_MOVE = 0,
    TEZMO_CANVAS_MOUSE_DOWN = 1,
    TEZMO_CANVAS_MOUSE_UP = 2,
    TEZMO_CANVAS_MOUSE_DRAG = 3,
    TEZMO_CANVAS_MOUSE_WHEEL = 4   /* x = 0, y = vertical wheel delta * 100 */
};

/* Exports, by name. get_info, init and shutdown are required. */
typedef void    (*TezmoAppModGetInfoFn)  (AppModInfo* info);              /* tezmo_appmod_get_info */
typedef uint8_t (*TezmoAppModInitFn)     (const AppModHostApi* api);      /* tezmo_appmod_init; 0 rejects the mod */
typedef void    (*TezmoAppModShutdownFn) (void);                          /* tezmo_appmod_shutdown */
typedef void    (*TezmoAppModTickFn)     (void);                          /* tezmo_appmod_tick: every interface tick */
typedef void    (*TezmoAppModOnActionFn) (int32_t id, int32_t value);     /* tezmo_appmod_on_action: button 0, toggle 0/1, hotkey 0 */
typedef void    (*TezmoAppModOnSliderFn) (int32_t id, float value);       /* tezmo_appmod_on_slider: looked up, never called */

/* Canvas exports, looked up when the mod adds a canvas. Pixels are 0xAABBGGRR, premultiplied,
   rows of strideBytes; the buffer is shared, so paint every pixel of every frame. */
typedef void (*TezmoAppModCanvasPaintFn)   (int32_t canvasId, uint32_t* pixels, int32_t width, int32_t height, int32_t strideBytes);
typedef void (*TezmoAppModCanvasResizedFn) (int32_t canvasId, int32_t width, int32_t height);
typedef void (*TezmoAppModCanvasMouseFn)   (int32_t canvasId, int32_t event, int32_t x, int32_t y, int32_t buttons);
typedef void (*TezmoAppModCanvasKeyFn)     (int32_t canvasId, int32_t keyCode, uint8_t pressed, const char* keyText);

#ifdef __cplusplus
}
#endif

#endif /* TEZMO_APPMOD_API_H */
