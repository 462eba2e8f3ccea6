/* A small audio mod built in several variants by the test build (see CMakeLists.txt). Every call
   the host makes is appended as one line to the file named by TEZMO_TEST_MOD_LOG, so tests can
   see what was called, in which order and with which arguments. */

#include "TezmoModAPI.h"
/* Every SDK header must compile as C as well. */
#include "TezmoVisualizerAPI.h"
#include "TezmoAppModAPI.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef MOD_NAME
 #define MOD_NAME TestMod
#endif
#ifndef MOD_AUTHOR
 #define MOD_AUTHOR Tester
#endif
#ifndef MOD_VERSION
 #define MOD_VERSION 1.0
#endif
#ifndef SDK_VERSION
 #define SDK_VERSION TEZMO_MOD_SDK_VERSION
#endif
#ifndef INIT_RESULT
 #define INIT_RESULT 1
#endif
#ifndef OFFSET
 #define OFFSET 0.0f
#endif
#ifndef NEGATE
 #define NEGATE 0
#endif

#include "test_mod_log.h"

TEZMO_MOD_EXPORT void tezmo_mod_get_info (AudioModInfo* info)
{
    logLine ("get_info");
#if FULL_FIELDS
    /* Every text filled to its last byte, with no NUL anywhere. */
    memset (info->name, 'N', sizeof info->name);
    memset (info->author, 'A', sizeof info->author);
    memset (info->version, 'V', sizeof info->version);
#elif LATIN1_NAME
    strcpy (info->name, "Caf\xe9");
    strncpy (info->author, TEXT (MOD_AUTHOR), sizeof info->author - 1);
    strncpy (info->version, TEXT (MOD_VERSION), sizeof info->version - 1);
#else
    strncpy (info->name, TEXT (MOD_NAME), sizeof info->name - 1);
    strncpy (info->author, TEXT (MOD_AUTHOR), sizeof info->author - 1);
    strncpy (info->version, TEXT (MOD_VERSION), sizeof info->version - 1);
#endif
    info->sdk_version = SDK_VERSION;
}

TEZMO_MOD_EXPORT uint8_t tezmo_mod_init (double sampleRate, int32_t maxBlockSize)
{
    logLine ("init %g %d", sampleRate, (int) maxBlockSize);
    return INIT_RESULT;
}

TEZMO_MOD_EXPORT void tezmo_mod_process (float* samples, int32_t frames, int32_t channels)
{
    logLine ("process %d %d", (int) frames, (int) channels);
    for (int32_t i = 0; i < frames * channels; ++i)
        samples[i] = (NEGATE ? -samples[i] : samples[i]) + OFFSET;
}

#ifndef NO_SHUTDOWN
TEZMO_MOD_EXPORT void tezmo_mod_shutdown (void)
{
    logLine ("shutdown");
}
#endif

#ifdef PARAM_COUNT
TEZMO_MOD_EXPORT int32_t tezmo_mod_get_param_count (void)
{
    logLine ("get_param_count");
    return PARAM_COUNT;
}
#endif

#ifdef PARAM_INFO
TEZMO_MOD_EXPORT void tezmo_mod_get_param_info (int32_t index, AudioModParamInfo* info)
{
    logLine ("get_param_info %d", (int) index);
    snprintf (info->name, sizeof info->name, "P%d", (int) index);
 #if BAD_RANGES
    /* 0: an empty range; 1: a range that is not finite; 2: an upside-down range. */
    const float minimum[] = { 0.5f, -INFINITY, 1.0f };
    const float maximum[] = { 0.5f, 1.0f, 0.0f };
    info->min_value = minimum[index % 3];
    info->max_value = maximum[index % 3];
    info->default_value = 0.5f;
 #else
    info->min_value = 0.0f;
    info->max_value = 1.0f;
    info->default_value = (float) (index + 1) / 128.0f;
 #endif
}
#endif

#ifdef SET_PARAM
TEZMO_MOD_EXPORT void tezmo_mod_set_param (int32_t index, float value)
{
    logLine ("set_param %d %g", (int) index, (double) value);
}
#endif
