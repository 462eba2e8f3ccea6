#include "Soundboard/MicRecorder.h"

#include "Platform/SafeFiles.h"
#include "UI/ThemePalette.h"

namespace tezmo
{
namespace
{
constexpr int keepUpIntervalMs = 100;
constexpr int wavBits = 16;
constexpr int outputBufferBytes = 32768;

juce::int64 ceilDiv (juce::int64 a, juce::int64 b) { return a <= 0 ? 0 : (a + b - 1) / b; }

/** Writes the blocks as one WAV file. The data goes to a hidden temporary file beside the target,
    which replaces the target in one rename, and only when every write succeeded and the file on
    disk holds all of it (a short write can leave the stream's status good). On failure the target
    is left as it was. */
bool writeRecordingFile (const juce::File& target, const std::vector<juce::AudioBuffer<float>>& blocks)
{
    // Its name does not end in ".wav": one left behind by a crash is never taken for a recording.
    platform::OwnedTempFile temp (target);
    if (temp.getFile() == juce::File())
        return false;

    bool ok = false;
    juce::int64 expectedSize = -1;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile(), outputBufferBytes);
        if (! stream->openedOk() || stream->getPosition() != 0)
            return false;

        auto* out = stream.get();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out, soundSampleRate,
                                                                              juce::AudioChannelSet::stereo(),
                                                                              wavBits, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now

        ok = true;
        for (const auto& block : blocks)
            ok = ok && writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        ok = ok && writer->flush() && out->getStatus().wasOk();
        expectedSize = out->getPosition();
    } // deleting the writer completes the header and closes the file

    ok = ok && temp.getFile().getSize() == expectedSize;
    return ok && temp.replaceTarget();
}
} // namespace

ui::TextRole statusToneRole (StatusTone tone)
{
    switch (tone)
    {
        case StatusTone::accent: return ui::TextRole::accent;
        case StatusTone::danger: return ui::TextRole::danger;
        case StatusTone::dim:    break;
    }
    return ui::TextRole::textDim;
}

//==============================================================================
MicRecorder::MicRecorder (SoundboardEngine& e, const juce::File& folder)
    : MicRecorder (e, folder, Limits {})
{
}

MicRecorder::MicRecorder (SoundboardEngine& e, const juce::File& folder, Limits l)
    : engine (e), recordingsFolder (folder), limits (l)
{
    jassert (limits.blockFrames > 0 && limits.spareBlocks > 0 && limits.maxFrames > 0);

    // Half-written recordings of a run that was killed mid-save.
    platform::removeStaleTempFiles (recordingsFolder);
}

MicRecorder::~MicRecorder()
{
    // A recording running at exit is not saved. The audio callback is detached by now; the lock
    // only keeps the rule that the capture state is touched under it.
    stopTimer();
    engine.recording.store (false);
    auto dropped = takeCapturedBlocks();
}

//==============================================================================
void MicRecorder::setRecording (bool on)
{
    if (on == engine.recording.load())
        return;

    if (on)
        start();
    else
        stop (EndReason::user);
}

bool MicRecorder::allocateBlocks (int n, std::vector<juce::AudioBuffer<float>>& into) const
{
    try
    {
        into.reserve (into.size() + (size_t) juce::jmax (0, n));
        for (int i = 0; i < n; ++i)
        {
            juce::AudioBuffer<float> block (2, limits.blockFrames);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::clear (block.getWritePointer (c), limits.blockFrames);
            into.push_back (std::move (block));
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool MicRecorder::start()
{
    int target = recordTargetChoice;
    if (target < 0 || target >= (int) engine.liveSlots.size())
    {
        target = -1;
        for (size_t i = 0; i < engine.liveSlots.size() && target < 0; ++i)
            if (engine.liveSlots[i].buffer == nullptr && ! (isSlotFilling && isSlotFilling ((int) i)))
                target = (int) i;
    }

    if (target < 0)
    {
        report ("No empty slot available, pick a target slot first.", StatusTone::danger);
        if (showRecordingState)
            showRecordingState (false);
        return false;
    }

    const auto firstBlocks = (int) juce::jmin ((juce::int64) limits.spareBlocks,
                                               ceilDiv (limits.maxFrames, limits.blockFrames));
    std::vector<juce::AudioBuffer<float>> fresh, list;
    bool allocated = false;
    try
    {
        list.reserve ((size_t) firstBlocks);
        fresh.reserve ((size_t) limits.spareBlocks); // the spare list never holds more
        allocated = allocateBlocks (firstBlocks, fresh);
    }
    catch (const std::bad_alloc&)
    {
    }

    if (! allocated)
    {
        report ("Could not start recording: out of memory.", StatusTone::danger);
        if (showRecordingState)
            showRecordingState (false);
        return false;
    }

    endedBy.store ((int) EndReason::none);
    recordStartMs = juce::Time::getMillisecondCounterHiRes();
    {
        std::lock_guard<std::mutex> lock (engine.mutex);
        std::swap (engine.recordedBlocks, list);
        std::swap (spareBlocks, fresh);
        lastBlockFill = 0;
        capturedFrames = 0;
        capturing = true;
        engine.recordTargetSlot = target;
        engine.recording.store (true);
    }
    // `list` and `fresh` now hold the previous recording's blocks; they are freed here.

    if (showRecordingState)
        showRecordingState (true);
    startTimer (keepUpIntervalMs);
    return true;
}

void MicRecorder::stop (EndReason reason)
{
    engine.recording.store (false);
    stopTimer();

    SaveResult result;
    if (engine.recordTargetSlot >= 0)
        result = saveRecording (engine.recordTargetSlot, recordingsFolder);
    else
        takeCapturedBlocks();

    if (showRecordingState)
        showRecordingState (false);

    const auto folderName = recordingsFolder.getFileName();
    juce::String early;
    switch (reason)
    {
        case EndReason::noMemory:    early = "Recording stopped early: out of memory."; break;
        case EndReason::fellBehind:  early = "Recording stopped early: the recorder could not keep up."; break;
        case EndReason::lengthLimit: early = "Recording stopped at its length limit."; break;
        case EndReason::none:
        case EndReason::user:        break;
    }

    switch (result.outcome)
    {
        case SaveOutcome::saved:
            if (early.isEmpty())
                report ("Recording saved to " + folderName + "/.", StatusTone::accent);
            else
                report (early + " Saved to " + folderName + "/.", StatusTone::danger);
            break;

        case SaveOutcome::nothingRecorded:
            report ("Nothing was recorded: no audio arrived from the microphone.", StatusTone::danger);
            break;

        case SaveOutcome::writeFailed:
            report ((early.isEmpty() ? juce::String() : early + " ")
                        + "Could not save the recording to " + folderName + "/.",
                    StatusTone::danger);
            break;

        case SaveOutcome::loadFailed:
            report ("Recording saved to " + folderName + "/" + result.file.getFileName()
                        + ", but slot " + juce::String (engine.recordTargetSlot + 1) + " could not load it.",
                    StatusTone::danger);
            break;
    }

    if (onSlotsChanged)
        onSlotsChanged();
}

void MicRecorder::report (const juce::String& text, StatusTone tone)
{
    if (showStatus)
        showStatus (text, tone);
}

//==============================================================================
void MicRecorder::pushBlock (const juce::AudioBuffer<float>& input, int n) noexcept
{
    // The flag is read before any lock, so an idle recorder costs the audio thread nothing.
    if (n <= 0 || ! engine.recording.load())
        return;

    const int channels = input.getNumChannels();
    n = juce::jmin (n, input.getNumSamples());
    if (channels <= 0 || n <= 0)
        return;

    const bool silent = input.hasBeenCleared();
    const float* source[2] = { input.getReadPointer (0), input.getReadPointer (juce::jmin (1, channels - 1)) };

    std::lock_guard<std::mutex> lock (engine.mutex);
    if (! capturing)
        return;

    const auto end = [this] (EndReason reason)
    {
        capturing = false;
        int none = (int) EndReason::none;
        endedBy.compare_exchange_strong (none, (int) reason);
    };

    auto& blocks = engine.recordedBlocks;
    int done = 0;
    while (done < n)
    {
        if (capturedFrames >= limits.maxFrames)
        {
            end (EndReason::lengthLimit);
            return;
        }

        if (blocks.empty() || lastBlockFill >= blocks.back().getNumSamples())
        {
            // Only blocks made ready on the message thread, moved into room reserved there.
            if (spareBlocks.empty() || blocks.size() >= blocks.capacity())
            {
                end (EndReason::fellBehind);
                return;
            }
            blocks.push_back (std::move (spareBlocks.back()));
            spareBlocks.pop_back();
            lastBlockFill = 0;
        }

        auto& block = blocks.back();
        const auto count = (int) juce::jmin ((juce::int64) (n - done),
                                             (juce::int64) (block.getNumSamples() - lastBlockFill),
                                             limits.maxFrames - capturedFrames);
        for (int c = 0; c < 2; ++c)
        {
            float* destination = block.getWritePointer (c, lastBlockFill);
            if (silent)
                juce::FloatVectorOperations::clear (destination, count);
            else
                juce::FloatVectorOperations::copy (destination, source[c] + done, count);
        }
        lastBlockFill += count;
        capturedFrames += count;
        done += count;
    }

    if (capturedFrames >= limits.maxFrames)
        end (EndReason::lengthLimit);
}

void MicRecorder::keepUp()
{
    if (! engine.recording.load())
        return;

    if (const auto reason = (EndReason) endedBy.load(); reason != EndReason::none)
    {
        stop (reason);
        return;
    }

    juce::int64 framesAhead = 0;
    size_t listSize = 0, listCapacity = 0;
    int spares = 0;
    {
        std::lock_guard<std::mutex> lock (engine.mutex);
        spares = (int) spareBlocks.size();
        listSize = engine.recordedBlocks.size();
        listCapacity = engine.recordedBlocks.capacity();
        framesAhead = capturedFrames + (juce::int64) spares * limits.blockFrames;
        if (! engine.recordedBlocks.empty())
            framesAhead += engine.recordedBlocks.back().getNumSamples() - lastBlockFill;
    }

    // No more blocks than the length limit can use.
    const auto wanted = (int) juce::jmin ((juce::int64) (limits.spareBlocks - spares),
                                          ceilDiv (limits.maxFrames - framesAhead, limits.blockFrames));
    if (wanted <= 0 && listCapacity >= listSize + (size_t) spares)
        return;

    std::vector<juce::AudioBuffer<float>> fresh;
    if (! allocateBlocks (juce::jmax (0, wanted), fresh))
    {
        stop (EndReason::noMemory);
        return;
    }

    // The writer may only move spares into room that already exists. The list's size plus the
    // spares stays constant while the writer runs, so the room needed is known before locking;
    // a larger list is allocated here and only filled by moves under the lock.
    const size_t needed = listSize + (size_t) spares + fresh.size();
    std::vector<juce::AudioBuffer<float>> larger;
    if (needed > listCapacity)
    {
        try
        {
            larger.reserve (juce::jmax (needed, listCapacity * 2));
        }
        catch (const std::bad_alloc&)
        {
            stop (EndReason::noMemory);
            return;
        }
    }

    std::lock_guard<std::mutex> lock (engine.mutex);
    if (! capturing)
        return; // ended meanwhile; the next call stops it

    if (larger.capacity() > engine.recordedBlocks.capacity())
    {
        for (auto& block : engine.recordedBlocks)
            larger.push_back (std::move (block));
        std::swap (larger, engine.recordedBlocks);
    }

    // The spare list was given room for limits.spareBlocks at the start: no allocation here.
    for (auto& block : fresh)
        spareBlocks.push_back (std::move (block));
}

//==============================================================================
std::vector<juce::AudioBuffer<float>> MicRecorder::takeCapturedBlocks()
{
    std::vector<juce::AudioBuffer<float>> blocks, spares;
    {
        std::lock_guard<std::mutex> lock (engine.mutex);
        capturing = false;
        std::swap (blocks, engine.recordedBlocks);
        std::swap (spares, spareBlocks);

        // Only the last block is partly filled: cut it to what was written (no reallocation).
        if (! blocks.empty())
        {
            if (lastBlockFill > 0)
                blocks.back().setSize (2, lastBlockFill, true, false, true);
            else
                blocks.pop_back();
        }
        lastBlockFill = 0;
        capturedFrames = 0;
    }
    return blocks; // the spares are freed here, outside the lock
}

MicRecorder::SaveResult MicRecorder::saveRecording (int slot, const juce::File& folder)
{
    SaveResult result;
    const auto blocks = takeCapturedBlocks();
    if (blocks.empty())
        return result;

    folder.createDirectory();
    result.file = recordingFile (folder, slot, unixSeconds());
    if (! writeRecordingFile (result.file, blocks))
    {
        result.outcome = SaveOutcome::writeFailed;
        return result;
    }

    result.outcome = engine.loadSlot (slot, result.file.getFullPathName(), true) ? SaveOutcome::saved
                                                                                : SaveOutcome::loadFailed;
    return result;
}

juce::File MicRecorder::recordingFile (const juce::File& folder, int slot, juce::int64 seconds)
{
    return folder.getChildFile ("rec_" + juce::String (slot) + "_" + juce::String (seconds) + ".wav");
}

//==============================================================================
juce::String MicRecorder::clockText (double elapsedMs)
{
    const auto seconds = (juce::int64) juce::jmax (0.0, elapsedMs / 1000.0);
    return "Recording... " + juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
}

juce::String MicRecorder::runningClockText() const
{
    return clockText (juce::Time::getMillisecondCounterHiRes() - recordStartMs);
}

} // namespace tezmo
