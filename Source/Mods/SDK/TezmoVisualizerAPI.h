/*
    TezmoVisualizerAPI.h - the interface of a tezmo visualizer mod (SDK version 1 and later).

    A visualizer mod is a shared library placed in mods/visualizers. The Visualizer tab lists
    each one that initialised as "Mod: " + its name; while it is shown, tezmo asks it for one
    picture of the output signal per interface tick (10 to 30 times a second), on the user
    interface thread.

    Pixels are 32 bits, rows from the top, each row width * 4 bytes with no gap. The bytes of a
    pixel are, in memory order, red, green, blue, alpha (0xAABBGGRR as a little-endian value).
    The buffer is cleared to transparent before every frame. See SDK.md for an example.
*/

#ifndef TEZMO_VISUALIZER_API_H
#define TEZMO_VISUALIZER_API_H

#include "TezmoModAPI.h" /* export macros and the compile-time check */

#define TEZMO_VISUALIZER_SDK_VERSION 1

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by tezmo_viz_get_info, zero-filled by the host first. 148 bytes. */
typedef struct VisualizerModInfo
{
    char name[64];
    char author[64];
    char version[16];
    int32_t sdk_version;  /* must be above 0 */
} VisualizerModInfo;

/* Built by the host for each tezmo_viz_render_ex call; valid only during that call. 48 bytes. */
typedef struct VisualizerFrame
{
    const float* left;       /* newest block of the left output channel; null when num_samples < 1 */
    const float* right;      /* the same for the right channel */
    int32_t num_samples;
    int32_t reserved0;       /* 0 */
    const float* spectrum;   /* 512 magnitudes of the left channel's newest 1024 samples, or null */
    int32_t spectrum_size;   /* 512 when spectrum is set, else 0 */
    float sample_rate;       /* 44100 */
    float delta_seconds;     /* seconds since this mod's previous frame; 0 for the first */
    uint8_t accent_r;        /* the current theme's accent colour */
    uint8_t accent_g;
    uint8_t accent_b;
    uint8_t reserved1;       /* 0 */
} VisualizerFrame;

TEZMO_SDK_STATIC_ASSERT (sizeof (VisualizerModInfo) == 148, "VisualizerModInfo must be 148 bytes");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerModInfo, author) == 64, "VisualizerModInfo.author at 64");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerModInfo, version) == 128, "VisualizerModInfo.version at 128");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerModInfo, sdk_version) == 144, "VisualizerModInfo.sdk_version at 144");
TEZMO_SDK_STATIC_ASSERT (sizeof (void*) == 8, "mods are 64-bit");
TEZMO_SDK_STATIC_ASSERT (sizeof (VisualizerFrame) == 48, "VisualizerFrame must be 48 bytes");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerFrame, right) == 8, "VisualizerFrame.right at 8");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerFrame, num_samples) == 16, "VisualizerFrame.num_samples at 16");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerFrame, reserved0) == 20, "VisualizerFrame.reserved0 at 20");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerFrame, spectrum) == 24, "VisualizerFrame.spectrum at 24");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerFrame, spectrum_size) == 32, "VisualizerFrame.spectrum_size at 32");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerFrame, sample_rate) == 36, "VisualizerFrame.sample_rate at 36");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerFrame, delta_seconds) == 40, "VisualizerFrame.delta_seconds at 40");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerFrame, accent_r) == 44, "VisualizerFrame.accent_r at 44");
TEZMO_SDK_STATIC_ASSERT (offsetof (VisualizerFrame, reserved1) == 47, "VisualizerFrame.reserved1 at 47");

typedef void    (*TezmoVizGetInfoFn)  (VisualizerModInfo* info);        /* tezmo_viz_get_info (required) */
typedef uint8_t (*TezmoVizInitFn)     (int32_t width, int32_t height);  /* tezmo_viz_init (required), called with 320, 260 */
typedef void    (*TezmoVizRenderFn)   (const float* left, const float* right, int32_t numSamples,
                                       uint32_t* pixels, int32_t width, int32_t height); /* tezmo_viz_render (required) */
typedef void    (*TezmoVizRenderExFn) (const VisualizerFrame* frame, uint32_t* pixels,
                                       int32_t width, int32_t height);  /* tezmo_viz_render_ex (preferred when present) */
typedef void    (*TezmoVizResizeFn)   (int32_t width, int32_t height);  /* tezmo_viz_resize (required) */
typedef void    (*TezmoVizShutdownFn) (void);                           /* tezmo_viz_shutdown (required) */

#ifdef __cplusplus
}
#endif

#endif /* TEZMO_VISUALIZER_API_H */
