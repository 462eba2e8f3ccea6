#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <functional>
#include <vector>

#include "Soundboard/SoundboardEngine.h"
#include "UI/LookAndFeel.h"

namespace tezmo
{

/** How a message on the recorder's status line is coloured. */
enum class StatusTone
{
    accent,   // done
    danger,   // failed, or needs the user's attention
    dim       // nothing happened
};

/** The palette colour a status tone's text follows. */
ui::TextRole statusToneRole (StatusTone tone);

/** Where the recorder and the hotkey commands report: the Settings page's recorder status line. */
using StatusSink = std::function<void (const juce::String& text, StatusTone tone)>;

/** Records the dry microphone into a soundboard slot.

    The audio thread hands each input block over with pushBlock, which only copies samples into
    blocks allocated in advance on the message thread: it never allocates, and when the blocks
    run out (memory could not be had, the message thread fell far behind, or the length limit was
    reached) the recording ends there and the message thread stops it as if the user had, saving
    what was captured.

    The captured blocks live in the engine's recordedBlocks (under its mutex), each a fixed-size
    block of which the last is filled up to lastBlockFill; the spare blocks wait in this object.
    Stopping writes "rec_<slot>_<unix seconds>.wav" (16-bit stereo at 44100 Hz) into the
    recordings folder, replacing a file of that name, and loads it into the target slot. */
class MicRecorder : private juce::Timer
{
public:
    struct Limits
    {
        int blockFrames = 32768;                           // frames per pre-allocated block
        int spareBlocks = 14;                              // kept ready ahead of the writer, about 10 s
        juce::int64 maxFrames = maxDecodedSamples;         // longest recording: what a slot can load back
    };

    MicRecorder (SoundboardEngine& engine, const juce::File& recordingsFolder);
    MicRecorder (SoundboardEngine& engine, const juce::File& recordingsFolder, Limits limits);
    ~MicRecorder() override;

    /** The recorder's messages. */
    StatusSink showStatus;

    /** Ticks or unticks the "Recording" toggle without notifying it. */
    std::function<void (bool recording)> showRecordingState;

    /** After a stop that changed the target slot: the slot cards show the new sound. */
    std::function<void()> onSlotsChanged;

    /** A slot whose saved sound is still decoding: not empty, though it has no sound yet. */
    std::function<bool (int slot)> isSlotFilling;

    /** The "Target Slot" choice: -1 for the next empty slot, else a slot index. */
    int recordTargetChoice = -1;

    /** High-resolution millisecond counter when the running recording started. */
    double recordStartMs = 0.0;

    /** Current Unix time in whole seconds; replaceable for tests. */
    std::function<juce::int64()> unixSeconds = [] { return juce::Time::currentTimeMillis() / 1000; };

    /** Message thread: starts or stops a recording (nothing when already in that state). */
    void setRecording (bool on);

    bool isRecording() const noexcept { return engine.recording.load(); }

    /** Audio thread: appends the first n frames of a two-channel input block while recording.
        Allocates nothing; a block flagged silent records silence. */
    void pushBlock (const juce::AudioBuffer<float>& input, int n) noexcept;

    /** Message thread: keeps spare blocks ready and ends a recording whose blocks ran out. Runs on
        a timer while recording; callable directly where no message loop runs. */
    void keepUp();

    enum class SaveOutcome
    {
        saved,            // written and loaded into the slot
        nothingRecorded,  // no audio arrived: no file, slot unchanged
        writeFailed,      // no file (an existing one is left as it was), slot unchanged
        loadFailed        // the file is written but the slot could not load it
    };

    struct SaveResult
    {
        SaveOutcome outcome = SaveOutcome::nothingRecorded;
        juce::File file;
    };

    /** Message thread: ends the capture and writes what was captured into the folder, then loads
        the file into the slot (which saves the soundboard document). */
    SaveResult saveRecording (int slot, const juce::File& folder);

    /** The status line's running clock, e.g. "Recording... 1:05". */
    static juce::String clockText (double elapsedMs);

    /** The running clock of the current recording. */
    juce::String runningClockText() const;

    /** The recording's file in the folder: "rec_<slot>_<seconds>.wav". */
    static juce::File recordingFile (const juce::File& folder, int slot, juce::int64 unixSeconds);

private:
    enum class EndReason : int
    {
        none = 0,
        user,
        noMemory,      // a spare block could not be allocated
        fellBehind,    // the writer used up every spare block
        lengthLimit
    };

    void timerCallback() override { keepUp(); }

    bool start();
    void stop (EndReason reason);

    /** Allocates n blocks, each cleared so that its pages are touched here rather than on the
        audio thread. False when the memory could not be had. */
    bool allocateBlocks (int n, std::vector<juce::AudioBuffer<float>>& into) const;

    /** Ends the capture and takes every captured frame out of the engine. Under the mutex. */
    std::vector<juce::AudioBuffer<float>> takeCapturedBlocks();

    void report (const juce::String& text, StatusTone tone);

    SoundboardEngine& engine;
    const juce::File recordingsFolder;
    const Limits limits;

    // Guarded by engine.mutex; touched by the audio thread while capturing.
    std::vector<juce::AudioBuffer<float>> spareBlocks;
    int lastBlockFill = 0;
    juce::int64 capturedFrames = 0;
    bool capturing = false;

    // Set by the audio thread when the capture ended by itself; read by keepUp.
    std::atomic<int> endedBy { (int) EndReason::none };

    JUCE_DECLARE_NON_COPYABLE (MicRecorder)
};

} // namespace tezmo
