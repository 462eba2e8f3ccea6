#pragma once

#include <JuceHeader.h>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "Soundboard/AudioFileLoader.h"

namespace tezmo
{

/** How a slot behaves when it is triggered while sounds play. Stored as a 32-bit int. */
enum class PlayMode : int
{
    Overlap = 0,    // the new voice plays on top of everything
    Retrigger = 1,  // the slot's own voices stop first
    StopOthers = 2  // every triggered voice stops first
};

/** A float written by one thread and read by another without a lock. Copying takes a snapshot, so
    the type that holds it stays a plain value type. */
class RelaxedAtomicFloat
{
public:
    RelaxedAtomicFloat (float initial = 0.0f) noexcept : value (initial) {}
    RelaxedAtomicFloat (const RelaxedAtomicFloat& other) noexcept : value (other.load()) {}
    RelaxedAtomicFloat& operator= (const RelaxedAtomicFloat& other) noexcept { store (other.load()); return *this; }
    RelaxedAtomicFloat& operator= (float v) noexcept { store (v); return *this; }

    float load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (float v) noexcept { value.store (v, std::memory_order_relaxed); }
    operator float() const noexcept { return load(); }

private:
    std::atomic<float> value;
};

/** One slot of a board. Copies share the decoded audio. */
struct SoundSlot
{
    SharedAudioBuffer buffer;           // empty: no sound loaded, the slot counts as empty
    juce::String name { "Empty" };
    juce::String path;                  // exactly as given when the slot was loaded
    juce::String hotkey;
    juce::uint32 colour = 0;            // ARGB
    bool hasColour = false;
    juce::StringArray tags;
    float trimStart = 0.0f;             // fractions of the sound's length, stored as saved
    float trimEnd = 1.0f;
    PlayMode playMode = PlayMode::Overlap;
    RelaxedAtomicFloat progress;        // percent 0..100 of the newest mixed voice, written by the mixer
};

struct BoardInfo
{
    juce::String name;
    juce::String icon;                  // path of the board's picture; empty for none
};

/** One sound being played. */
struct PlayingVoice
{
    SharedAudioBuffer buffer;
    float gain = 1.0f;
    float speed = 1.0f;
    bool loop = false;
    bool reverse = false;
    bool finished = false;
    int position = 0;                   // forward: next sample read; reversed: one past it
    int slot = -1;                      // slot on the active board; -1 for a speech clip
};

struct NowPlaying
{
    int slotIndex = -1;
    juce::String name;
    double elapsedSeconds = 0.0;
    double totalSeconds = 0.0;
    bool loop = false;
};

/** The user's boards of sound slots, the decoded audio of the board in use, the voices that the
    mixer plays and the recorder's block list.

    One mutex guards liveSlots, boardSlots, activeBoard, voices, speechVoices and recordedBlocks.
    It is held by the audio thread for a whole render, so message-thread holders keep their
    sections short: decoding and copying audio happen outside it, and nothing takes another lock
    or fires onChanged while holding it. The audio thread never allocates or frees audio: its
    scratch is sized up front and the buffers of the voices it retires are freed on the message
    thread. */
class SoundboardEngine
{
public:
    static constexpr int slotsPerBoard = 100;

    /** The most boards there can be: a document brings its first ones up to it (and its file is
        kept aside before the boards are saved, see readSoundboardDocuments), and no board is
        added past it. The board bar still lays out and scrolls that many chips. */
    static constexpr int maxBoards = 1000;

    SoundboardEngine();
    ~SoundboardEngine();

    SoundboardEngine (const SoundboardEngine&) = delete;
    SoundboardEngine& operator= (const SoundboardEngine&) = delete;

    std::set<juce::String> deletedRecordings;
    std::atomic<bool> recording { false };
    std::function<void()> onChanged;
    std::vector<SoundSlot> liveSlots;
    std::vector<BoardInfo> boards;
    std::vector<std::vector<SoundSlot>> boardSlots;
    int activeBoard = 0;
    std::vector<PlayingVoice> voices;
    std::vector<PlayingVoice> speechVoices;
    std::mutex mutex;
    juce::AudioFormatManager formatManager;
    std::vector<juce::AudioBuffer<float>> recordedBlocks;
    int recordTargetSlot = -1;

    /** What every slot's decoded sound is counted against, whichever board holds it. */
    DecodedAudioBudget audioBudget;

    /** Counts board switches (message thread): work started for one live board can tell that its
        board is no longer the live one. Removing another board leaves the live one as it is. */
    juce::uint32 boardGeneration = 0;

    /** Counts, per live slot, the user's direct edits of its sound (clearSlot, loadSlot): a sound
        asked for a slot earlier and decoded meanwhile can tell that the slot changed since. */
    juce::uint32 slotEdits (int slot) const noexcept;

    /** Decodes a file for a slot against the budget. Any thread; the engine's lock is not taken. */
    SharedAudioBuffer decodeForSlot (const juce::File& file, const std::atomic<bool>* cancel = nullptr);

    /** Appends a board of empty slots and returns its index; an empty name becomes "Soundboard N".
        -1, adding nothing, once maxBoards exist. */
    int addBoard (const juce::String& name);

    /** Makes sure a board exists, clamps activeBoard and copies its slots into liveSlots.
        Construction and document loading only, before audio runs. */
    void ensureDefaultBoard();

    /** Saves the live slots, silences every voice and makes another board live. Its sounds are
        not decoded here: the soundboard worker decodes them (SlotLoader), or loadSlotBuffers. */
    void switchBoard (int index);

    /** Removes a board and its slots, keeping the others in order. The active board is first
        switched away from (to board 1 when it is board 0, else board 0); the active index then
        follows its board. False, changing nothing, when fewer than two boards exist or the index
        is out of range. Saves nothing. */
    bool removeBoard (int index);

    /** Decodes every live slot that has a path but no audio, in this thread, never holding the lock
        while decoding. */
    void loadSlotBuffers();

    /** Copies the live slots into the active board's store (the live ones are always newer). */
    void storeLiveSlots();

    /** Decodes the file and puts it in the slot; false (slot unchanged) when it cannot be read. */
    bool loadSlot (int slot, const juce::String& path, bool notify);

    /** Puts an already decoded sound and its path in a live slot, as loadSlot does after decoding.
        False (slot unchanged) for an index outside the live slots or no sound. */
    bool putSound (int slot, const juce::String& path, SharedAudioBuffer decoded, bool notify);

    /** A slot's display name for a path: its file name (either separator counts, as saved paths
        may come from either platform), cut to 20 characters. */
    static juce::String slotNameForPath (const juce::String& path);

    //==============================================================================
    // The soundboard document ("soundboardConfig") and the deleted-recordings list. Reading runs
    // at start-up, before audio runs.

    /** Reads the document (or its older single-board form) into the boards and decodes the active
        board's sounds. A missing or unreadable document gives one empty "Soundboard 1". */
    void loadConfig (const juce::File& file);

    /** loadConfig without the decoding: the live slots keep their paths and names, no sound.
        Returns the number of boards the document holds: past maxBoards, only the first
        maxBoards of them are read. */
    int readConfig (const juce::File& file);

    /** Applies a document's slots object (keys are slot indices) to the slots. Audio is not loaded. */
    static void parseSlots (const juce::var& slotsObject, std::vector<SoundSlot>& slots);

    /** Copies the live slots into their board and builds the whole document. */
    juce::var buildConfigDocument();

    /** Reads the list of recordings that must not be imported again; anything but an array of
        paths leaves the list empty. */
    void loadDeletedRecordings (const juce::File& file);

    /** The deleted-recordings list as its document: an array of paths in byte order. */
    juce::var deletedRecordingsDocument() const;

    //==============================================================================
    /** Empties a live slot's sound, name and path (keeping its hotkey, colour, trims, mode and tags)
        and returns the path it held. Voices already playing it finish normally. */
    juce::String clearSlot (int slot);

    void triggerSlot (int slot, float speed, float gain, bool loop, bool reverse);
    bool getNowPlaying (NowPlaying& out);
    void stopSlot (int slot);
    void seekSlot (int slot, float fraction);
    void stopAll();
    void stopSpeech();
    void addSpeechVoice (SharedAudioBuffer buffer, float gain);
    bool isSpeaking();

    /** Audio thread: clears out and adds this block of the chosen voice lists into channels 0 and 1. */
    void render (juce::AudioBuffer<float>& out, int numSamples, bool mixTriggered, bool mixSpeech);

    /** Sizes the mixer's scratch for blocks up to this length. Message thread, before audio runs;
        longer blocks are still mixed, in pieces. */
    void prepare (int maxBlockSize);

    /** Frees the audio of voices that the mixer has retired. Runs by itself on the message thread;
        callable directly where no message loop runs. */
    void freeReleasedAudio();

    /** The gain factor that makes up for the level lost when a sound is slowed down. */
    static float speedBoost (float speed) noexcept;

private:
    static constexpr int releasedCapacity = 256;

    juce::AudioBuffer<float> voiceBlock;                 // one voice's resampled block
    std::vector<SharedAudioBuffer> releasedAudio;        // kept at releasedCapacity, never grown by the mixer
    std::atomic<bool> hasReleasedAudio { false };
    std::array<juce::uint32, slotsPerBoard> editsOfSlot {};

    struct ReleaseTimer : juce::Timer
    {
        explicit ReleaseTimer (SoundboardEngine& e) : engine (e) {}
        void timerCallback() override;
        SoundboardEngine& engine;
    };
    ReleaseTimer releaseTimer { *this };

    void removeFinished (std::vector<PlayingVoice>& list);
    void takeVoicesOfSlot (int slot, std::vector<PlayingVoice>& into);
    void resetIdleProgress();
    void renderPiece (juce::AudioBuffer<float>& out, int offset, int n, bool mixTriggered, bool mixSpeech);
    void mixVoice (PlayingVoice& voice, juce::AudioBuffer<float>& out, int offset, int n);
};

} // namespace tezmo
