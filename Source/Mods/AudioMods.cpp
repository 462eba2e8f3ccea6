/*
 * Loads audio mod libraries and runs them on stereo audio. loadAudioMod opens one library,
 * resolves its exports, checks the SDK version, runs init at the given sample rate, then reads the
 * parameters and sends each default back. scanAudioMods applies it to a folder through
 * scanModFolder, leaving rejected files out. AudioModManager keeps the live list under a mutex,
 * and processBlock packs each block into an interleaved buffer that every active mod processes in
 * list order. setMods and the destructor swap lists under the lock and shut the old mods down only
 * after releasing it.
 */
#include "Mods/AudioMods.h"

#include "Audio/FxEngine.h"

#include <cstring>

namespace tezmo
{

namespace
{
    // The block size init is told; processBlock may later pass more or fewer frames per call.
    constexpr int initBlockSize = 512;
}

std::unique_ptr<AudioMod> loadAudioMod (const juce::File& libraryFile, double sampleRate, juce::String& error)
{
    const auto fileName = modFileName (libraryFile);
    auto mod = std::make_unique<AudioMod>();

    if (! mod->module.open (libraryFile))
    {
        error = "Could not open " + fileName;
        return {};
    }

    auto getInfo = mod->module.find<TezmoModGetInfoFn> ("tezmo_mod_get_info");
    auto init = mod->module.find<TezmoModInitFn> ("tezmo_mod_init");
    mod->process = mod->module.find<TezmoModProcessFn> ("tezmo_mod_process");
    mod->setParam = mod->module.find<TezmoModSetParamFn> ("tezmo_mod_set_param");
    mod->getParam = mod->module.find<TezmoModGetParamFn> ("tezmo_mod_get_param");
    mod->shutdown = mod->module.find<TezmoModShutdownFn> ("tezmo_mod_shutdown");

    if (getInfo == nullptr || init == nullptr || mod->process == nullptr || mod->shutdown == nullptr)
    {
        error = fileName + " is missing required exports (see TezmoModAPI.h)";
        return {};
    }

    // Zeroing first means any info field the mod leaves unwritten reads as zero.
    std::memset (&mod->info, 0, sizeof (mod->info));
    getInfo (&mod->info);

    // A version mismatch rejects the library before init runs.
    if (mod->info.sdk_version != TEZMO_MOD_SDK_VERSION)
    {
        error = fileName + " was built for a different SDK version";
        return {};
    }

    mod->initOk = init (sampleRate, initBlockSize) != 0;
    // A failed init still returns the mod, with initOk false and no parameters read, instead of
    // rejecting it.
    if (! mod->initOk)
        return mod;

    auto getParamCount = mod->module.find<TezmoModGetParamCountFn> ("tezmo_mod_get_param_count");
    auto getParamInfo = mod->module.find<TezmoModGetParamInfoFn> ("tezmo_mod_get_param_info");
    // The parameter exports are optional; without both of them the mod has no parameters.
    if (getParamCount == nullptr || getParamInfo == nullptr)
        return mod;

    // A negative count gives no parameters, and more than maxParams are cut off.
    const int count = juce::jlimit (0, AudioMod::maxParams, (int) getParamCount());
    mod->params.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        AudioModParamInfo param;
        std::memset (&param, 0, sizeof (param));
        getParamInfo (i, &param);
        mod->params.push_back (param);

        if (mod->setParam != nullptr)
            mod->setParam (i, param.default_value);
    }
    return mod;
}

AudioModList scanAudioMods (const juce::File& folder, double sampleRate, const ModScanProgress& progress, int pauseMs,
                            ModScanStop* stop)
{
    return scanModFolder<AudioMod> (folder, progress, pauseMs, [sampleRate] (const juce::File& file)
    {
        juce::String error; // a rejected library is simply left out
        return loadAudioMod (file, sampleRate, error);
    }, stop);
}

//==============================================================================
AudioModManager::AudioModManager()
{
    // The buffer is sized up front so that processBlock never has to allocate.
    prepare (FxEngine::maxPreparedBlock);
}

AudioModManager::~AudioModManager()
{
    AudioModList old;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The list is taken out under the lock so the audio thread never sees mods being shut
        // down, and shutdown runs after the lock is released so it cannot stall processBlock.
        old.swap (mods);
    }
    shutDownAndRelease (std::move (old));
}

void AudioModManager::setMods (AudioModList newMods)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        mods.swap (newMods);
    }
    // After the swap, newMods holds the previous list, which is shut down here outside the lock.
    shutDownAndRelease (std::move (newMods));
}

void AudioModManager::shutDownAndRelease (AudioModList oldMods)
{
    tezmo::shutDownAndRelease (oldMods);
}

void AudioModManager::prepare (int maximumBlockLength)
{
    // Two floats per frame; a negative length counts as 0, and the buffer only grows.
    const auto needed = (size_t) juce::jmax (0, maximumBlockLength) * 2;
    const std::lock_guard<std::mutex> guard (lock);
    if (interleaved.size() < needed)
        interleaved.resize (needed);
}

void AudioModManager::processBlock (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const std::lock_guard<std::mutex> guard (lock);

    const bool anyActive = std::any_of (mods.begin(), mods.end(), [] (const auto& m) { return m->isActive(); });
    // With no active mod, no samples or fewer than two channels the buffer is left untouched; only
    // channels 0 and 1 are ever processed.
    if (! anyActive || numSamples <= 0 || buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // A block longer than the prepared buffer is taken in prepared-size pieces rather than
    // growing the buffer here.
    const int capacity = (int) (interleaved.size() / 2);
    // The capacity check keeps an empty buffer from looping forever; with capacity 512 a block of
    // 1200 frames runs as 512, 512 and 176.
    for (int start = 0; start < numSamples && capacity > 0; start += capacity)
    {
        const int frames = juce::jmin (capacity, numSamples - start);
        float* data = interleaved.data();

        for (int i = 0; i < frames; ++i)
        {
            data[2 * i] = left[start + i];
            data[2 * i + 1] = right[start + i];
        }

        // Each active mod works in place on the previous one's output, so list order decides the
        // chain.
        for (const auto& mod : mods)
            if (mod->isActive())
                mod->process (data, frames, 2);

        for (int i = 0; i < frames; ++i)
        {
            left[start + i] = data[2 * i];
            right[start + i] = data[2 * i + 1];
        }
    }
}

} // namespace tezmo
