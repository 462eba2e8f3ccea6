/*
 * Loads visualizer libraries, checks their exports and reported info, and draws the selected one
 * into an image on each display tick. loadVisualizerMod opens a library, resolves its entry
 * points, reads its info block and calls init at 320 by 260. scanVisualizerMods applies it to
 * every library a folder scan yields and drops the rejected ones. The manager owns the list and
 * shuts each mod down before the list is replaced or destroyed. renderSelected resizes the mod
 * when the display size changes, has it fill a reused RGBA byte buffer (with a spectrum when the
 * extended entry point exists) and converts that buffer into a JUCE image.
 */
#include "Mods/VisualizerMods.h"

#include <cstring>

namespace tezmo
{

std::unique_ptr<VisualizerMod> loadVisualizerMod (const juce::File& libraryFile, juce::String& error)
{
    const auto fileName = modFileName (libraryFile);
    auto mod = std::make_unique<VisualizerMod>();
    if (! mod->module.open (libraryFile))
    {
        error = "Could not open " + fileName;
        return {};
    }

    // Every entry point except tezmo_viz_render_ex is required; renderEx may stay null, and
    // renderSelected then calls render instead.
    auto getInfo = mod->module.find<TezmoVizGetInfoFn> ("tezmo_viz_get_info");
    auto init = mod->module.find<TezmoVizInitFn> ("tezmo_viz_init");
    mod->render = mod->module.find<TezmoVizRenderFn> ("tezmo_viz_render");
    mod->renderEx = mod->module.find<TezmoVizRenderExFn> ("tezmo_viz_render_ex");
    mod->resize = mod->module.find<TezmoVizResizeFn> ("tezmo_viz_resize");
    mod->shutdown = mod->module.find<TezmoVizShutdownFn> ("tezmo_viz_shutdown");
    if (getInfo == nullptr || init == nullptr || mod->render == nullptr || mod->resize == nullptr || mod->shutdown == nullptr)
    {
        error = fileName + " is missing required exports (see TezmoVisualizerAPI.h)";
        return {};
    }

    // Zeroing first means any field the mod does not write reads as zero, so a mod that never sets
    // sdk_version fails the check below.
    std::memset (&mod->info, 0, sizeof (mod->info));
    getInfo (&mod->info);
    if (! (mod->info.sdk_version > 0))
    {
        error = fileName + " reports an invalid visualizer SDK version";
        return {};
    }

    // A failed init still returns the record, with initOk false, so it can be listed but is never
    // rendered. Recording 320 by 260 matches init, so a first frame at that size calls no resize.
    mod->initOk = init (320, 260) != 0;
    mod->width = 320;
    mod->height = 260;
    return mod;
}

VisualizerModList scanVisualizerMods (const juce::File& folder, const ModScanProgress& progress, int pauseMs,
                                      ModScanStop* stop)
{
    return scanModFolder<VisualizerMod> (folder, progress, pauseMs, [] (const juce::File& file)
    {
        juce::String error; // a rejected library is simply left out
        return loadVisualizerMod (file, error);
    }, stop);
}

//==============================================================================
VisualizerModManager::VisualizerModManager() = default;

VisualizerModManager::~VisualizerModManager()
{
    // The destructor body runs before the members are destroyed, so each library is still loaded
    // when its shutdown is called.
    shutdownAll();
}

void VisualizerModManager::shutdownAll()
{
    // Null entries and mods without a shutdown export are skipped; shutdown also reaches mods
    // whose init failed.
    for (auto& mod : mods)
        if (mod != nullptr && mod->shutdown != nullptr)
            mod->shutdown();
}

void VisualizerModManager::replaceMods (VisualizerModList newMods)
{
    // The old mods are shut down while their libraries are still loaded; the move assignment then
    // destroys them.
    shutdownAll();
    mods = std::move (newMods);
}

std::optional<juce::Image> VisualizerModManager::renderSelected (int index, int w, int h, juce::uint32 accentArgb,
                                                                 const std::vector<float>& left, const std::vector<float>& right)
{
    // A display without area has nothing to show this tick (and an empty pixel buffer must not
    // reach the mod).
    if (index < 0 || w <= 0 || h <= 0)
        return std::nullopt;
    // An index past the end, a null entry or a failed init gives an invalid image (the
    // placeholder), unlike the std::nullopt above.
    if (index >= (int) mods.size() || mods[(size_t) index] == nullptr || ! mods[(size_t) index]->initOk)
        return juce::Image();

    auto& mod = *mods[(size_t) index];
    // resize is called only when the size changed: a first frame at 400 by 300 after init at 320
    // by 260 calls resize (400, 300) once.
    if (w != mod.width || h != mod.height)
    {
        mod.resize (w, h);
        mod.width = w;
        mod.height = h;
    }

    // Four bytes a pixel, cleared on every frame, so a mod that draws nothing gives transparent
    // black; 320 by 260 needs 332800 bytes.
    pixels.assign ((size_t) w * (size_t) h * 4, 0);
    // Taking the shorter channel keeps the mod from reading past the end of either vector.
    const int n = (int) juce::jmin (left.size(), right.size());

    const double now = juce::Time::getMillisecondCounterHiRes();
    // Seconds since this mod's previous frame; the first frame gives 0, and frames 16 ms apart
    // give 0.016.
    const float delta = mod.lastRenderMs > 0.0 ? (float) ((now - mod.lastRenderMs) / 1000.0) : 0.0f;
    mod.lastRenderMs = now;

    auto* buffer = reinterpret_cast<uint32_t*> (pixels.data());
    if (mod.renderEx != nullptr)
    {
        VisualizerFrame frame {};
        // With fewer than 1024 left samples, spectrum stays null and spectrum_size stays 0 from
        // the zeroed frame.
        if (left.size() >= 1024)
        {
            // The Hann window is built once, on first use, and reused on later frames.
            if (window.empty())
            {
                window.resize (1024);
                for (int i = 0; i < 1024; ++i)
                    window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / 1023.0f);
            }
            // The order-10 FFT has 1024 points, and JUCE's real-only transform needs twice that
            // many floats; the newest 1024 left samples fill the first half and the rest stays
            // zero.
            fftData.assign (2048, 0.0f);
            const size_t start = left.size() - 1024;
            for (size_t i = 0; i < 1024; ++i)
                fftData[i] = window[i] * left[start + i];
            fft.performRealOnlyForwardTransform (fftData.data(), false);
            spectrum.resize (512);
            // The output interleaves real and imaginary parts, so bin i sits at 2i and 2i+1; each
            // magnitude is divided by the 1024-point size.
            for (size_t i = 0; i < 512; ++i)
                spectrum[i] = std::sqrt (fftData[2 * i] * fftData[2 * i] + fftData[2 * i + 1] * fftData[2 * i + 1]) / 1024.0f;
            frame.spectrum = spectrum.data();
            frame.spectrum_size = 512;
        }
        frame.left = n >= 1 ? left.data() : nullptr;
        frame.right = n >= 1 ? right.data() : nullptr;
        frame.num_samples = n;
        frame.sample_rate = 44100.0f;
        frame.delta_seconds = delta;
        // Alpha is dropped: an accent of 0xFF3366CC gives r 0x33, g 0x66 and b 0xCC.
        frame.accent_r = (uint8_t) ((accentArgb >> 16) & 0xff);
        frame.accent_g = (uint8_t) ((accentArgb >> 8) & 0xff);
        frame.accent_b = (uint8_t) (accentArgb & 0xff);
        mod.renderEx (&frame, buffer, w, h);
    }
    else
    {
        mod.render (n >= 1 ? left.data() : nullptr, n >= 1 ? right.data() : nullptr, n, buffer, w, h);
    }

    // The mod's bytes are red, green, blue, alpha, not premultiplied: go through the colour
    // setter, which premultiplies and knows the image's own byte order.
    juce::Image image (juce::Image::ARGB, w, h, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Rows are packed without padding: x 2, y 1 at width 320 starts at byte 4 * 322 =
            // 1288.
            const auto* p = pixels.data() + 4 * ((size_t) y * (size_t) w + (size_t) x);
            data.setPixelColour (x, y, juce::Colour (p[0], p[1], p[2], p[3]));
        }
    return image;
}

} // namespace tezmo
