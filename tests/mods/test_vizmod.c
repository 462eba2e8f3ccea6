/* A small visualizer mod built in several variants by the test build (see CMakeLists.txt). Each
   call is appended to the call log (test_mod_log.h); the frame a render_ex call gets is logged
   too, so tests can check what the host handed over. */

#include "TezmoVisualizerAPI.h"

#include <string.h>

#ifndef MOD_NAME
 #define MOD_NAME TestViz
#endif
#ifndef SDK_VERSION
 #define SDK_VERSION TEZMO_VISUALIZER_SDK_VERSION
#endif
#ifndef INIT_RESULT
 #define INIT_RESULT 1
#endif
#ifndef PIXEL_ALPHA
 #define PIXEL_ALPHA 0xff
#endif

#include "test_mod_log.h"

TEZMO_MOD_EXPORT void tezmo_viz_get_info (VisualizerModInfo* info)
{
    strncpy (info->name, TEXT (MOD_NAME), sizeof (info->name) - 1);
    strncpy (info->author, "Tester", sizeof (info->author) - 1);
    strncpy (info->version, "1.0", sizeof (info->version) - 1);
    info->sdk_version = SDK_VERSION;
}

TEZMO_MOD_EXPORT uint8_t tezmo_viz_init (int32_t width, int32_t height)
{
    logLine ("init %d %d", width, height);
    return INIT_RESULT;
}

/* Pixel (1, 0) becomes blue at the variant's alpha: bytes 00 00 FF alpha. */
static void paint (uint32_t* pixels, int32_t width, int32_t height)
{
    if (width > 1 && height > 0)
    {
        unsigned char* p = (unsigned char*) (pixels + 1);
        p[0] = 0x00;
        p[1] = 0x00;
        p[2] = 0xff;
        p[3] = PIXEL_ALPHA;
    }
}

TEZMO_MOD_EXPORT void tezmo_viz_render (const float* left, const float* right, int32_t numSamples,
                                        uint32_t* pixels, int32_t width, int32_t height)
{
    logLine ("render %d %d %d %d", width, height, numSamples, left != NULL && right != NULL);
    paint (pixels, width, height);
}

#ifdef RENDER_EX
TEZMO_MOD_EXPORT void tezmo_viz_render_ex (const VisualizerFrame* f, uint32_t* pixels, int32_t width, int32_t height)
{
    int peak = -1;
    float peakValue = 0.0f;
    for (int i = 0; f->spectrum != NULL && i < f->spectrum_size; ++i)
        if (f->spectrum[i] > peakValue)
        {
            peakValue = f->spectrum[i];
            peak = i;
        }
    logLine ("render_ex %d %d samples=%d spectrum=%d accent=%02x%02x%02x peak=%d %.4f %.4f %.4f rate=%.0f delta0=%d",
             width, height, f->num_samples, f->spectrum_size, f->accent_r, f->accent_g, f->accent_b, peak,
             peak > 0 ? f->spectrum[peak - 1] : 0.0f, peakValue, peak >= 0 && peak + 1 < f->spectrum_size ? f->spectrum[peak + 1] : 0.0f,
             f->sample_rate, f->delta_seconds == 0.0f);
    paint (pixels, width, height);
}
#endif

#ifndef NO_RESIZE
TEZMO_MOD_EXPORT void tezmo_viz_resize (int32_t width, int32_t height)
{
    logLine ("resize %d %d", width, height);
}
#endif

TEZMO_MOD_EXPORT void tezmo_viz_shutdown (void)
{
    logLine ("shutdown");
}
