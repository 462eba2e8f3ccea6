#pragma once

#include <JuceHeader.h>
#include <array>
#include <functional>

#include "Soundboard/SoundboardEngine.h"
#include "Soundboard/SoundboardWorker.h"

namespace tezmo
{

/** The live board's saved sounds, decoded on the soundboard worker and put into their slots as
    they arrive:
    - start(), at the window's start step: the saved sounds of the live board in slot order, then
      the recordings of the recordings folder that no live slot holds and the user did not delete,
      into the board's empty slots;
    - loadLiveBoard(), whenever another board has become live (a switch, the live board deleted):
      that board's saved sounds in slot order. The jobs of the board that was live stop.

    Each sound is decoded whole on the worker thread against the engine's audio budget and handed
    to the message thread, which puts it in its slot under the engine's lock: the mixer only ever
    sees complete sounds, and slots fill in one by one. A result whose board is no longer live, or
    whose slot the user has cleared or given another sound meanwhile, is dropped. The slots keep
    their paths while they wait, so the soundboard document saved meanwhile loses none. */
class SlotLoader
{
public:
    SlotLoader (SoundboardEngine& engine, SoundboardWorker& worker);

    /** Closes the worker: its jobs use this loader. */
    ~SlotLoader();

    /** A live slot got its sound (message thread). */
    std::function<void (int slot)> onSlotLoaded;

    /** Message thread, after the document is read: starts the decoding. Saves nothing. */
    void start (const juce::File& recordingsFolder);

    /** Message thread, after another board became live: its saved sounds decode. Saves nothing.
        Before start() it does nothing: start() decodes the board live then. */
    void loadLiveBoard();

    /** The live slot's saved sound is still on its way: the slot is not free for another sound. */
    bool isFilling (int slot) const;

    /** Sounds are still decoding or on their way to their slots (or other soundboard work runs). */
    bool isLoading() const noexcept { return worker.isBusy(); }

private:
    struct Saved
    {
        int slot;
        juce::String path;
    };

    /** The live slots with a saved path and no sound, marked as filling. */
    std::vector<Saved> takeSavedSlots();
    void decodeSaved (const std::vector<Saved>& saved, juce::uint32 board, const std::atomic<bool>& stop, int& failed);
    void putSaved (juce::uint32 board, const Saved& saved, SharedAudioBuffer sound);
    void putRecording (juce::uint32 board, const juce::String& path, SharedAudioBuffer sound);

    SoundboardEngine& engine;
    SoundboardWorker& worker;
    std::array<juce::String, SoundboardEngine::slotsPerBoard> filling;   // the path each live slot waits for
    juce::uint32 fillingBoard = 0;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (SlotLoader)
};

} // namespace tezmo
