#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Mods/ModLibrary.h"
#include "Mods/SDK/TezmoModAPI.h"

namespace tezmo
{

/** One loaded audio mod library. Destroying it releases the library without calling the mod's
    shutdown: whoever unloads mods calls shutdown first. */
struct AudioMod
{
    AudioModInfo info {};
    ModLibrary module;
    TezmoModProcessFn process = nullptr;
    TezmoModSetParamFn setParam = nullptr;
    TezmoModGetParamFn getParam = nullptr; // looked up and kept; nothing calls it
    TezmoModShutdownFn shutdown = nullptr;
    /** The user's "Enabled" toggle: written on the message thread, read by the audio thread. */
    std::atomic<bool> enabled { false };
    bool initOk = false;
    std::vector<AudioModParamInfo> params; // in index order, at most maxParams

    static constexpr int maxParams = 64;

    juce::String getName() const { return readModText (info.name); }
    juce::String getAuthor() const { return readModText (info.author); }
    juce::String getVersion() const { return readModText (info.version); }
    static juce::String paramName (const AudioModParamInfo& p) { return readModText (p.name); }

    bool isActive() const noexcept { return initOk && enabled.load (std::memory_order_relaxed); }
};

using AudioModList = std::vector<std::unique_ptr<AudioMod>>;

/** Loads one mod library and initialises it at this sample rate with blocks of 512. Returns the
    record also when the mod's init failed (it is then never processed and has no parameters);
    returns empty, with the reason in `error`, when the library is rejected. */
std::unique_ptr<AudioMod> loadAudioMod (const juce::File& libraryFile, double sampleRate, juce::String& error);

/** Loads every mod library of the folder in listing order, with a pause between files. Load
    errors are dropped. */
AudioModList scanAudioMods (const juce::File& folder, double sampleRate, const ModScanProgress& progress,
                            int pauseMs = 500, ModScanStop* stop = nullptr);

/** Owns the live audio mods and runs the enabled ones over every audio block. The list is
    swapped under a lock the audio thread also takes for its whole block, so the audio thread
    sees either the whole old list or the whole new one, and an old mod is shut down only after
    the audio thread can no longer reach it. */
class AudioModManager
{
public:
    AudioModManager();
    ~AudioModManager();

    /** Message thread: makes newMods the live list, then shuts the old mods down in order and
        releases them. */
    void setMods (AudioModList newMods);

    /** Message thread: sizes the work buffer for blocks of this length, so that the audio thread
        never allocates. Blocks up to the engine's prepared length are covered from the start. */
    void prepare (int maximumBlockLength);

    /** Audio thread: every mod that is enabled and initialised, in load order, processes
        channels 0 and 1 of the block in place, each seeing the previous one's output. With no
        such mod the block is left untouched. */
    void processBlock (juce::AudioBuffer<float>& buffer, int numSamples);

    /** The live list. It changes only on the message thread, so readers there need no lock. */
    const AudioModList& getMods() const noexcept { return mods; }

private:
    void shutDownAndRelease (AudioModList oldMods);

    AudioModList mods;
    std::vector<float> interleaved;
    std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE (AudioModManager)
};

} // namespace tezmo
