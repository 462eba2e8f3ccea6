#pragma once

#include <JuceHeader.h>
#include <functional>

#include "Soundboard/SoundboardEngine.h"
#include "Soundboard/SoundboardWorker.h"

namespace tezmo
{

/** Start-up decoding of the soundboard, off the message thread: first the saved sounds of the live
    board, in slot order, then the recordings of the recordings folder that no live slot holds and
    the user did not delete, into the board's empty slots.

    Each sound is decoded whole on the worker thread against the engine's audio budget and handed
    to the message thread, which puts it in its slot under the engine's lock: the mixer only ever
    sees complete sounds, and slots fill in one by one. A result whose board is no longer live, or
    whose slot the user has given another sound meanwhile, is dropped. Destroying the loader stops
    the decoding and waits for it. */
class StartupSlotLoader
{
public:
    explicit StartupSlotLoader (SoundboardEngine& engine);

    /** A live slot got its sound (message thread). */
    std::function<void (int slot)> onSlotLoaded;

    /** Message thread, after the document is read: starts the decoding. Saves nothing. */
    void start (const juce::File& recordingsFolder);

    /** Sounds are still decoding or on their way to their slots. */
    bool isLoading() const noexcept { return worker.isBusy(); }

private:
    void putSaved (juce::uint32 generation, int slot, const juce::String& path, SharedAudioBuffer sound);
    void putRecording (juce::uint32 generation, const juce::String& path, SharedAudioBuffer sound);

    SoundboardEngine& engine;
    SoundboardWorker worker;    // last: its job uses the engine until it is gone

    JUCE_DECLARE_NON_COPYABLE (StartupSlotLoader)
};

} // namespace tezmo
