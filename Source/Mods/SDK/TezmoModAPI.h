/*
    TezmoModAPI.h - the interface of a tezmo audio mod (SDK version 1).

    An audio mod is a shared library (".so" on Linux, ".dll" on Windows) placed in the folder
    mods/dll next to tezmo. tezmo loads it at start-up and on "Reload All Mods", and while the
    user has ticked its "Enabled" toggle it runs every audio block of the voice through it, in
    the middle of the effect chain. Always 44100 Hz, always two interleaved channels.

    A complete mod that adds a gain parameter:

        #include "TezmoModAPI.h"
        #include <string.h>

        static float gain = 1.0f;

        TEZMO_MOD_EXPORT void tezmo_mod_get_info (AudioModInfo* info)
        {
            strncpy (info->name, "Simple Gain", sizeof info->name - 1);
            strncpy (info->author, "You", sizeof info->author - 1);
            strncpy (info->version, "1.0", sizeof info->version - 1);
            info->sdk_version = TEZMO_MOD_SDK_VERSION;
        }

        TEZMO_MOD_EXPORT uint8_t tezmo_mod_init (double sampleRate, int32_t maxBlockSize)
        {
            (void) sampleRate; (void) maxBlockSize;
            return 1;
        }

        TEZMO_MOD_EXPORT void tezmo_mod_process (float* samples, int32_t frames, int32_t channels)
        {
            for (int32_t i = 0; i < frames * channels; ++i)
                samples[i] *= gain;
        }

        TEZMO_MOD_EXPORT void tezmo_mod_shutdown (void) {}

        TEZMO_MOD_EXPORT int32_t tezmo_mod_get_param_count (void) { return 1; }

        TEZMO_MOD_EXPORT void tezmo_mod_get_param_info (int32_t index, AudioModParamInfo* info)
        {
            if (index != 0)
                return;
            strncpy (info->name, "Gain", sizeof info->name - 1);
            info->min_value = 0.0f;
            info->max_value = 2.0f;
            info->default_value = 1.0f;
        }

        TEZMO_MOD_EXPORT void tezmo_mod_set_param (int32_t index, float value)
        {
            if (index == 0)
                gain = value;
        }

    Build it on Linux with:  cc -shared -fPIC -O2 -o simple_gain.so simple_gain.c

    Rules (see SDK.md for the whole story):
    - get_info, init, process and shutdown are required; a library without any of them is not
      loaded and none of its code is called.
    - get_param_count and get_param_info go together: with only one of them the mod has no
      parameters. At most 64 parameters are read.
    - process may receive any positive frame count, also more than the maxBlockSize given to
      init (which is always 512). Samples are interleaved L, R, L, R and processed in place.
    - process runs on the audio thread: do not allocate, lock, wait or touch files there.
    - set_param may be called from the user interface thread while process runs on the audio
      thread.
    - Texts are 8-bit (read as ISO-8859-1) and end with a NUL inside their field.
    - shutdown is called once when the mod is unloaded, also when init returned 0.
*/

#ifndef TEZMO_MOD_API_H
#define TEZMO_MOD_API_H

#include <stddef.h>
#include <stdint.h>

#define TEZMO_MOD_SDK_VERSION 1

#if defined(_WIN32)
 #define TEZMO_MOD_VISIBLE __declspec(dllexport)
#else
 #define TEZMO_MOD_VISIBLE __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
 #define TEZMO_MOD_EXPORT extern "C" TEZMO_MOD_VISIBLE
 #define TEZMO_SDK_STATIC_ASSERT(condition, message) static_assert (condition, message)
#else
 #define TEZMO_MOD_EXPORT TEZMO_MOD_VISIBLE
 #define TEZMO_SDK_STATIC_ASSERT(condition, message) _Static_assert (condition, message)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by tezmo_mod_get_info. The host zero-fills the record first. 148 bytes. */
typedef struct AudioModInfo
{
    char name[64];        /* display name */
    char author[64];      /* shown after "by" in the list */
    char version[16];     /* shown after "v" */
    int32_t sdk_version;  /* must be TEZMO_MOD_SDK_VERSION */
} AudioModInfo;

/* Filled by tezmo_mod_get_param_info, zero-filled by the host first. 44 bytes. */
typedef struct AudioModParamInfo
{
    char name[32];        /* slider label */
    float min_value;      /* slider minimum */
    float max_value;      /* slider maximum; a slider whose range is empty or not finite is shown disabled */
    float default_value;  /* sent to set_param at load and shown as the slider's start */
} AudioModParamInfo;

TEZMO_SDK_STATIC_ASSERT (sizeof (AudioModInfo) == 148, "AudioModInfo must be 148 bytes");
TEZMO_SDK_STATIC_ASSERT (offsetof (AudioModInfo, author) == 64, "AudioModInfo.author at 64");
TEZMO_SDK_STATIC_ASSERT (offsetof (AudioModInfo, version) == 128, "AudioModInfo.version at 128");
TEZMO_SDK_STATIC_ASSERT (offsetof (AudioModInfo, sdk_version) == 144, "AudioModInfo.sdk_version at 144");
TEZMO_SDK_STATIC_ASSERT (sizeof (AudioModParamInfo) == 44, "AudioModParamInfo must be 44 bytes");
TEZMO_SDK_STATIC_ASSERT (offsetof (AudioModParamInfo, min_value) == 32, "AudioModParamInfo.min_value at 32");
TEZMO_SDK_STATIC_ASSERT (offsetof (AudioModParamInfo, max_value) == 36, "AudioModParamInfo.max_value at 36");
TEZMO_SDK_STATIC_ASSERT (offsetof (AudioModParamInfo, default_value) == 40, "AudioModParamInfo.default_value at 40");

/* The exports, by name, as the host looks them up. Booleans are one byte: nonzero is true. */
typedef void    (*TezmoModGetInfoFn)       (AudioModInfo* info);                          /* tezmo_mod_get_info (required) */
typedef uint8_t (*TezmoModInitFn)          (double sampleRate, int32_t maxBlockSize);     /* tezmo_mod_init (required) */
typedef void    (*TezmoModProcessFn)       (float* interleaved, int32_t frames, int32_t channels); /* tezmo_mod_process (required) */
typedef void    (*TezmoModShutdownFn)      (void);                                        /* tezmo_mod_shutdown (required) */
typedef void    (*TezmoModSetParamFn)      (int32_t index, float value);                  /* tezmo_mod_set_param */
typedef float   (*TezmoModGetParamFn)      (int32_t index);                               /* tezmo_mod_get_param (never called by tezmo) */
typedef int32_t (*TezmoModGetParamCountFn) (void);                                        /* tezmo_mod_get_param_count */
typedef void    (*TezmoModGetParamInfoFn)  (int32_t index, AudioModParamInfo* info);      /* tezmo_mod_get_param_info */

#ifdef __cplusplus
}
#endif

#endif /* TEZMO_MOD_API_H */
