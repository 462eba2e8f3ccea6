#pragma once

#include <atomic>

#include "Soundboard/SoundboardEngine.h"

namespace tezmo
{

/** The Board page's playback row: the volume, speed, loop and reverse that every triggered slot
    plays with, whoever triggers it (its card, its hotkey, an App Mod). The row writes them;
    every trigger reads them. */
struct PlaybackDefaults
{
    std::atomic<float> volume { 1.0f }, speed { 1.0f };
    std::atomic<bool> loop { false }, reverse { false };

    /** Triggers slot `slot` of the live board with these settings. */
    void triggerSlot (SoundboardEngine& engine, int slot) const
    {
        engine.triggerSlot (slot, speed.load(), volume.load(), loop.load(), reverse.load());
    }
};

} // namespace tezmo
