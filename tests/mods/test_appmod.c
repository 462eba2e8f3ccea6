/* A small App Mod built in several variants by the test build (see CMakeLists.txt). Every call the
   host makes, and what each host function gives back, is appended as one line to the file named by
   TEZMO_TEST_MOD_LOG ("<name> <call> ..."). Its on_action runs a numbered host-function exercise,
   so tests drive it through the host's own action path, with the mod marked as calling; what an
   exercise needs (a key, a hotkey text) the test hands it as a named argument (see argOrNull). */

#include "TezmoAppModAPI.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef MOD_NAME
 #define MOD_NAME TestAppMod
#endif
#ifndef SDK_VERSION
 #define SDK_VERSION TEZMO_APPMOD_SDK_VERSION
#endif
#ifndef INIT_RESULT
 #define INIT_RESULT 1
#endif

static const AppModHostApi* api;

#include "test_mod_log.h"

/* What the test hands the mod for its calls: the file of that name in the folder TEZMO_TEST_MOD_ARGS
   names, read whole; NULL when there is none. Not the environment, which is set only as the test
   process starts: setenv can free the table another of the program's threads is reading. Each
   answer has a buffer of its own among a few, so one call can take two. */
static const char* argOrNull (const char* name)
{
    static char buffers[4][4096];
    static int next;

    const char* folder = getenv ("TEZMO_TEST_MOD_ARGS");
    if (folder == NULL)
        return NULL;
    char path[2048];
    snprintf (path, sizeof path, "%s/%s", folder, name);
    const int fd = open (path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return NULL;

    char* buffer = buffers[next];
    next = (next + 1) % 4;
    size_t length = 0;
    for (;;)
    {
        const ssize_t got = read (fd, buffer + length, sizeof buffers[0] - 1 - length);
        if (got <= 0)
            break;
        length += (size_t) got;
    }
    close (fd);
    buffer[length] = 0;
    return buffer;
}

static const char* arg (const char* name)
{
    const char* value = argOrNull (name);
    return value != NULL ? value : "";
}

/* Runs when the host releases the library. */
__attribute__ ((destructor)) static void unloaded (void)
{
    logLine ("unloaded");
}

TEZMO_MOD_EXPORT void tezmo_appmod_get_info (AppModInfo* info)
{
    logLine ("get_info");
#ifdef EMPTY_INFO
    (void) info;
#else
    strncpy (info->name, TEXT (MOD_NAME), sizeof info->name - 1);
    strncpy (info->author, "Tester", sizeof info->author - 1);
    strncpy (info->version, "1.0", sizeof info->version - 1);
 #ifdef FULL_DESCRIPTION
    memset (info->description, 'D', sizeof info->description); /* no NUL: must stop at the field */
 #endif
    info->sdk_version = SDK_VERSION;
#endif
}

TEZMO_MOD_EXPORT uint8_t tezmo_appmod_init (const AppModHostApi* hostApi)
{
    api = hostApi;
    logLine ("init");
#ifdef INIT_BUTTON
    logLine ("init add_button %d", api->add_button (1, "From init", NULL));
#endif
#ifdef INIT_GET_SETTING
    /* A mod that reads its settings as it starts, which loads them there and then. */
    {
        char text[64] = "untouched";
        const int found = api->get_setting ("greeting", text, sizeof text);
        logLine ("init get_setting %d %s", found, text);
    }
#endif
    return INIT_RESULT;
}

TEZMO_MOD_EXPORT void tezmo_appmod_shutdown (void)
{
    /* No mod is marked as calling during shutdown, so this must fail. */
    logLine ("shutdown add_button %d", api->add_button (99, "Too late", NULL));
}

TEZMO_MOD_EXPORT void tezmo_appmod_tick (void)
{
    /* The mod is marked as calling during its tick, so registering works. */
    if (argOrNull ("ticks") != NULL)
        logLine ("tick add_button %d", api->add_button (80, "From tick", NULL));
    /* A mod that keeps its state in its settings sets a value on every tick. */
    if (argOrNull ("tick_key") != NULL)
        api->set_setting (arg ("tick_key"), arg ("tick_value"));
}

static void* fromOwnThread (void* unused)
{
    (void) unused;
    char version[16] = "untouched";
    char result[64] = "untouched";
    const int button = api->add_button (50, "Thread", NULL);
    api->get_app_version (version, sizeof version);
    const int query = api->query ("list_boards", "", result, sizeof result);
    logLine ("thread add_button %d version %s query %d %s", button, version, query, result);
    return NULL;
}

TEZMO_MOD_EXPORT void tezmo_appmod_on_action (int32_t id, int32_t value)
{
    logLine ("action %d %d", (int) id, (int) value);
    char text[256];

    switch (id)
    {
        case 1: api->set_setting ("city", "Oslo"); break;
        case 2: api->set_setting ("units", "metric"); break;
        case 3:
        {
            strcpy (text, "untouched");
            const int found = api->get_setting (arg ("key"), text, sizeof text);
            logLine ("get_setting %d %s", found, text);
            break;
        }
        case 4:
            memset (text, 'x', 8);
            text[8] = 0;
            api->get_current_tab (text, 3);
            logLine ("tab %s|%c", text, text[3]);
            break;
        case 5:
        {
            int accepted = 0;
            for (int i = 0; i < 32; ++i)
                accepted += api->add_button (i, "B", "tip") ? 1 : 0;
            logLine ("buttons %d then %d", accepted, api->add_button (33, "B", NULL));
            break;
        }
        case 6:
        {
            const int first = api->add_canvas (1, "Big", 64, 64, 1);
            const int second = api->add_canvas (2, "Bigger", 64, 64, 1);
            const int inPage = api->add_canvas (3, NULL, 10, 0, 0);
            logLine ("canvases %d %d %d", first, second, inPage);
            break;
        }
        case 7: logLine ("slider %d", api->add_slider (1, "S", "tip", -1.0f, 1.0f, 0.5f, 3.0f)); break;
        case 8: logLine ("hotkey %d", api->register_hotkey (70, arg ("hotkey"), "Key")); break;
        case 9:
            strcpy (text, "untouched");
            logLine ("query %d %s", api->query (arg ("method"), arg ("args"),
                                                text, sizeof text), text);
            break;
        case 10:
        {
            pthread_t thread;
            if (pthread_create (&thread, NULL, fromOwnThread, NULL) == 0)
                pthread_join (thread, NULL);
            break;
        }
        case 11: logLine ("canvas %d", api->add_canvas (1, "Scope", 64, 48, 0)); break;
        case 12: api->switch_tab (arg ("tab")); break;
        case 13: api->show_message ("Hello from a mod"); break;
        case 14:
            api->add_button (5, "Button", NULL);
            api->add_toggle (4, "Toggle", "tip", 0);
            api->set_toggle (5, 1); /* a button: nothing happens */
            logLine ("after button");
            api->set_toggle (4, 1);
            logLine ("after toggle");
            api->add_slider (2, "Upside down", NULL, 5.0f, 2.0f, -1.0f, 9.0f);
            api->set_slider (2, 100.0f);
            logLine ("reserved %d", api->reserved());
            break;
        case 15:
            api->add_button (16, "Set slider", NULL);
            api->add_slider (3, "Level", NULL, 0.0f, 1.0f, 0.1f, 0.0f);
            break;
        case 16:
            api->set_slider (3, 1.0f);
            logLine ("after set_slider");
            break;
        case 17: logLine ("canvas %d", api->add_canvas (4, "Small", 32, 32, 0)); break;
        case 18:
        {
            /* Sets keys k<first> to k<first + count - 1> to values of size copies of one byte (from
               "first count size byte"), asking get_setting after each whether it was taken. */
            int first = 0, count = 0, size = 0, byte = 'x';
            sscanf (arg ("fill"), "%d %d %d %i", &first, &count, &size, &byte);
            /* The value as the mod hands it (one byte a character) and as it comes back (UTF-8). */
            char* value = malloc ((size_t) size + 1);
            char* utf8 = malloc (2 * (size_t) size + 1);
            char* back = malloc (2 * (size_t) size + 8);
            if (value == NULL || utf8 == NULL || back == NULL)
            {
                free (value);
                free (utf8);
                free (back);
                break;
            }
            memset (value, byte, (size_t) size);
            value[size] = 0;
            char* end = utf8;
            for (int i = 0; i < size; ++i)
            {
                if (byte < 0x80)
                    *end++ = (char) byte;
                else
                {
                    *end++ = (char) (0xC0 | (byte >> 6));
                    *end++ = (char) (0x80 | (byte & 0x3F));
                }
            }
            *end = 0;
            int taken = 0, firstRefused = -1;
            for (int i = first; i < first + count; ++i)
            {
                char key[32];
                snprintf (key, sizeof key, "k%d", i);
                api->set_setting (key, value);
                /* A value read back as anything else was not taken. */
                if (api->get_setting (key, back, 2 * size + 8) && strcmp (back, utf8) == 0)
                    ++taken;
                else if (firstRefused < 0)
                    firstRefused = i;
            }
            logLine ("fill taken %d first refused %d", taken, firstRefused);
            free (value);
            free (utf8);
            free (back);
            break;
        }
        default: break;
    }
}

#ifdef CANVAS
TEZMO_MOD_EXPORT void tezmo_appmod_canvas_paint (int32_t canvasId, uint32_t* pixels, int32_t width, int32_t height,
                                                 int32_t strideBytes)
{
    logLine ("paint %d %d %d %d", (int) canvasId, (int) width, (int) height, (int) strideBytes);
    /* Red 0, green 0, blue 0x40, alpha 0x40: a quarter-transparent blue, premultiplied. */
    unsigned char* bytes = (unsigned char*) pixels;
    for (int32_t i = 0; i < width * height; ++i)
    {
        bytes[i * 4 + 0] = 0x00;
        bytes[i * 4 + 1] = 0x00;
        bytes[i * 4 + 2] = 0x40;
        bytes[i * 4 + 3] = 0x40;
    }
    logLine ("paint add_button %d", api->add_button (60, "From paint", NULL));
}

TEZMO_MOD_EXPORT void tezmo_appmod_canvas_resized (int32_t canvasId, int32_t width, int32_t height)
{
    logLine ("resized %d %d %d", (int) canvasId, (int) width, (int) height);
}

TEZMO_MOD_EXPORT void tezmo_appmod_canvas_mouse (int32_t canvasId, int32_t event, int32_t x, int32_t y, int32_t buttons)
{
    logLine ("mouse %d %d %d %d %d", (int) canvasId, (int) event, (int) x, (int) y, (int) buttons);
}

TEZMO_MOD_EXPORT void tezmo_appmod_canvas_key (int32_t canvasId, int32_t keyCode, uint8_t pressed, const char* keyText)
{
    logLine ("key %d %d %d %s", (int) canvasId, (int) keyCode, (int) pressed, keyText);
}
#endif
